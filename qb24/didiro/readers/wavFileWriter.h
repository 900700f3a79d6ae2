// wavFileWriter: the format table's WAV writer: 24-bit PCM WAV in the channel count and sample
// rate given, samples encoded without dither (16- and 24-bit sources keep their values), through
// the program's file layer (local and network files alike). Only 24 bits per sample are written.
#pragma once

#include "didiro/Wav24Writer.h"
#include "didiro/readers/zulAudioFormatWriter.h"

#include <memory>

class wavFileWriter final : public zulAudioFormatWriter
{
public:
    explicit wavFileWriter(zul::refptr<zulFile> file);
    ~wavFileWriter() override;

    // The format table's factory: a writer on the file (null for no file).
    static std::unique_ptr<zulAudioFormatWriter> create(zul::refptr<zulFile> file);

    bool open() override;
    bool write(const float* samples, uint64_t sampleCount) override;
    bool close() override;
    void discard() override;

private:
    // Wav24Writer's output over the zulFile.
    class FileOutput final : public Wav24Writer::Output
    {
    public:
        explicit FileOutput(zulFile* file) : m_file(file) {}
        bool isOpen() const override { return m_open; }
        bool write(const char* data, qint64 size) override;
        bool seek(qint64 position) override { return m_file->seek(position); }
        qint64 position() override { return m_file->pos(); }
        qint64 size() override { return m_file->size(); }
        bool flush() override { return m_file->flush() == 0; }
        bool m_open = false;

    private:
        zulFile* m_file;
    };

    FileOutput m_output;
    std::unique_ptr<Wav24Writer> m_writer;
};
