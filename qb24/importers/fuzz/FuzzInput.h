// FuzzInput: hands one fuzzer input to a reader the way the reader takes its input, as a file:
// the bytes are written to a path below a private folder of the process (the folder stands for a
// drive root), and Qt's log output is dropped so the fuzzer runs at speed. One per input; the
// fuzz targets are single-threaded.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

class FuzzInput
{
public:
    // relativePath: where below the drive root the file goes ("_Serato_/database V2").
    FuzzInput(const std::uint8_t* data, std::size_t size, const QString& relativePath);

    // The private folder that stands for a drive root.
    static QString driveRoot();
    const QString& path() const { return m_path; }

private:
    QString m_path;
};
