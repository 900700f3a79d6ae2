// The reader registry: the suffix table, the suffix of a path, and reader creation with its
// messages for unknown suffixes and files that do not open.
#include "EncodedSet.h"
#include "testsupport/LogCapture.h"

#include "didiro/readers/ffmpegFileReader.h"
#include "didiro/readers/flacFileReader.h"
#include "didiro/readers/oggFileReader.h"
#include "network/files/zulFileFactory.h"
#include "didiro/readers/zulFileFormats.h"

#include "testsupport/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <set>

using namespace readertest;

namespace {

enum class Reader { None, Ogg, Flac, FFmpeg };

zulFileFormats::ReaderFactory factoryOf(Reader kind)
{
    switch (kind) {
    case Reader::Ogg: return &oggFileReader::create;
    case Reader::Flac: return &flacFileReader::create;
    case Reader::FFmpeg: return &ffmpegFileReader::create;
    default: return nullptr;
    }
}

TEST(ReaderRegistry, SuffixTable)
{
    const struct
    {
        const char* path;
        const char* suffix;
        Reader reader;
    } cases[] = {
        {"/m/a.ogg", "ogg", Reader::Ogg},
        {"/m/a.flac", "flac", Reader::Flac},
        {"/m/a.oga", "oga", Reader::Flac},
        {"/m/a.Oga", "oga", Reader::Flac},
        {"/m/a.mp3", "mp3", Reader::FFmpeg},
        {"/m/a.MP3", "mp3", Reader::FFmpeg},
        {"/m/a.m4a", "m4a", Reader::FFmpeg},
        {"/m/a.mp4", "mp4", Reader::FFmpeg},
        {"/m/a.aac", "aac", Reader::FFmpeg},
        {"/m/a.aif", "aif", Reader::FFmpeg},
        {"/m/a.AIFF", "aiff", Reader::FFmpeg},
        {"/m/a.wav", "wav", Reader::FFmpeg},
        {"/m/a.wma", "wma", Reader::None},
        {"/m/a.", "", Reader::None},
        {"/m/a", "", Reader::None},
        {"/m.d/a", "d/a", Reader::None},
        {"/m/a.tar.flac", "flac", Reader::Flac},
        {"/m/Ä.Ogg", "ogg", Reader::Ogg},
    };
    for (const auto& c : cases) {
        const std::string suffix = zulFileFormats::extensionOf(QString::fromUtf8(c.path));
        EXPECT_EQ(suffix, c.suffix) << c.path;
        EXPECT_EQ(zulFileFormats::factoryFor(suffix), factoryOf(c.reader)) << c.path;
    }
    // No suffix is registered twice.
    std::set<std::string> seen;
    for (const auto& format : zulFileFormats::formats()) {
        for (const auto& extension : format.extensions)
            EXPECT_TRUE(seen.insert(extension).second) << extension;
    }
}

TEST(ReaderRegistry, CreatesTheReaderOfTheSuffix)
{
    const EncodedSet& set = encodedSet();
    ASSERT_TRUE(set.error.isEmpty());
    qbtest::TempDir dir;
    const struct
    {
        const char* source;
        const char* copy;
        Reader reader;
    } cases[] = {
        {"stereo16.mp3", "UPPER.MP3", Reader::FFmpeg},
        {"stereo16.ogg", "mixed.OgG", Reader::Ogg},
        {"stereo16.oga", "ogg-flac.Oga", Reader::Flac},
        {"stereo16.flac", "native.flac", Reader::Flac},
        {"stereo16.wav", "pcm.WAV", Reader::FFmpeg},
    };
    auto factory = std::make_shared<zulFileFactory>();
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromUtf8(c.copy));
        ASSERT_TRUE(QFile::copy(set.path(QString::fromLatin1(c.source)), path));
        auto reader = zulFileFormats::createReader(*factory, path);
        ASSERT_TRUE(reader) << c.copy;
        switch (c.reader) {
        case Reader::Ogg: EXPECT_TRUE(dynamic_cast<oggFileReader*>(reader.get())) << c.copy; break;
        case Reader::Flac:
            EXPECT_TRUE(dynamic_cast<flacFileReader*>(reader.get())) << c.copy;
            break;
        default: EXPECT_TRUE(dynamic_cast<ffmpegFileReader*>(reader.get())) << c.copy; break;
        }
        EXPECT_EQ(reader->numChannels(), 2) << c.copy;
    }
}

TEST(ReaderRegistry, UnknownSuffixesGetNoReaderAndAWarning)
{
    const EncodedSet& set = encodedSet();
    qbtest::TempDir dir;
    auto factory = std::make_shared<zulFileFactory>();
    for (const char* name : {"track.wma", "track.", "track", "track.mp3.bak"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(QFile::copy(set.path("stereo16.mp3"), path));
        qbtest::LogCapture log;
        EXPECT_FALSE(zulFileFormats::createReader(*factory, path)) << name;
        EXPECT_EQ(log.countAll(QtWarningMsg, {"Failed to find a suitable reader for", path}), 1)
            << name;
    }
}

TEST(ReaderRegistry, FilesThatDoNotOpenGetNoReaderAndADebugMessage)
{
    const EncodedSet& set = encodedSet();
    qbtest::TempDir dir;
    const struct
    {
        const char* name;
        QByteArray content; // empty: copy of the named encoded file
        const char* source;
    } cases[] = {
        {"text.flac", "this is not audio at all", nullptr},
        {"empty.mp3", QByteArray(), nullptr},
        {"vorbis.flac", QByteArray(), "stereo16.ogg"},
        // Ogg FLAC under the native FLAC suffix does not open; only ".oga" reads Ogg FLAC.
        {"oggflac.flac", QByteArray(), "stereo16.oga"},
        {"flac.ogg", QByteArray(), "stereo16.flac"},
        {"missing.wav", QByteArray("-"), nullptr},
    };
    auto factory = std::make_shared<zulFileFactory>();
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        if (c.source) {
            ASSERT_TRUE(QFile::copy(set.path(QString::fromLatin1(c.source)), path));
        } else if (c.content != "-") {
            ASSERT_TRUE(dir.writeFile(QString::fromLatin1(c.name), c.content));
        }
        qbtest::LogCapture log(QStringLiteral("zul.fileformats.debug=true"));
        EXPECT_FALSE(zulFileFormats::createReader(*factory, path)) << c.name;
        EXPECT_EQ(log.countAll(QtDebugMsg, {"Failed to create reader for file", path}), 1) << c.name;
    }
}

} // namespace
