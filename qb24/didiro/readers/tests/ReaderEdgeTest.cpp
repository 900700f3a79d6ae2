// Edges of the readers: positions that are not frame starts, channel limits, stream choice in
// files with several audio streams, chained Ogg files, closing, the shared file lock, clones of
// vanished files, and that reading never changes a file.
#include "EncodedSet.h"
#include "ReaderTestFiles.h"

#include "didiro/readers/ffmpegFileReader.h"
#include "network/files/zulFileFactory.h"
#include "didiro/readers/zulFileFormats.h"
#include "network/files/zulFileLocker.h"

#include "testsupport/TempDir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace readertest;

namespace {

class ReaderEdge : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(set.error.isEmpty()) << set.error.toStdString();
        factory = std::make_shared<zulFileFactory>();
    }

    std::unique_ptr<zulAudioFormatReader> open(const QString& path)
    {
        return zulFileFormats::createReader(*factory, path);
    }

    const EncodedSet& set = encodedSet();
    qbtest::TempDir dir;
    std::shared_ptr<zulFileFactory> factory;
};

TEST_F(ReaderEdge, PositionsInsideAFrameAreRefused)
{
    for (const char* name : {"stereo16.wav", "stereo16.mp3", "stereo16.m4a", "stereo16.ogg"}) {
        auto reader = open(set.path(QString::fromLatin1(name)));
        ASSERT_TRUE(reader) << name;
        float out[8] = {};
        EXPECT_EQ(reader->read(out, 1, 3), 0u) << name;
        EXPECT_EQ(reader->read(out, 4001, 4), 0u) << name;
        // A count that is not whole frames delivers the whole frames it holds.
        EXPECT_EQ(reader->read(out, 0, 4), 4u) << name;
    }
}

TEST_F(ReaderEdge, FilesWithMoreThanTwoChannelsDoNotOpenInFfmpeg)
{
    const qbtest::WavData surround = makeProgramme(44100, 3, 1.0);
    const QString path = dir.filePath("three.wav");
    ASSERT_TRUE(qbtest::WavFile::write(path, surround));
    EXPECT_FALSE(open(path));
}

TEST_F(ReaderEdge, TheFirstAudioStreamThatOpensIsUsedAndOthersCanBeChosen)
{
    const QString three = dir.filePath("three.wav");
    ASSERT_TRUE(qbtest::WavFile::write(three, makeProgramme(44100, 3, 1.0)));
    const QString stereo = set.path("stereo16.wav");
    const QString mono = set.path("mono16.wav");
    const QStringList aac{"-c:a", "aac", "-aac_pns", "0", "-t", "2"};

    // Stream 0 has three channels and does not open; stream 1 is used.
    const QString skipFirst = dir.filePath("skip-first.m4a");
    ASSERT_TRUE(ffmpegEncode(three, skipFirst,
                             QStringList{"-i", stereo, "-map", "0:a", "-map", "1:a"} + aac));
    auto reader = open(skipFirst);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->numChannels(), 2);
    EXPECT_EQ(reader->audioStreamNumber(), 1);

    // Two usable streams: the first is used; selecting the second switches to it.
    const QString two = dir.filePath("two.m4a");
    ASSERT_TRUE(
        ffmpegEncode(stereo, two, QStringList{"-i", mono, "-map", "0:a", "-map", "1:a"} + aac));
    reader = open(two);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->numChannels(), 2);
    EXPECT_EQ(reader->audioStreamNumber(), 0);
    reader->selectAudioStream(7); // no such stream: nothing changes
    EXPECT_EQ(reader->numChannels(), 2);
    reader->selectAudioStream(1);
    EXPECT_EQ(reader->numChannels(), 1);
    EXPECT_EQ(reader->audioStreamNumber(), 1);
    std::vector<float> samples(44100);
    EXPECT_EQ(reader->read(samples.data(), 0, 44100), 44100u);
    reader->selectAudioStream(0);
    EXPECT_EQ(reader->numChannels(), 2);
}

TEST_F(ReaderEdge, ChainedOggFilesDoNotOpen)
{
    const QString first = dir.filePath("first.ogg");
    const QString second = dir.filePath("second.ogg");
    ASSERT_TRUE(ffmpegEncode(set.path("stereo16.wav"), first, {"-c:a", "libvorbis", "-t", "1"}));
    ASSERT_TRUE(ffmpegEncode(set.path("stereo16.wav"), second,
                             {"-c:a", "libvorbis", "-t", "1", "-serial_offset", "1000"}));
    QFile a(first), b(second);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    ASSERT_TRUE(dir.writeFile("chained.ogg", a.readAll() + b.readAll()));
    EXPECT_TRUE(open(first));
    EXPECT_FALSE(open(dir.filePath("chained.ogg")));
}

TEST_F(ReaderEdge, ReadsAfterCloseDeliverNothing)
{
    for (const char* name : {"stereo16.wav", "stereo16.mp3", "stereo16.flac", "stereo16.ogg"}) {
        auto reader = open(set.path(QString::fromLatin1(name)));
        ASSERT_TRUE(reader) << name;
        std::vector<float> out(2000);
        ASSERT_EQ(reader->read(out.data(), 0, 2000), 2000u) << name;
        reader->close();
        EXPECT_EQ(reader->read(out.data(), 400000, 2000), 0u) << name;
    }
}

TEST_F(ReaderEdge, AReaderHoldsASharedLockOnItsFile)
{
    for (const char* name : {"stereo16.wav", "stereo16.flac", "stereo16.ogg"}) {
        const QString path = set.path(QString::fromLatin1(name));
        zul::refptr<zulFile> other = factory->createFile(path.toUtf8().constData(), 0);
        {
            auto reader = open(path);
            ASSERT_TRUE(reader) << name;
            auto clone = reader->clone();
            ASSERT_TRUE(clone) << name;
            EXPECT_EQ(other->lock(zulFileLock::EXCLUSIVE), zulFileLock::BUSY) << name;
            EXPECT_EQ(other->lock(zulFileLock::SHARED), zulFileLock::SUCCESS) << name;
            EXPECT_EQ(other->lock(zulFileLock::NONE), zulFileLock::SUCCESS) << name;
        }
        EXPECT_EQ(other->lock(zulFileLock::EXCLUSIVE), zulFileLock::SUCCESS) << name;
        // A file another holder keeps exclusively cannot be read: creation raises the locker's
        // exception, which callers treat as a failed load.
        EXPECT_THROW(open(path), zulFileLocker::LockFailException) << name;
        EXPECT_EQ(other->lock(zulFileLock::NONE), zulFileLock::SUCCESS) << name;
    }
}

TEST_F(ReaderEdge, CloneOfAVanishedFileIsNull)
{
    const QString path = dir.filePath("gone.flac");
    ASSERT_TRUE(QFile::copy(set.path("stereo16.flac"), path));
    auto reader = open(path);
    ASSERT_TRUE(reader);
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(reader->clone());
}

TEST_F(ReaderEdge, ReadingNeverChangesTheFile)
{
    for (const auto& [name, path] : set.paths) {
        if (!zulFileFormats::factoryFor(zulFileFormats::extensionOf(name)))
            continue;
        const QByteArray before = fileHash(path);
        const QDateTime modified = QFileInfo(path).lastModified();
        auto reader = open(path);
        if (!reader)
            continue;
        const uint32_t ch = uint32_t(reader->numChannels());
        std::vector<float> out(20000 * ch);
        for (uint32_t frame : {100000u, 0u, 250000u, 5u})
            reader->read(out.data(), frame * ch, 20000 * ch);
        reader.reset();
        EXPECT_EQ(fileHash(path), before) << name.toStdString();
        EXPECT_EQ(QFileInfo(path).lastModified(), modified) << name.toStdString();
    }
}

} // namespace
