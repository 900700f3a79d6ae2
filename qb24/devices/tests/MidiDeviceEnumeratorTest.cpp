// The MIDI port enumeration over the in-process sequencer: which ports become input and output
// devices under which names, the lists the device manager answers, the reaction to sound devices
// coming and going, and (where the kernel has a sequencer) a loopback through "Midi Through".
#include "devices/MemorySequencer.h"
#include "devices/MidiDeviceEnumerator.h"
#include "devices/SystemAlsaSequencer.h"
#include "devices/midiInDevice.h"
#include "devices/midiOutDevice.h"
#include "devices/zulDeviceHotPlugger.h"
#include "devices/zulDeviceManager.h"
#include "testsupport/LogCapture.h"

#include "MidiTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace miditest;

// Records the device-list events it hears, in order.
class ListRecorder : public zulDeviceListObserver
{
public:
    void deviceListChanged(zulDeviceListObserverEventType type, zulDeviceListObservable*) override
    {
        events.push_back(int(type));
    }
    std::vector<int> events;
};

// Runs the event loop until `done` holds; false after the safety time-out.
template <class Done>
bool spinUntil(Done done, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

class MidiDeviceEnumeratorTest : public ::testing::Test
{
protected:
    void SetUp() override { sequencer = std::make_shared<MemorySequencer>(); }

    int addController(const std::string& name, unsigned int caps,
                      unsigned int type = SND_SEQ_PORT_TYPE_MIDI_GENERIC)
    {
        const int client = sequencer->addClient(name);
        sequencer->addPort(client, name + " MIDI 1", caps, type);
        return client;
    }

    zul::refptr<MidiDeviceEnumerator> makeEnumerator()
    {
        auto enumerator = zul::make_ref<MidiDeviceEnumerator>(plugger, sequencer);
        enumerator->addObserver(&recorder);
        return enumerator;
    }

    std::shared_ptr<MemorySequencer> sequencer;
    zul::refptr<zulDeviceHotPlugger> plugger = zul::make_ref<zulDeviceHotPlugger>();
    ListRecorder recorder;
};

TEST_F(MidiDeviceEnumeratorTest, ListsReadableAndWritablePortsUnderUniqueNames)
{
    addController("Pad X", kReadable | kWritable);
    addController("Pad X", kReadable | kWritable);
    addController("Keys", kReadable);
    // Readable but not subscribable, and a port that is neither MIDI nor synth.
    addController("Half", SND_SEQ_PORT_CAP_READ | kWritable);
    addController("Timer", kReadable | kWritable, SND_SEQ_PORT_TYPE_APPLICATION);
    addController("Synth", kWritable, SND_SEQ_PORT_TYPE_SYNTH);
    auto enumerator = makeEnumerator();

    const std::vector<std::string> expected = {
        "Midi::In::Keys MIDI 1",  "Midi::In::Pad X MIDI 1",  "Midi::In::Pad X MIDI 1_",
        "Midi::Out::Half MIDI 1", "Midi::Out::Pad X MIDI 1", "Midi::Out::Pad X MIDI 1_",
        "Midi::Out::Synth MIDI 1"};
    EXPECT_EQ(namesOf(enumerator->devices()), expected);
    // The devices' own clients and the enumerator's never show up as ports.
    EXPECT_EQ(sequencer->clientName(enumerator->ownClient()), "MIDI Device Enumerator");
    enumerator->updateDevices();
    EXPECT_EQ(namesOf(enumerator->devices()), expected);

    auto* first = dynamic_cast<midiInDevice*>(enumerator->deviceByName("Midi::In::Pad X MIDI 1"));
    auto* second = dynamic_cast<midiInDevice*>(enumerator->deviceByName("Midi::In::Pad X MIDI 1_"));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(sequencer->clientName(first->ownClient()), "Midi::In::Pad X MIDI 1");
    EXPECT_EQ(enumerator->deviceByName("Pad X MIDI 1"), nullptr);
    EXPECT_NE(dynamic_cast<midiOutDevice*>(enumerator->deviceByName("Midi::Out::Synth MIDI 1")),
              nullptr);
    EXPECT_EQ(enumerator->getDefaultDevice(zulDevice::MidiInput), nullptr);
    EXPECT_EQ(enumerator->type(), zulDeviceEnumerator::Midi);
    EXPECT_EQ(recorder.events, (std::vector<int>{DevicesAboutToChange, DevicesChanged}));
}

TEST_F(MidiDeviceEnumeratorTest, TheDeviceManagerListsInputsThenOutputs)
{
    const int a = sequencer->addClient("A");
    sequencer->addPort(a, "A", kReadable, SND_SEQ_PORT_TYPE_MIDI_GENERIC);
    sequencer->addPort(a, "B", kReadable, SND_SEQ_PORT_TYPE_MIDI_GENERIC);
    sequencer->addPort(a, "C", kWritable, SND_SEQ_PORT_TYPE_MIDI_GENERIC);
    zul::refptr<zulDeviceManager> manager = zul::make_ref<zulDeviceManager>(nullptr);
    auto enumerator = zul::make_ref<MidiDeviceEnumerator>(manager->hotPlugger(), sequencer);
    manager->addEnumerator(enumerator.get());
    ListRecorder managerEvents;
    manager->addObserver(&managerEvents);
    enumerator->refresh();

    EXPECT_EQ(manager->midiDeviceNames(),
              (std::list<std::string>{"Midi::In::A", "Midi::In::B", "Midi::Out::C"}));
    EXPECT_EQ(namesOf(manager->devicesOfType(zulDevice::MidiOutput)),
              (std::vector<std::string>{"Midi::Out::C"}));
    EXPECT_NE(manager->midiInDevice("Midi::In::B"), nullptr);
    EXPECT_EQ(manager->midiInDevice("Midi::Out::C"), nullptr);
    EXPECT_EQ(managerEvents.events, (std::vector<int>{DevicesAboutToChange, DevicesChanged}));
    manager->removeObserver(&managerEvents);
}

TEST_F(MidiDeviceEnumeratorTest, ABurstOfAdditionsLeadsToOneUpdateAfterTheLast)
{
    auto enumerator = makeEnumerator();
    enumerator->setUpdateDelay(300);
    recorder.events.clear();
    addController("Pad X", kReadable | kWritable);
    QElapsedTimer sinceLast;
    for (int i = 0; i < 3; ++i) {
        plugger->notifyObserversUSBDeviceAdded();
        sinceLast.start();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_TRUE(enumerator->isUpdatePending());
    ASSERT_TRUE(spinUntil([&] { return !recorder.events.empty(); }));
    EXPECT_GE(sinceLast.elapsed(), 290);
    EXPECT_EQ(recorder.events, (std::vector<int>{DevicesAboutToChange, DevicesChanged}));
    EXPECT_EQ(enumerator->devices().size(), 2u);
}

TEST_F(MidiDeviceEnumeratorTest, ARemovalDropsTheListAndPortsStillPresentComeBack)
{
    const int pad = addController("Pad X", kReadable | kWritable);
    addController("Keys", kReadable);
    auto enumerator = makeEnumerator();
    enumerator->setUpdateDelay(100);
    zul::refptr<zulDevice> kept(enumerator->deviceByName("Midi::In::Keys MIDI 1"));
    recorder.events.clear();

    sequencer->removeClient(pad);
    plugger->notifyObserversUSBDeviceRemoved();
    EXPECT_EQ(recorder.events, (std::vector<int>{DevicesAboutToChange, DevicesChanged}));
    EXPECT_TRUE(enumerator->devices().empty());
    // A device someone still holds lives on after it was dropped.
    EXPECT_EQ(kept->name(), "Midi::In::Keys MIDI 1");

    ASSERT_TRUE(spinUntil([&] { return !enumerator->devices().empty(); }));
    EXPECT_EQ(namesOf(enumerator->devices()), (std::vector<std::string>{"Midi::In::Keys MIDI 1"}));
    EXPECT_NE(enumerator->deviceByName("Midi::In::Keys MIDI 1"), kept.get());

    // A removal with an empty list tells nobody.
    enumerator->refresh();
    sequencer->removeClient(sequencer->addClient("unused"));
    recorder.events.clear();
    auto empty = zul::make_ref<MidiDeviceEnumerator>(zul::refptr<zulDeviceHotPlugger>(),
                                                     std::make_shared<MemorySequencer>());
    ListRecorder quiet;
    empty->addObserver(&quiet);
    empty->notifyDeviceChanged(zulDeviceHotPluggerObserver::USBDeviceRemoved, QString());
    EXPECT_TRUE(quiet.events.empty());
}

TEST_F(MidiDeviceEnumeratorTest, IgnoresHotPlugWhileAsked)
{
    addController("Pad X", kReadable);
    auto enumerator = makeEnumerator();
    enumerator->setIgnoreHotPlug(true);
    recorder.events.clear();
    plugger->notifyObserversUSBDeviceRemoved();
    plugger->notifyObserversUSBDeviceAdded();
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_FALSE(enumerator->isUpdatePending());
    EXPECT_EQ(enumerator->devices().size(), 1u);
    EXPECT_TRUE(enumerator->notifyDeviceEjectionRequested(QStringLiteral("/media/MUSIC")));
}

TEST_F(MidiDeviceEnumeratorTest, WithoutASequencerClientItListsNothingButStillNotifies)
{
    qbtest::LogCapture log;
    sequencer->setOpenError(-ENOENT);
    auto enumerator = makeEnumerator();
    enumerator->updateDevices();
    EXPECT_TRUE(log.containsWarning(QStringLiteral("Couldn't open ALSA sequencer client:")));
    EXPECT_TRUE(enumerator->devices().empty());
    EXPECT_EQ(recorder.events, (std::vector<int>{DevicesAboutToChange, DevicesChanged}));
}

// Against the kernel's sequencer: its "Midi Through" port echoes what is sent to it.
TEST(MidiThroughLoopback, AMessageSentToMidiThroughComesBack)
{
    if (!QFile::exists(QStringLiteral("/dev/snd/seq")))
        GTEST_SKIP() << "no kernel sequencer (/dev/snd/seq)";
    auto enumerator = zul::make_ref<MidiDeviceEnumerator>(zul::refptr<zulDeviceHotPlugger>(),
                                                          AlsaSequencer::system());
    auto* in =
        dynamic_cast<midiInDevice*>(enumerator->deviceByName("Midi::In::Midi Through Port-0"));
    auto* out =
        dynamic_cast<midiOutDevice*>(enumerator->deviceByName("Midi::Out::Midi Through Port-0"));
    if (!in || !out)
        GTEST_SKIP() << "the kernel has no Midi Through port";
    Receiver receiver;
    ASSERT_TRUE(in->open(&receiver));
    out->send(zulMidiMessage(0x91, 0x40, 0x33));
    EXPECT_TRUE(receiver.waitForBytes({0x91, 0x40, 0x33}));
    in->close();
}

} // namespace
