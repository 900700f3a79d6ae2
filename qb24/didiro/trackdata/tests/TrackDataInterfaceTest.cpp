#include "didiro/trackdata/ITrackDataSignalMapper.h"

#include "FileTrackData.h"
#include "WarningCapture.h"

#include "didiro/readers/zulAudioFormatReader.h"
#include "network/files/zulFileFactory.h"
#include "testsupport/TempDir.h"
#include "testsupport/WavFile.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace {

constexpr int64_t toneFrames = 4800;

qbtest::WavData tone()
{
    qbtest::WavData data;
    data.sampleRate = 48000;
    data.channels = 2;
    data.bitsPerSample = 16;
    for (int64_t i = 0; i < toneFrames; ++i) {
        const float v = float(0.5 * std::sin(2.0 * M_PI * 440.0 * double(i) / 48000.0));
        data.samples.push_back(v);
        data.samples.push_back(-v);
    }
    return data;
}

class TrackDataReaders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(qbtest::WavFile::write(dir.filePath("TONE.WAV"), tone()));
    }

    zul::refptr<FileTrackData> trackData(const QString& name)
    {
        return zul::make_ref<FileTrackData>(dir.filePath(name), files);
    }

    qbtest::TempDir dir;
    std::shared_ptr<zulFileFactory> files = std::make_shared<zulFileFactory>();
};

} // namespace

// An extension in capitals finds the reader registered for it in lower case; the reader's
// facts come from the file.
TEST_F(TrackDataReaders, PrototypeServesTheFileFacts)
{
    const zul::refptr<FileTrackData> track = trackData("TONE.WAV");
    EXPECT_EQ(track->sampleRate(), 48000.0);
    EXPECT_EQ(track->lengthInSamples(), toneFrames);
    int kind = 7;
    EXPECT_EQ(track->keyCode(kind), 0);
    EXPECT_EQ(kind, 0);
}

// Each user gets its own reader; the prototype is made once and kept.
TEST_F(TrackDataReaders, ReadersAreClonesOfOnePrototype)
{
    const zul::refptr<FileTrackData> track = trackData("TONE.WAV");
    try {
        track->createAudioReader(false);
        ADD_FAILURE() << "a reader was made without prototype";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Reader creation not allowed here.");
    }
    const std::unique_ptr<zulAudioFormatReader> first = track->createAudioReader(true);
    const std::shared_ptr<zulAudioFormatReader> prototype = track->audioReader();
    const std::unique_ptr<zulAudioFormatReader> second = track->createAudioReader(false);
    ASSERT_TRUE(first && second && prototype);
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(first.get(), prototype.get());
    EXPECT_EQ(track->audioReader(), prototype);

    // The clone reads the file's samples.
    const qbtest::WavData expected = tone();
    std::vector<float> left(100), right(100);
    float* planes[2] = {left.data(), right.data()};
    ASSERT_EQ(second->readStereo(planes, 1000, 100), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_NEAR(left[i], expected.samples[size_t(2 * (1000 + i))], 1.0 / 32768);
        EXPECT_NEAR(right[i], expected.samples[size_t(2 * (1000 + i) + 1)], 1.0 / 32768);
    }
}

// Threads asking for the first reader at the same time share one prototype.
TEST_F(TrackDataReaders, ConcurrentFirstUseMakesOnePrototype)
{
    const zul::refptr<FileTrackData> track = trackData("TONE.WAV");
    constexpr int threads = 6;
    std::mutex mutex;
    std::condition_variable go;
    int waiting = 0;
    std::set<zulAudioFormatReader*> prototypes;
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) {
        workers.emplace_back([&] {
            {
                std::unique_lock<std::mutex> lock(mutex);
                ++waiting;
                go.notify_all();
                go.wait(lock, [&] { return waiting == threads; });
            }
            const std::unique_ptr<zulAudioFormatReader> own = track->createAudioReader(true);
            const std::shared_ptr<zulAudioFormatReader> prototype = track->audioReader();
            std::lock_guard<std::mutex> lock(mutex);
            EXPECT_TRUE(own);
            prototypes.insert(prototype.get());
        });
    }
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(prototypes.size(), 1u);
    EXPECT_NE(*prototypes.begin(), nullptr);
}

struct NoReaderCase
{
    const char* name;
    bool withFactory;
    bool warnsAboutSuffix;
};

class TrackDataWithoutReader : public TrackDataReaders,
                               public ::testing::WithParamInterface<NoReaderCase>
{
};

// Without file factory, or for a path without a usable extension, there is no reader: the
// defaults are reported and nothing is cloned.
TEST_P(TrackDataWithoutReader, ReportsDefaults)
{
    const NoReaderCase& c = GetParam();
    if (c.withFactory) {
        ASSERT_TRUE(dir.writeFile(c.name, QByteArray(64, 'x')));
    }
    const zul::refptr<FileTrackData> track =
        zul::make_ref<FileTrackData>(dir.filePath(c.name), c.withFactory ? files : nullptr);
    WarningCapture warnings;
    EXPECT_EQ(track->sampleRate(), 44100.0);
    EXPECT_EQ(track->lengthInSamples(), 0);
    EXPECT_FALSE(track->audioReader());
    EXPECT_EQ(track->createAudioReader(true), nullptr);
    EXPECT_EQ(warnings.contains("Failed to find a suitable reader for"), c.warnsAboutSuffix);
}

INSTANTIATE_TEST_SUITE_P(Table, TrackDataWithoutReader,
                         ::testing::Values(NoReaderCase{"TONE.WAV", false, false},
                                           NoReaderCase{"noextension", true, true},
                                           NoReaderCase{"trailingdot.", true, true},
                                           NoReaderCase{"picture.png", true, true}),
                         [](const ::testing::TestParamInfo<NoReaderCase>& info) {
                             return std::to_string(info.index);
                         });

// The mapper relays the detection signals of its track with the track's id and path, connected
// by signature text as the analysis queue connects it.
TEST(ITrackDataSignalMapper, RelaysDetectionSignalsWithIdentity)
{
    const zul::refptr<FileTrackData> track =
        zul::make_ref<FileTrackData>("/media/usb/a.mp3", nullptr, 0x500000007);
    const zul::refptr<ITrackDataSignalMapper> mapper = zul::make_ref<ITrackDataSignalMapper>(track);
    for (const char* name :
         {"detectionStarted()", "detectionFinished(double)", "detectionStopped()",
          "detectionProgress(double)", "detectionError()"}) {
        const QByteArray signal = QByteArray("2") + name;
        const QByteArray slot = QByteArray("1on") + char(std::toupper(name[0])) + (name + 1);
        ASSERT_TRUE(
            QObject::connect(track.get(), signal.constData(), mapper.get(), slot.constData()))
            << name;
    }
    QSignalSpy started(mapper.get(), &ITrackDataSignalMapper::detectionStarted);
    QSignalSpy stopped(mapper.get(), &ITrackDataSignalMapper::detectionStopped);
    QSignalSpy finished(mapper.get(), &ITrackDataSignalMapper::detectionFinished);
    QSignalSpy progress(mapper.get(), &ITrackDataSignalMapper::detectionProgress);
    QSignalSpy error(mapper.get(), &ITrackDataSignalMapper::detectionError);

    emit track->detectionStarted();
    emit track->detectionProgress(0.25);
    emit track->detectionFinished(128.5);
    emit track->detectionStopped();
    emit track->detectionError();

    ASSERT_EQ(started.count(), 1);
    EXPECT_EQ(started.at(0).at(0).toString(), "/media/usb/a.mp3");
    ASSERT_EQ(progress.count(), 1);
    EXPECT_EQ(progress.at(0).at(0).value<int64_t>(), 0x500000007);
    EXPECT_EQ(progress.at(0).at(2).toDouble(), 0.25);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(1).toString(), "/media/usb/a.mp3");
    EXPECT_EQ(finished.at(0).at(2).toDouble(), 128.5);
    ASSERT_EQ(stopped.count(), 1);
    EXPECT_EQ(stopped.at(0).at(0).value<int64_t>(), 0x500000007);
    ASSERT_EQ(error.count(), 1);
    EXPECT_EQ(error.at(0).at(1).toString(), "/media/usb/a.mp3");
}

TEST(AnalysisOptions, TwelveBytesAsTheAnalyzerReadsThem)
{
    AnalysisOptions options;
    options.minimumTempo = 70;
    options.maximumTempo = 0x01020304;
    options.keyDetection = 0;
    EXPECT_EQ(options.toBytes(), QByteArray::fromHex("460000000403020100010100"));
}
