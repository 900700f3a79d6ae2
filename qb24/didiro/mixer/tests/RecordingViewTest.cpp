// The recording view's state machine on the real mix recorder writing into a drive folder: every
// cell of its transition table (state x event), with the cells that are not in the table checked
// to change nothing; the recorder's failures and drive changes; events posted faster than they
// run, handled in order; and a file name typed by the user kept to the recorder's checks.
#include "didiro/mixer/ChannelRecorder.h"
#include "didiro/mixer/RecorderControl.h"
#include "didiro/mixer/RecordingViewStateController.h"
#include "didiro/yqStreamInfo.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "testsupport/TempDir.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using View = RecordingViewStateController;

// A recorder control in player mode with a destination list over real folders, and the view.
struct ViewRig
{
    // `drives`: destination entries besides the no-drive entry.
    explicit ViewRig(int drives = 1)
    {
        map = new BrellixStateMap(new BrellixTranslatorFactory);
        map->getProperty("/Configuration/Player")->requestState(State::makeString("true"), true);
        QStringList entries{QStringLiteral("None")};
        for (int i = 0; i < drives; ++i) {
            const QString drive = dir.filePath(QStringLiteral("Drive%1").arg(i + 1));
            QDir().mkpath(drive);
            entries << drive;
        }
        map->getProperty("/Client/Librarian/DevicesController/RecordingDevices")
            ->requestState(State::makeStringList(0, 0, entries, false), true);
        info.setSampleRate(48000.0f);
        info.setBlockSize(256);
        recorder = new ChannelRecorder;
        recorder->setStreamInfo(&info);
        control = new RecorderControl(nullptr, map.get(), recorder.get());
        view = std::make_unique<View>(control.get());
        QObject::connect(
            view.get(), &View::backShouldClose, view.get(), [this] { ++closes; },
            Qt::DirectConnection);
        QObject::connect(
            view.get(), &View::recordingFailed, view.get(), [this] { ++failures; },
            Qt::DirectConnection);
        QObject::connect(
            view.get(), &View::stateChanged, view.get(),
            [this] {
                std::lock_guard<std::mutex> lock(mutex);
                states.push_back(view->state());
            },
            Qt::DirectConnection);
    }
    ~ViewRig()
    {
        view.reset();
        recorder->stop();
    }

    StringListTranslator& devices()
    {
        return *map->getProperty("/Client/Librarian/DevicesController/RecordingDevices")
                    ->translatorAs<StringListTranslator>();
    }
    void send(View::Event e)
    {
        view->processEvent(e);
        ASSERT_TRUE(view->waitForIdle(10000));
    }
    void selectDrive(int index)
    {
        devices().setIndex(index);
        ASSERT_TRUE(view->waitForIdle(10000));
    }
    void feed(int blocks)
    {
        std::vector<float> left(256, 0.1f), right(256, -0.1f);
        float* in[2] = {left.data(), right.data()};
        for (int b = 0; b < blocks; ++b)
            recorder->process(2, in, 2, in, 256, nullptr, 0);
    }
    QString sessions() const
    {
        return QDir(dir.filePath(QStringLiteral("Drive1"))).filePath("Sessions");
    }
    QStringList recordings() const
    {
        return QDir(sessions()).entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name);
    }
    void setFileName(const QString& name)
    {
        control->getProperty("FileName")->translatorAs<StringTranslator>()->setString(name);
    }

    qbtest::TempDir dir;
    zul::refptr<BrellixStateMap> map;
    yqStreamInfo info;
    zul::refptr<ChannelRecorder> recorder;
    zul::refptr<RecorderControl> control;
    std::unique_ptr<View> view;
    std::atomic<int> closes{0};
    std::atomic<int> failures{0};
    std::mutex mutex;
    std::vector<View::State> states;
};

// Drives a rig from DriveSelect into `state` (one drive, so Open picks it).
void reach(ViewRig& rig, View::State state)
{
    using S = View::State;
    if (state == S::DriveSelect)
        return;
    rig.send(View::Open);
    if (state == S::Ready)
        return;
    rig.send(View::Start);
    rig.feed(4);
    if (state == S::Recording)
        return;
    if (state == S::Paused) {
        rig.send(View::Pause);
        return;
    }
    rig.send(View::Stop);
    if (state == S::Stopped)
        return;
    if (state == S::ClearPrompt) {
        rig.send(View::Clear);
        return;
    }
    rig.send(View::Save);
    if (state == S::FilenamePrompt)
        return;
    rig.send(View::OK); // Result
}

struct Cell
{
    View::State after;
    bool closes = false;
};

} // namespace

TEST(RecordingView, EveryCellOfTheTransitionTableAndNothingElse)
{
    using S = View::State;
    using E = View::Event;
    // The table with one drive to record to; the cells not listed leave the state as it is.
    const std::map<std::pair<S, E>, Cell> table = {
        {{S::DriveSelect, E::Back}, {S::DriveSelect, true}},
        {{S::Recording, E::Back}, {S::Recording, true}},
        {{S::Paused, E::Back}, {S::Paused, true}},
        {{S::Stopped, E::Back}, {S::Stopped, true}},
        {{S::Result, E::Back}, {S::Result, true}},
        {{S::Ready, E::Back}, {S::Ready, true}}, // exactly two entries in the list
        {{S::ClearPrompt, E::Back}, {S::Stopped}},
        {{S::FilenamePrompt, E::Back}, {S::Stopped}},
        {{S::ClearPrompt, E::Cancel}, {S::Stopped}},
        {{S::FilenamePrompt, E::Cancel}, {S::Stopped}},
        {{S::Stopped, E::Clear}, {S::ClearPrompt}},
        {{S::Result, E::Close}, {S::Ready}},
        {{S::FilenamePrompt, E::OK}, {S::Result}},
        {{S::Result, E::OK}, {S::Ready}},
        {{S::ClearPrompt, E::OK}, {S::Ready}},
        {{S::DriveSelect, E::Open}, {S::Ready}},
        {{S::Ready, E::Open}, {S::Ready}},
        {{S::Recording, E::Pause}, {S::Paused}},
        {{S::Paused, E::Resume}, {S::Recording}},
        {{S::Recording, E::Stop}, {S::Stopped}},
        {{S::Paused, E::Stop}, {S::Stopped}},
        {{S::Stopped, E::Save}, {S::FilenamePrompt}},
        {{S::Ready, E::Start}, {S::Recording}},
        {{S::DriveSelect, E::RecordingDevicesChanged}, {S::Ready}},
        {{S::Ready, E::RecordingDevicesChanged}, {S::Ready}},
    };
    const S states[] = {S::DriveSelect, S::Ready,       S::Recording,      S::Paused,
                        S::Stopped,     S::ClearPrompt, S::FilenamePrompt, S::Result};
    for (S state : states) {
        for (int e = View::Back; e <= View::Stop; ++e) {
            const E event = E(e);
            SCOPED_TRACE(QStringLiteral("state %1 event %2").arg(int(state)).arg(e).toStdString());
            ViewRig rig;
            reach(rig, state);
            ASSERT_EQ(rig.view->state(), state);
            const int closesBefore = rig.closes;
            rig.send(event);
            Cell expected{state};
            if (event == E::RecordingFailed)
                expected = {S::DriveSelect}; // from any state; no message: DriveSelect
            else if (table.count({state, event}))
                expected = table.at({state, event});
            EXPECT_EQ(rig.view->state(), expected.after);
            EXPECT_EQ(rig.closes - closesBefore, expected.closes ? 1 : 0);
            EXPECT_EQ(rig.failures.load(), event == E::RecordingFailed ? 1 : 0);
            EXPECT_FALSE(rig.view->isProcessingEvent());
        }
    }
}

TEST(RecordingView, TheRecorderFollowsTheViewFromStartToASavedNamedFile)
{
    ViewRig rig;
    rig.send(View::Start); // nothing without a drive
    EXPECT_EQ(rig.view->state(), View::DriveSelect);
    rig.send(View::Open);
    ASSERT_EQ(rig.view->state(), View::Ready);
    rig.send(View::Start);
    EXPECT_EQ(rig.recorder->state(), ChannelRecorder::Recording);
    rig.feed(10);
    rig.send(View::Pause);
    EXPECT_EQ(rig.recorder->state(), ChannelRecorder::Paused);
    rig.feed(10); // not recorded
    rig.send(View::Resume);
    EXPECT_EQ(rig.recorder->state(), ChannelRecorder::Recording);
    rig.feed(10);
    rig.send(View::Stop);
    EXPECT_EQ(rig.recorder->state(), ChannelRecorder::Stopped);
    rig.send(View::Save);
    rig.setFileName(QStringLiteral("Friday Set"));
    rig.send(View::OK);
    EXPECT_EQ(rig.view->state(), View::Result);
    EXPECT_TRUE(rig.view->errorMessage().isEmpty());
    EXPECT_EQ(rig.recordings(), QStringList{QStringLiteral("Friday Set.wav")});
    EXPECT_EQ(QFileInfo(QDir(rig.sessions()).filePath(QStringLiteral("Friday Set.wav"))).size(),
              44 + 20 * 256 * 6);
    rig.send(View::OK);
    EXPECT_EQ(rig.view->state(), View::Ready);

    // Clearing deletes the recording.
    rig.send(View::Start);
    rig.feed(2);
    rig.send(View::Stop);
    rig.send(View::Clear);
    rig.send(View::OK);
    EXPECT_EQ(rig.view->state(), View::Ready);
    EXPECT_EQ(rig.recordings(), QStringList{QStringLiteral("Friday Set.wav")});
}

TEST(RecordingView, ANameThatLeavesTheFolderIsRefusedAndShown)
{
    ViewRig rig;
    reach(rig, View::FilenamePrompt);
    rig.setFileName(QStringLiteral("../escape"));
    rig.send(View::OK);
    EXPECT_EQ(rig.view->state(), View::Result);
    EXPECT_TRUE(rig.view->errorMessage().contains(QStringLiteral("not a valid file name")));
    EXPECT_EQ(rig.recordings(), QStringList{QStringLiteral("Session-0001.wav")});
    EXPECT_FALSE(QFileInfo::exists(rig.dir.filePath(QStringLiteral("Drive1/escape.wav"))));
    // The message goes with the next Back, Close or OK; without a drive, Ready is DriveSelect.
    rig.send(View::OK);
    EXPECT_TRUE(rig.view->errorMessage().isEmpty());
    EXPECT_EQ(rig.view->state(), View::DriveSelect);
}

TEST(RecordingView, BackInReadyWithMoreThanOneDriveGoesBackToTheDriveChoice)
{
    ViewRig rig(2);
    rig.send(View::Open); // two drives: nothing is picked
    EXPECT_EQ(rig.view->state(), View::DriveSelect);
    rig.selectDrive(2); // the recorder control announces the change
    EXPECT_EQ(rig.view->state(), View::Ready);
    rig.send(View::Back);
    EXPECT_EQ(rig.view->state(), View::DriveSelect);
    EXPECT_EQ(rig.closes.load(), 0);
}

TEST(RecordingView, ALostDriveEndsTheRecordingAndAFailureShowsItsMessage)
{
    {
        ViewRig rig;
        reach(rig, View::Recording);
        rig.selectDrive(0); // the drive is gone
        EXPECT_EQ(rig.view->state(), View::Result);
        EXPECT_EQ(rig.recorder->state(), ChannelRecorder::Stopped);
        rig.send(View::OK);
        EXPECT_EQ(rig.view->state(), View::DriveSelect);
    }
    {
        ViewRig rig;
        reach(rig, View::Recording);
        rig.control->onRecorderError(ChannelRecorder::WriteFailed);
        ASSERT_TRUE(rig.view->waitForIdle(10000));
        EXPECT_EQ(rig.view->state(), View::Result);
        EXPECT_EQ(rig.view->errorMessage(), QStringLiteral("Error when writing to device."));
        EXPECT_EQ(rig.failures.load(), 1);
        // The destination was reset with the failure.
        EXPECT_EQ(rig.devices().index(), 0);
    }
}

TEST(RecordingView, EventsPostedFasterThanTheyRunKeepTheirOrder)
{
    ViewRig rig;
    rig.send(View::Open);
    rig.send(View::Start);
    rig.feed(4);
    // All queued at once from this thread: Stop, Save and OK must not overtake each other.
    rig.setFileName(QStringLiteral("In Order"));
    for (View::Event e : {View::Stop, View::Save, View::OK, View::OK, View::Start, View::Stop})
        rig.view->processEvent(e);
    ASSERT_TRUE(rig.view->waitForIdle(10000));
    EXPECT_EQ(rig.view->state(), View::Stopped);
    std::lock_guard<std::mutex> lock(rig.mutex);
    EXPECT_EQ(rig.states, (std::vector<View::State>{View::Ready, View::Recording, View::Stopped,
                                                    View::FilenamePrompt, View::Result, View::Ready,
                                                    View::Recording, View::Stopped}));
    EXPECT_TRUE(rig.recordings().contains(QStringLiteral("In Order.wav")));
}
