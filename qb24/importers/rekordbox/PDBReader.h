// PDBReader: the reader of a Rekordbox device export database ("PIONEER/rekordbox/export.pdb"
// below a drive root or an export folder). Opening finds the file, opens it read-only and checks
// its header (a first word of 0, then the page length 4096); only then is the reader valid and
// its tables may be read. The table reading comes with the Rekordbox importer. Used on the
// importer job's thread.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>

class PDBReader
{
public:
    // The export database below a drive root or export folder.
    static constexpr const char* kExportPath = "/PIONEER/rekordbox/export.pdb";
    // The page length the file must declare.
    static constexpr uint32_t kPageLength = 4096;
    // The fixed layout words of the format, in order (the page length second); the table
    // reading gives the others their use.
    static constexpr uint32_t kLayoutWords[5] = {20, kPageLength, 4, 36, 67108864};

    // rootPath: a drive root or export folder (a path that is not a folder gives a reader that
    // is not valid).
    explicit PDBReader(const QString& rootPath);
    ~PDBReader();
    PDBReader(const PDBReader&) = delete;
    PDBReader& operator=(const PDBReader&) = delete;

    bool isValid() const { return m_valid; }
    // The export database's path (empty when none was found).
    const QString& filePath() const { return m_filePath; }
    const QString& rootPath() const { return m_rootPath; }

private:
    // Read tables by table type (filled by the table reading).
    std::map<uint32_t, QByteArray> m_tables;
    QString m_filePath;
    QString m_rootPath;
    std::unique_ptr<QFile> m_file;
    bool m_valid = false;
};
