// The mix recorder on real files: the stage queues blocks on the calling thread, its writer thread
// writes a WAV file that is read back sample by sample, parts follow at a lowered size limit, and
// the recorder control names, saves, renames and refuses names on a real folder.
#include "didiro/mixer/ChannelRecorder.h"
#include "didiro/mixer/RecorderControl.h"
#include "didiro/Wav24Writer.h"
#include "didiro/SafeFileNames.h"
#include "didiro/yqStreamInfo.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "testsupport/TempDir.h"
#include "testsupport/WavFile.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kRecorderRate = 48000;
constexpr int kRecorderBlock = 256;
constexpr double kLsb = 1.0 / 8388608.0;

// A left/right test signal that differs per channel and per block.
float signal(int channel, int64_t frame)
{
    const double t = double(frame) / kRecorderRate;
    return channel == 0 ? float(0.8 * std::sin(2.0 * M_PI * 441.0 * t))
                        : float(-0.5 + double(frame % 1000) / 1000.0);
}

class Recorder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        info.setSampleRate(float(kRecorderRate));
        info.setBlockSize(kRecorderBlock);
        recorder = new ChannelRecorder;
        recorder->setStreamInfo(&info);
    }

    // Runs `blocks` blocks of the test signal through the stage, as the main chain would.
    void feed(int blocks)
    {
        std::vector<float> left(kRecorderBlock), right(kRecorderBlock), outLeft(kRecorderBlock),
            outRight(kRecorderBlock);
        for (int b = 0; b < blocks; ++b) {
            for (int i = 0; i < kRecorderBlock; ++i) {
                left[size_t(i)] = signal(0, m_frame + i);
                right[size_t(i)] = signal(1, m_frame + i);
            }
            float* in[2] = {left.data(), right.data()};
            float* out[2] = {outLeft.data(), outRight.data()};
            recorder->process(2, in, 2, out, kRecorderBlock, nullptr, 0);
            ASSERT_EQ(outLeft, left); // the stage hands the signal on unchanged
            m_frame += kRecorderBlock;
        }
    }

    // Checks that the files hold the test signal from frame `first` on, in order.
    void expectSignal(const QStringList& files, int64_t expectedFrames)
    {
        int64_t frame = 0;
        for (const QString& file : files) {
            qbtest::WavData data;
            QString error;
            ASSERT_TRUE(qbtest::WavFile::read(file, data, &error))
                << file.toStdString() << error.toStdString();
            EXPECT_EQ(data.sampleRate, kRecorderRate);
            EXPECT_EQ(data.channels, 2);
            EXPECT_EQ(data.bitsPerSample, 24);
            EXPECT_EQ(QFileInfo(file).size(), 44 + data.frames() * 6);
            for (int64_t f = 0; f < data.frames(); ++f, ++frame) {
                for (int c = 0; c < 2; ++c) {
                    const double got = data.samples[size_t(f * 2 + c)];
                    ASSERT_NEAR(got, signal(c, frame), 2.5 * kLsb)
                        << file.toStdString() << " frame " << f;
                }
            }
        }
        EXPECT_EQ(frame, expectedFrames);
    }

    qbtest::TempDir dir;
    yqStreamInfo info;
    zul::refptr<ChannelRecorder> recorder;
    int64_t m_frame = 0;
};

} // namespace

TEST(Wav24Writer, EncodesScaledDitheredAndClipped)
{
    const struct
    {
        float x;
        double dither;
        int32_t expected;
    } table[] = {
        {0.0f, 0.0, 0},         {0.0f, 0.5, 0},       {0.0f, -0.5, -1},     {0.5f, 0.0, 4194304},
        {-0.5f, 0.0, -4194305}, {1.0f, 0.0, 8388607}, {2.0f, 0.3, 8388607}, {-1.0f, 0.0, -8388608},
        {-3.0f, 0.0, -8388608}, {NAN, 0.0, 0},        {INFINITY, 0.0, 0},
    };
    for (const auto& row : table)
        EXPECT_EQ(Wav24Writer::encode(row.x, row.dither), row.expected)
            << row.x << " " << row.dither;
}

TEST_F(Recorder, WritesTheMixAsA24BitWaveFileThatReadsBack)
{
    const QString path = dir.filePath(QStringLiteral("mix.wav"));
    ASSERT_TRUE(recorder->startRecording(path));
    EXPECT_EQ(recorder->state(), ChannelRecorder::Recording);
    feed(40);
    EXPECT_EQ(recorder->recordedFrames(), uint64_t(40 * kRecorderBlock));
    recorder->stop(); // the ring still holds blocks: all of them reach the file
    EXPECT_EQ(recorder->state(), ChannelRecorder::Closed);
    expectSignal({path}, 40 * kRecorderBlock);

    // The sizes in the header describe the closed file.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray header = file.read(44);
    EXPECT_EQ(qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(header.constData()) + 4),
              quint32(file.size() - 8));
    EXPECT_EQ(qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(header.constData()) + 40),
              quint32(40 * kRecorderBlock * 6));
}

TEST_F(Recorder, PauseKeepsTheFileAndResumeContinuesIt)
{
    const QString path = dir.filePath(QStringLiteral("mix.wav"));
    ASSERT_TRUE(recorder->startRecording(path));
    feed(3);
    recorder->pause();
    EXPECT_EQ(recorder->state(), ChannelRecorder::Open);
    const int64_t before = m_frame;
    feed(2); // not captured while paused
    m_frame = before;
    recorder->start();
    feed(3);
    recorder->stop();
    expectSignal({path}, 6 * kRecorderBlock);
}

TEST_F(Recorder, EmptyBlocksAreIgnored)
{
    ASSERT_TRUE(recorder->startRecording(dir.filePath(QStringLiteral("mix.wav"))));
    float sample = 0.25f;
    float* in[2] = {&sample, &sample};
    recorder->process(2, in, 2, in, 0, nullptr, 0);
    recorder->process(0, in, 2, in, 1, nullptr, 0);
    EXPECT_EQ(recorder->recordedFrames(), 0u);
    recorder->stop();
    expectSignal({dir.filePath(QStringLiteral("mix.wav"))}, 0);
}

TEST_F(Recorder, SplitsIntoPartFilesBeforeTheLimitAndSkipsTakenNumbers)
{
    // Three blocks fit into one file, a fourth would pass the limit.
    recorder->setMaximumFileSize(44 + 3 * kRecorderBlock * 6 + 100);
    ASSERT_TRUE(dir.writeFile(QStringLiteral("mix.part2.wav"), "someone else's"));
    QSignalSpy splits(recorder.get(), &ChannelRecorder::recordSplit);
    ASSERT_TRUE(recorder->startRecording(dir.filePath(QStringLiteral("mix.wav"))));
    feed(10);
    recorder->stop();

    const QStringList expected = {QStringLiteral("mix.part3.wav"), QStringLiteral("mix.part4.wav"),
                                  QStringLiteral("mix.part5.wav")};
    ASSERT_EQ(splits.count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(splits.at(i).at(0).toString(), expected.at(i));
    EXPECT_EQ(recorder->partFileNames(), expected);
    EXPECT_EQ(dir.readFile(QStringLiteral("mix.part2.wav")), QByteArray("someone else's"));
    QStringList files = {dir.filePath(QStringLiteral("mix.wav"))};
    for (const QString& name : expected)
        files << dir.filePath(name);
    expectSignal(files, 10 * kRecorderBlock);
}

TEST_F(Recorder, ReportsAFullRingAsDriveTooSlow)
{
    QSignalSpy errors(recorder.get(), &ChannelRecorder::error);
    ASSERT_TRUE(recorder->open(dir.filePath(QStringLiteral("mix.wav"))));
    recorder->prepareCapture(1024); // smaller than one block
    recorder->start();
    feed(1);
    EXPECT_TRUE(recorder->overflow());
    ASSERT_TRUE(errors.count() == 1 || errors.wait(5000));
    EXPECT_EQ(errors.at(0).at(0).toInt(), int(ChannelRecorder::DriveTooSlow));
    recorder->stop();
    EXPECT_EQ(recorder->state(), ChannelRecorder::Closed);
}

TEST_F(Recorder, RefusesAPathThatCannotBeOpened)
{
    EXPECT_FALSE(recorder->startRecording(dir.filePath(QStringLiteral("missing/folder/mix.wav"))));
    EXPECT_EQ(recorder->state(), ChannelRecorder::Closed);
}

// ---- File names ---------------------------------------------------------------------------------

TEST(SafeFileNames, AcceptsOnlyPlainNamesAndCleanAbsolutePaths)
{
    const struct
    {
        const char* text;
        bool plain;
        bool directory;
    } table[] = {
        {"Gig.wav", true, false},    {"", false, false},
        {"..", false, false},        {".", false, false},
        {"a/b.wav", false, false},   {"..\\x", false, false},
        {"/media/usb", false, true}, {"/media/../etc", false, false},
        {"media/usb", false, false}, {"/media/usb/..", false, false},
    };
    for (const auto& row : table) {
        EXPECT_EQ(SafeFileNames::isPlainFileName(QString::fromLatin1(row.text)), row.plain)
            << row.text;
        EXPECT_EQ(SafeFileNames::isSafeDirectoryPath(QString::fromLatin1(row.text)), row.directory)
            << row.text;
    }
}

TEST(SafeFileNames, MoveNeverReplacesAnExistingFile)
{
    qbtest::TempDir dir;
    ASSERT_TRUE(dir.writeFile(QStringLiteral("a.wav"), "a"));
    ASSERT_TRUE(dir.writeFile(QStringLiteral("b.wav"), "b"));
    const QString message = SafeFileNames::moveFile(dir.filePath(QStringLiteral("b.wav")),
                                                    dir.filePath(QStringLiteral("a.wav")));
    EXPECT_TRUE(message.contains(QStringLiteral("exists and could not be removed")));
    EXPECT_EQ(dir.readFile(QStringLiteral("b.wav")), QByteArray("b"));
    EXPECT_EQ(dir.readFile(QStringLiteral("a.wav")), QByteArray("a"));
    EXPECT_TRUE(SafeFileNames::moveFile(dir.filePath(QStringLiteral("c.wav")),
                                        dir.filePath(QStringLiteral("a.wav")))
                    .isEmpty());
    EXPECT_EQ(dir.readFile(QStringLiteral("c.wav")), QByteArray("a"));
}

// ---- Recorder control ---------------------------------------------------------------------------

namespace {

class RecorderControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        map = new BrellixStateMap(new BrellixTranslatorFactory);
        map->getProperty("/Configuration/Player")->requestState(State::makeString("true"), true);
        devices = zul::refptr<Property>(
            map->getProperty("/Client/Librarian/DevicesController/RecordingDevices"));
        devices->requestState(
            State::makeStringList(1, 0, {QStringLiteral("None"), dir.path()}, false), true);
        info.setSampleRate(float(kRecorderRate));
        info.setBlockSize(kRecorderBlock);
        recorder = new ChannelRecorder;
        recorder->setStreamInfo(&info);
        control = new RecorderControl(nullptr, map.get(), recorder.get());
    }

    void TearDown() override
    {
        if (recorder)
            recorder->stop();
    }

    Property* property(const char* name)
    {
        return map->getProperty(std::string("/Recorder/") + name);
    }
    QString text(const char* name)
    {
        return property(name)->translatorAs<StringTranslator>()->string();
    }
    bool flag(const char* name)
    {
        return property(name)->translatorAs<TwoStateTranslator>()->state();
    }
    void setFileName(const QString& name)
    {
        property("FileName")->translatorAs<StringTranslator>()->setString(name);
    }
    void feed(int blocks)
    {
        std::vector<float> left(kRecorderBlock, 0.1f), right(kRecorderBlock, -0.1f);
        float* in[2] = {left.data(), right.data()};
        for (int b = 0; b < blocks; ++b)
            recorder->process(2, in, 2, in, kRecorderBlock, nullptr, 0);
    }
    QString sessions(const QString& name = QString())
    {
        return QDir(dir.filePath(QStringLiteral("Sessions"))).filePath(name);
    }

    qbtest::TempDir dir;
    yqStreamInfo info;
    zul::refptr<BrellixStateMap> map;
    zul::refptr<Property> devices;
    zul::refptr<ChannelRecorder> recorder;
    zul::refptr<RecorderControl> control;
};

} // namespace

TEST_F(RecorderControlTest, NumbersNewRecordingsWithTheFirstFreeNumber)
{
    const struct
    {
        QStringList existing;
        const char* expected;
    } table[] = {
        {{}, "Session-0001.wav"},
        {{QStringLiteral("Session-0001.wav"), QStringLiteral("Session-0003.wav")},
         "Session-0002.wav"},
    };
    for (const auto& row : table) {
        QDir(sessions()).removeRecursively();
        for (const QString& name : row.existing)
            ASSERT_TRUE(dir.writeFile(QStringLiteral("Sessions/") + name, "x"));
        control->startRecording();
        EXPECT_EQ(recorder->state(), ChannelRecorder::Recording);
        EXPECT_EQ(text("FileName"), QString::fromLatin1(row.expected));
        EXPECT_TRUE(flag("Active"));
        EXPECT_EQ(recorder->path(), sessions(QString::fromLatin1(row.expected)));
        recorder->stop();
        control->resetRecording();
    }
}

TEST_F(RecorderControlTest, SavingRenamesTheFileAndItsParts)
{
    const struct
    {
        const char* fileName;
        bool gigExists;
        const char* expectedMain;
        const char* expectedPart;
    } table[] = {
        {"Gig", false, "Gig.wav", "Gig.part2.wav"},
        {"Gig.wav", true, "Gig_1.wav", "Gig_1.part2.wav"},
        {"", false, "Session-0001.wav", "Session-0001.part2.wav"},
    };
    for (const auto& row : table) {
        QDir(sessions()).removeRecursively();
        if (row.gigExists) {
            ASSERT_TRUE(dir.writeFile(QStringLiteral("Sessions/Gig.wav"), "older"));
        }
        recorder->setMaximumFileSize(44 + 2 * kRecorderBlock * 6);
        control->startRecording();
        feed(3);
        recorder->stop();
        setFileName(QString::fromLatin1(row.fileName));
        control->saveRecording();
        EXPECT_TRUE(control->takeErrorMessage().isEmpty()) << row.fileName;
        EXPECT_TRUE(QFileInfo::exists(sessions(QString::fromLatin1(row.expectedMain))))
            << row.fileName;
        EXPECT_TRUE(QFileInfo::exists(sessions(QString::fromLatin1(row.expectedPart))))
            << row.fileName;
        if (row.gigExists) {
            EXPECT_EQ(dir.readFile(QStringLiteral("Sessions/Gig.wav")), QByteArray("older"));
        }
        EXPECT_TRUE(text("FileName").isEmpty());
        EXPECT_TRUE(control->partFiles().isEmpty());
    }
}

TEST_F(RecorderControlTest, RefusesFileNamesThatLeaveTheFolder)
{
    for (const char* bad : {"../escaped", "sub/dir", "a\\b"}) {
        QDir(sessions()).removeRecursively();
        control->startRecording();
        feed(1);
        recorder->stop();
        setFileName(QString::fromLatin1(bad));
        control->saveRecording();
        EXPECT_FALSE(control->takeErrorMessage().isEmpty()) << bad;
        EXPECT_TRUE(QFileInfo::exists(sessions(QStringLiteral("Session-0001.wav")))) << bad;
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("escaped.wav"))));
        EXPECT_EQ(
            QDir(sessions()).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::AllDirs).size(),
            1)
            << bad;
    }
}

TEST_F(RecorderControlTest, RefusesADrivePathThatIsNotPlain)
{
    devices->translatorAs<StringListTranslator>()->setQStringListWithIndex(
        {QStringLiteral("None"), dir.path() + QStringLiteral("/../elsewhere")}, 1, 0);
    control->startRecording();
    EXPECT_EQ(recorder->state(), ChannelRecorder::Closed);
    EXPECT_EQ(control->takeErrorMessage(),
              QStringLiteral("Unable to create destination directory on the selected device"));
}

TEST_F(RecorderControlTest, DiscardRemovesFilesAndTheEmptyFolderButNotTheDrive)
{
    control->startRecording();
    feed(1);
    recorder->stop();
    control->discardRecording(true);
    EXPECT_FALSE(QFileInfo::exists(sessions()));
    EXPECT_TRUE(QFileInfo::exists(dir.path()));
}

TEST_F(RecorderControlTest, FreeSpaceThresholds)
{
    const struct
    {
        uint64_t available;
        bool warning;
        bool critical;
    } table[] = {
        {524288000ull, false, false},
        {524287999ull, true, false},
        {104857600ull, true, false},
    };
    for (const auto& row : table) {
        control->applyAvailableSpace(row.available);
        EXPECT_EQ(flag("WarningDiskSpace"), row.warning) << row.available;
        EXPECT_EQ(flag("CriticalDiskSpace"), row.critical) << row.available;
    }

    QSignalSpy failed(control.get(), &RecorderControl::recordingFailed);
    control->startRecording();
    control->applyAvailableSpace(104857599ull);
    EXPECT_EQ(recorder->state(), ChannelRecorder::Closed);
    EXPECT_TRUE(flag("CriticalDiskSpace"));
    EXPECT_TRUE(control->takeErrorMessage().contains(QStringLiteral("Session-0001.wav")));
    EXPECT_EQ(failed.count(), 1);
    control->startRecording();
    control->applyAvailableSpace(104857599ull); // already critical: no second stop
    EXPECT_EQ(recorder->state(), ChannelRecorder::Recording);
    EXPECT_EQ(failed.count(), 1);
    recorder->stop();
    control->applyAvailableSpace(104857599ull);
    EXPECT_EQ(control->takeErrorMessage(),
              QStringLiteral("There is not enough space on this device to record. Please choose "
                             "another destination."));
}

TEST_F(RecorderControlTest, OnStartsAndStopsAbortKeepsTheFile)
{
    property("On")->translatorAs<TwoStateTranslator>()->setState(true);
    EXPECT_EQ(recorder->state(), ChannelRecorder::Recording);
    feed(1);
    property("On")->translatorAs<TwoStateTranslator>()->setState(false);
    EXPECT_EQ(recorder->state(), ChannelRecorder::Closed);
    EXPECT_FALSE(flag("Active"));
    EXPECT_TRUE(QFileInfo::exists(sessions(QStringLiteral("Session-0001.wav"))));

    property("On")->translatorAs<TwoStateTranslator>()->setState(true);
    property("Abort")->translatorAs<TwoStateTranslator>()->setState(true);
    EXPECT_EQ(recorder->state(), ChannelRecorder::Closed);
    EXPECT_FALSE(flag("Abort"));
    EXPECT_TRUE(QFileInfo::exists(sessions(QStringLiteral("Session-0002.wav"))));
    EXPECT_TRUE(text("FileName").isEmpty());
}

TEST_F(RecorderControlTest, SelectsTheOnlyDrive)
{
    devices->translatorAs<StringListTranslator>()->setQStringListWithIndex(
        {QStringLiteral("None"), dir.path()}, 0, 0);
    EXPECT_FALSE(control->isRecordingDeviceChosen());
    EXPECT_TRUE(control->selectSingleRecordingDevice());
    EXPECT_TRUE(control->isRecordingDeviceChosen());
    devices->translatorAs<StringListTranslator>()->setQStringListWithIndex(
        {QStringLiteral("None"), dir.path(), QStringLiteral("/other")}, 0, 0);
    EXPECT_FALSE(control->selectSingleRecordingDevice());
}
