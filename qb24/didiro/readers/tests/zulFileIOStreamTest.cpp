// The TagLib stream over the file layer: reading, seeking, and the block moves of insert and
// removeBlock on writable files; a file opened for reading is never changed through it.
#include "network/files/zulFileFactory.h"
#include "didiro/readers/zulFileIOStream.h"

#include "testsupport/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

QByteArray pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + i / 251) & 0xff);
    return bytes;
}

class FileStream : public ::testing::Test
{
protected:
    zul::refptr<zulFile> openFile(const QByteArray& content, int mode)
    {
        EXPECT_TRUE(dir.writeFile("data.bin", content));
        zul::refptr<zulFile> file =
            factory->createFile(dir.filePath("data.bin").toUtf8().constData(), 0);
        EXPECT_TRUE(file->open(mode));
        return file;
    }
    QByteArray content() const { return dir.readFile("data.bin"); }

    qbtest::TempDir dir;
    std::shared_ptr<zulFileFactory> factory = std::make_shared<zulFileFactory>();
};

TEST_F(FileStream, InsertMovesTheRestOfTheFile)
{
    const QByteArray original = pattern(20000);
    const struct
    {
        int dataSize;
        unsigned long start;
        unsigned long replace;
    } cases[] = {
        {10, 0, 2},        // shift by 8 with 8192-byte blocks
        {10000, 5000, 0},  // shift by more than one block
        {100, 19900, 100}, // same size: overwrite in place
        {3, 100, 50},      // smaller: the rest moves back
        {7, 20000, 0},     // at the end: append
        {8192, 1, 0},      // a shift of exactly one block
    };
    for (const auto& c : cases) {
        zul::refptr<zulFile> file =
            openFile(original, zulFile::Read | zulFile::Write | zulFile::Binary);
        zulFileIOStream stream(file);
        const QByteArray data(c.dataSize, 'Z');
        stream.insert(TagLib::ByteVector(data.constData(), unsigned(data.size())), c.start,
                      c.replace);
        file->close();
        const QByteArray expected =
            original.left(int(c.start)) + data + original.mid(int(c.start + c.replace));
        EXPECT_EQ(content().size(), expected.size()) << c.dataSize << " at " << c.start;
        EXPECT_TRUE(content() == expected) << c.dataSize << " at " << c.start;
    }
}

TEST_F(FileStream, RemoveBlockAndTruncate)
{
    const QByteArray original = pattern(30000);
    zul::refptr<zulFile> file =
        openFile(original, zulFile::Read | zulFile::Write | zulFile::Binary);
    zulFileIOStream stream(file);
    stream.removeBlock(1000, 9000);
    EXPECT_EQ(stream.length(), 21000);
    stream.truncate(15000);
    file->close();
    EXPECT_TRUE(content() == (original.left(1000) + original.mid(10000)).left(15000));
}

TEST_F(FileStream, ReadsAndSeeks)
{
    const QByteArray original = pattern(5000);
    zul::refptr<zulFile> file = openFile(original, zulFile::ReadBinary);
    zulFileIOStream stream(file);
    EXPECT_EQ(QString::fromUtf8(stream.name()), dir.filePath("data.bin"));
    EXPECT_TRUE(stream.isOpen());
    EXPECT_TRUE(stream.readOnly());
    EXPECT_EQ(stream.length(), 5000);
    stream.seek(100);
    TagLib::ByteVector block = stream.readBlock(10);
    EXPECT_EQ(QByteArray(block.data(), int(block.size())), original.mid(100, 10));
    stream.seek(-20, TagLib::IOStream::End);
    EXPECT_EQ(stream.tell(), 4980);
    stream.seek(-80, TagLib::IOStream::Current);
    EXPECT_EQ(stream.tell(), 4900);
    // A length from a corrupt tag never sizes more than the file still holds.
    block = stream.readBlock(4000000000ul);
    EXPECT_EQ(QByteArray(block.data(), int(block.size())), original.mid(4900));
    EXPECT_TRUE(stream.readBlock(0).isEmpty());
}

TEST_F(FileStream, AFileOpenForReadingIsNeverChanged)
{
    const QByteArray original = pattern(20000);
    zul::refptr<zulFile> file = openFile(original, zulFile::ReadBinary);
    zulFileIOStream stream(file);
    stream.writeBlock(TagLib::ByteVector("xyz"));
    stream.insert(TagLib::ByteVector("0123456789"), 0, 2);
    stream.removeBlock(0, 100);
    stream.truncate(10);
    file->close();
    EXPECT_TRUE(content() == original);

    // A closed file: nothing is read or written.
    zulFileIOStream closed(file);
    EXPECT_FALSE(closed.isOpen());
    EXPECT_TRUE(closed.readBlock(10).isEmpty());
}

} // namespace
