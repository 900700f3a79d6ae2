// The QML view of a controller's simple assignments: observers report the map at once, change
// only when their entry changes, and a map changed by a controller script on its own thread
// reaches them on the thread QML reads them on.
#include "app/QmlMidiDeviceObject.h"

#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/StringMapTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "testsupport/EventLoopWait.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace {

class MidiDeviceObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        map->setIdleThread(QThread::currentThreadId());
        assignments = zul::refptr<Property>(
            map->getProperty("/Client/Assignments/DJ-1/Assignment/SimpleAssignments"));
        setMap({"/Pad1", "/Didiro/Deck1/Play", "/Pad2", "/Didiro/Deck2/Play"});
        device = zul::refptr<QmlMidiDeviceObject>(new QmlMidiDeviceObject(QStringLiteral("DJ-1")));
        device->setObservedProperty(assignments);
    }
    void TearDown() override { device.reset(); }

    void setMap(const QStringList& keysAndValues)
    {
        assignments->setState(StringMapTranslator::makeState(keysAndValues, 0, -1));
    }

    zul::refptr<TranslatorFactory> factory{new BrellixTranslatorFactory};
    zul::refptr<StateMap> map{new BrellixStateMap(factory.get())};
    zul::refptr<Property> assignments;
    zul::refptr<QmlMidiDeviceObject> device;
};

} // namespace

TEST_F(MidiDeviceObjectTest, ObserversReportTheMapAndChangeOnlyWithTheirEntry)
{
    QmlMidiDeviceObjectObserver* pad1 = device->getObjectObserver(QStringLiteral("/Pad1"));
    EXPECT_TRUE(pad1->isAssigned());
    EXPECT_EQ(pad1->assignmentPath(), QStringLiteral("/Didiro/Deck1/Play"));
    EXPECT_EQ(device->getObjectObserver(QStringLiteral("/Pad1")), pad1);
    QmlMidiDeviceObjectObserver* knob = device->getObjectObserver(QStringLiteral("/Knob"));
    EXPECT_FALSE(knob->isAssigned());
    EXPECT_TRUE(knob->assignmentPath().isEmpty());
    // Entries nobody asked for are kept for later requests, without observers of their own.
    EXPECT_EQ(device->values().value(QStringLiteral("/Pad2")),
              QStringLiteral("/Didiro/Deck2/Play"));
    EXPECT_EQ(device->findChildren<QmlMidiDeviceObjectObserver*>().size(), 2);

    QSignalSpy pad1Changed(pad1, &QmlMidiDeviceObjectObserver::assignmentPathChanged);
    QSignalSpy knobChanged(knob, &QmlMidiDeviceObjectObserver::assignmentPathChanged);
    // Pad 1 keeps its value, the knob gets one.
    setMap({"/Pad1", "/Didiro/Deck1/Play", "/Knob", "/Didiro/Deck1/Volume"});
    EXPECT_EQ(pad1Changed.count(), 0);
    EXPECT_EQ(knobChanged.count(), 1);
    EXPECT_EQ(knob->assignmentPath(), QStringLiteral("/Didiro/Deck1/Volume"));
    // Pad 1 leaves the map: empty, once; the same map again changes nothing.
    setMap({"/Knob", "/Didiro/Deck1/Volume"});
    setMap({"/Knob", "/Didiro/Deck1/Volume"});
    EXPECT_EQ(pad1Changed.count(), 1);
    EXPECT_FALSE(pad1->isAssigned());
    EXPECT_EQ(knobChanged.count(), 1);
}

TEST_F(MidiDeviceObjectTest, AMapChangedOnAScriptThreadReachesTheObserversOnTheirThread)
{
    QmlMidiDeviceObjectObserver* pad1 = device->getObjectObserver(QStringLiteral("/Pad1"));
    QThread* changedOn = nullptr;
    QObject::connect(
        pad1, &QmlMidiDeviceObjectObserver::assignmentPathChanged, pad1,
        [&changedOn] { changedOn = QThread::currentThread(); }, Qt::DirectConnection);
    std::thread script([this] { setMap({"/Pad1", "/Didiro/Deck1/Cue"}); });
    script.join();
    // Nothing changed on the script's thread.
    EXPECT_EQ(pad1->assignmentPath(), QStringLiteral("/Didiro/Deck1/Play"));
    ASSERT_TRUE(qbtest::processEventsUntil([&changedOn] { return changedOn != nullptr; }));
    EXPECT_EQ(changedOn, QThread::currentThread());
    EXPECT_EQ(pad1->assignmentPath(), QStringLiteral("/Didiro/Deck1/Cue"));
}

TEST_F(MidiDeviceObjectTest, APropertyOfAnotherKindGivesAnEmptyMap)
{
    QmlMidiDeviceObjectObserver* pad1 = device->getObjectObserver(QStringLiteral("/Pad1"));
    assignments->setState(State::makeString(QStringLiteral("not a map")));
    EXPECT_TRUE(device->values().isEmpty());
    // Observers keep what they showed until a map comes again.
    EXPECT_TRUE(pad1->isAssigned());
}
