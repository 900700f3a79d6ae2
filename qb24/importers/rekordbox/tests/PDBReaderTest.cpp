// Opening a Rekordbox device export: a drive root with "PIONEER/rekordbox/export.pdb" whose header
// declares the page length 4096 gives a valid reader; another page length, a short or missing
// file, or a path that is not a folder do not.
#include "importers/rekordbox/PDBReader.h"

#include "testsupport/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

void writeExport(const QString& root, const QByteArray& bytes)
{
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/PIONEER/rekordbox")));
    QFile file(root + QLatin1String(PDBReader::kExportPath));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace

TEST(PDBReaderTest, OnlyAnExportWithTheRightHeaderIsValid)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        bool valid;
    };
    const Case cases[] = {
        {"page length 4096", QByteArray::fromHex("0000000000100000") + QByteArray(40, '\0'), true},
        {"page length 8192", QByteArray::fromHex("0000000000200000") + QByteArray(40, '\0'), false},
        {"first word not 0", QByteArray::fromHex("0100000000100000"), false},
        {"short header", QByteArray::fromHex("00000000001"), false},
        {"empty file", QByteArray(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qbtest::TempDir dir;
        const QString root = dir.path() + QStringLiteral("/USB");
        writeExport(root, c.bytes);
        PDBReader reader(root);
        EXPECT_EQ(reader.isValid(), c.valid);
        EXPECT_EQ(reader.filePath(), root + QLatin1String(PDBReader::kExportPath));
        EXPECT_EQ(reader.rootPath(), root);
    }

    qbtest::TempDir dir;
    const QString root = dir.path() + QStringLiteral("/USB");
    writeExport(root, QByteArray::fromHex("0000000000100000"));
    // The file itself, not a folder.
    PDBReader file(root + QLatin1String(PDBReader::kExportPath));
    EXPECT_FALSE(file.isValid());
    EXPECT_TRUE(file.filePath().isEmpty());
    // A folder without an export.
    PDBReader empty(dir.path());
    EXPECT_FALSE(empty.isValid());
    EXPECT_TRUE(empty.filePath().isEmpty());
}
