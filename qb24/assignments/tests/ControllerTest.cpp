// The assignment controller over the in-process sequencer, with an outside client standing for the
// control surface: its scripts are found in a preset folder, a pressed button toggles a deck
// property through the scripts, the LED follows the property back to the surface byte for byte,
// and the adapter's properties send test messages and log what arrives.
#include "assignments/AssignmentTypes.h"
#include "assignments/midi/Controller.h"
#include "assignments/midi/DeviceAdapter.h"
#include "assignments/midi/MidiLog.h"
#include "assignments/midi/QmlMidiDevice.h"
#include "assignments/midi/Thread.h"
#include "devices/MemorySequencer.h"
#include "devices/midiInDevice.h"
#include "devices/midiOutDevice.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/BrellixStateMap.h"

#include "testsupport/TempDir.h"

#include <QThread>

#include <functional>
#include <QtTest/QTest>

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<unsigned char>;
constexpr unsigned int kPortCaps = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ
    | SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
constexpr int kPatienceMs = 20000;

const char* const kDeviceScript = R"(import QtQuick 2.0
import Device 0.1

Device {
    // The surface's self-description, reported to the adapter's "DeviceInfo".
    property string deviceInfo: "Surface, 4 decks"
}
)";

const char* const kAssignmentScript = R"(import QtQuick 2.0
import zulAssignments 1.0
import InputAssignment 0.1
import OutputAssignment 0.1

MidiAssignment {
    objectName: "Surface Assignment"
    // PLAY of deck 1: press 90 0B 7F, release 80 0B 00; its LED is note 0B.
    ValueNoteAssignment {
        channel: 0
        note: 11
        output: ActionOutput {
            target: PropertyTarget { path: "/Didiro/Deck1/Play" }
        }
    }
    ValueOutputAssignment {
        path: "/Didiro/Deck1/Play"
        channel: 0
        midiIndex: 11
    }
}
)";

struct SurfaceFixture
{
    explicit SurfaceFixture(const std::string& name = "Surface") : deviceName(name) { setUp(); }
    std::string deviceName;
    zul::refptr<TranslatorFactory> factory{new BrellixTranslatorFactory};
    zul::refptr<StateMap> map{new BrellixStateMap(factory.get())};
    zul::refptr<StateNode> client;
    std::shared_ptr<MemorySequencer> sequencer = std::make_shared<MemorySequencer>();
    int surface = sequencer->addClient("Surface");
    int port = sequencer->addPort(surface, "Surface MIDI 1", kPortCaps,
                                  SND_SEQ_PORT_TYPE_MIDI_GENERIC);
    zul::refptr<midiInDevice> in{
        new midiInDevice("Midi::In::Surface MIDI 1", surface, port, sequencer)};
    zul::refptr<midiOutDevice> out{
        new midiOutDevice("Midi::Out::Surface MIDI 1", surface, port, sequencer)};
    zul::refptr<zulIdentifiedDevice> device;
    qbtest::TempDir presets;
    Property* play = nullptr;

    void setUp()
    {
        device = zul::refptr<zulIdentifiedDevice>(new zulIdentifiedDevice(deviceName, deviceName));
        zulAssignments::registerAssignmentTypes();
        map->setIdleThread(QThread::currentThreadId());
        client = zul::refptr<StateNode>(new StateNode(nullptr, "Client", map.get(), 0));
        play = map->getProperty("/Didiro/Deck1/Play");
        play->setState(State::makeTwoState(false, false, "Off", "On", true));
        device->inPorts.push_back(zul::refptr<zulIdentifiedMidiInPort>(
            new zulIdentifiedMidiInPort("Surface MIDI 1", in.get())));
        device->outPorts.push_back(zul::refptr<zulIdentifiedMidiOutPort>(
            new zulIdentifiedMidiOutPort(out.get(), "Surface MIDI 1")));
        if (deviceName == "Surface") {
            presets.writeFile("Surface_Device.qml", kDeviceScript);
            presets.writeFile("Surface_Assignments.qml", kAssignmentScript);
        }
    }

    bool isOn(const char* path)
    {
        auto state = map->getProperty(path)->translatorAs<TwoStateTranslator>();
        return state && state->state();
    }

    std::vector<zul::refptr<zulIdentifiedDevice>> listed;
    zul::refptr<zulAssignments::Controller> makeController(const std::string& userFolder = {})
    {
        listed = {device};
        auto devices = [this] { return listed; };
        return zul::refptr<zulAssignments::Controller>(new zulAssignments::Controller(
            devices, nullptr, {presets.path().toStdString()}, userFolder, client.get(),
            "Assignments", map.get()));
    }

    bool playOn() const
    {
        auto state = play->translatorAs<TwoStateTranslator>();
        return state && state->state();
    }

    bool surfaceReceived(const Bytes& bytes) const
    {
        for (const Bytes& message : sequencer->received(surface, port)) {
            if (message == bytes)
                return true;
        }
        return false;
    }

    bool waitForSurface(const Bytes& bytes) const
    {
        return QTest::qWaitFor([&] { return surfaceReceived(bytes); }, kPatienceMs);
    }

    void press(unsigned char note)
    {
        sequencer->clearReceived(surface, port);
        sequencer->sendBytes(surface, port, {0x90, note, 0x7F});
        sequencer->sendBytes(surface, port, {0x80, note, 0x00});
    }
};

QString stringOf(Property* property)
{
    auto text = property->translatorAs<StringTranslator>();
    return text ? text->string() : QString();
}

} // namespace

TEST(AssignmentController, ThePlayButtonTogglesTheDeckAndItsLedFollows)
{
    SurfaceFixture fx;
    auto controller = fx.makeController();
    auto adapter = controller->adapterNamed("Surface");
    ASSERT_TRUE(adapter);
    EXPECT_EQ(adapter->getPath(), controller->getPath() + "/Surface");
    ASSERT_TRUE(adapter->thread());
    EXPECT_EQ(adapter->thread()->objectName(), QStringLiteral("Midi Thread (Surface)"));

    // Loading the scripts sends the LED's present state: off.
    ASSERT_TRUE(fx.waitForSurface({0x90, 0x0B, 0x00}));

    const struct
    {
        bool playAfter;
        Bytes led;
    } presses[] = {{true, {0x90, 0x0B, 0x7F}}, {false, {0x90, 0x0B, 0x00}}, {true, {0x90, 0x0B, 0x7F}}};
    for (const auto& step : presses) {
        fx.press(0x0B);
        ASSERT_TRUE(QTest::qWaitFor([&] { return fx.playOn() == step.playAfter; }, kPatienceMs));
        ASSERT_TRUE(fx.waitForSurface(step.led));
    }
    // Another note reaches no assignment and leaves the deck alone.
    fx.press(0x0C);
    Property* log = fx.map->getProperty(adapter->getPath() + "/MidiLog");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return stringOf(log).contains(QStringLiteral("Note-Off:\t0\t12")); }, kPatienceMs));
    EXPECT_TRUE(fx.playOn());
    EXPECT_TRUE(stringOf(log).contains(QStringLiteral("Note-On:\t0\t11\t127\n")));

    Property* info = fx.map->getProperty(adapter->getPath() + "/DeviceInfo");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return stringOf(info) == QStringLiteral("Surface, 4 decks"); }, kPatienceMs));
    controller->shutdownAll();
}

TEST(AssignmentController, SendMessageSendsItsHexBytesOrNothing)
{
    SurfaceFixture fx;
    auto controller = fx.makeController();
    auto adapter = controller->adapterNamed("Surface");
    ASSERT_TRUE(adapter);
    ASSERT_TRUE(fx.waitForSurface({0x90, 0x0B, 0x00}));
    Property* send = fx.map->getProperty(adapter->getPath() + "/SendMessage");
    const struct
    {
        const char* text;
        Bytes sent; // empty: nothing is sent
    } cases[] = {
        {"zz 3c", {}},
        {"", {}},
        {"90 3c 7f", {0x90, 0x3C, 0x7F}},
        {"0x91 0x3c 0x01 ", {0x91, 0x3C, 0x01}},
        {"1b0 07 40", {0xB0, 0x07, 0x40}},
        {"f0 7e 7f 06 01 f7", {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}},
    };
    // Each case ends with a marker message, so "nothing sent" is seen without waiting for time.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        fx.sequencer->clearReceived(fx.surface, fx.port);
        send->setState(State::makeString(test.text));
        send->setState(State::makeString("8f 7f 00"));
        ASSERT_TRUE(fx.waitForSurface({0x8F, 0x7F, 0x00}));
        const auto received = fx.sequencer->received(fx.surface, fx.port);
        if (test.sent.empty()) {
            EXPECT_EQ(received.size(), 1u);
        } else {
            ASSERT_EQ(received.size(), 2u);
            EXPECT_EQ(received[0], test.sent);
        }
    }
    controller->shutdownAll();
}

TEST(AssignmentController, CustomPropertiesAreCreatedUnderTheDeviceOnly)
{
    SurfaceFixture fx;
    auto controller = fx.makeController();
    auto adapter = controller->adapterNamed("Surface");
    ASSERT_TRUE(adapter);
    const std::string custom = adapter->getPath() + "/Custom/";
    auto first = adapter->createProperty(QStringLiteral("Layer"), 8);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getPath(), custom + "Layer");
    first->setState(State::makeString("B"));
    auto again = adapter->createProperty(QStringLiteral("Layer"), 8);
    EXPECT_EQ(again.get(), first.get());
    EXPECT_EQ(stringOf(again.get()), QString());
    for (const char* refused : {"", ".", "..", "a/b", "../Escape"})
        EXPECT_FALSE(adapter->createProperty(QString::fromUtf8(refused), 8)) << refused;
    EXPECT_FALSE(adapter->createProperty(QStringLiteral("Layer"), 1));
    controller->shutdownAll();
}

TEST(AssignmentController, TheUnitsSurfaceGetsItsBuiltInPreset)
{
    SurfaceFixture fx("RK7300V Kestra Controller");
    fx.map->getProperty("/Didiro/Deck1/Track/KeyLock")
        ->setState(State::makeTwoState(false, false, "Off", "On", true));
    fx.map->getProperty("/Client/Shift")
        ->setState(State::makeTwoState(false, false, "NotPressed", "Pressed", true));
    auto controller = fx.makeController();
    ASSERT_TRUE(controller->adapterNamed("RK7300V Kestra Controller"));
    // The LEDs of the present states, dark.
    ASSERT_TRUE(fx.waitForSurface({0x90, 0x16, 0x00}));
    ASSERT_TRUE(fx.waitForSurface({0x90, 0x1A, 0x00}));

    // Key lock toggles on each press; its LED lights with velocity 2.
    fx.press(0x16);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fx.isOn("/Didiro/Deck1/Track/KeyLock"); }, kPatienceMs));
    ASSERT_TRUE(fx.waitForSurface({0x90, 0x16, 0x02}));
    // Shift is held while the button is down.
    fx.sequencer->sendBytes(fx.surface, fx.port, {0x90, 0x1A, 0x7F});
    ASSERT_TRUE(QTest::qWaitFor([&] { return fx.isOn("/Client/Shift"); }, kPatienceMs));
    ASSERT_TRUE(fx.waitForSurface({0x90, 0x1A, 0x02}));
    fx.sequencer->sendBytes(fx.surface, fx.port, {0x80, 0x1A, 0x00});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fx.isOn("/Client/Shift"); }, kPatienceMs));
    EXPECT_TRUE(fx.isOn("/Didiro/Deck1/Track/KeyLock"));
    controller->shutdownAll();
}

TEST(AssignmentController, ScriptSendsBecomeTheirBytesOnEveryOutput)
{
    SurfaceFixture fx;
    zulAssignments::Midi::QmlMidiDevice midi(fx.device, true);
    using Call = std::function<void(zulAssignments::Midi::QmlMidiDevice&)>;
    const struct
    {
        const char* name;
        Call call;
        Bytes sent; // empty: nothing
    } cases[] = {
        {"control change", [](auto& m) { m.sendControlChange(2, 7, 0x140); }, {0xB2, 0x07, 0x40}},
        {"note on", [](auto& m) { m.sendNoteOn(0, 60, 127); }, {0x90, 0x3C, 0x7F}},
        {"note off", [](auto& m) { m.sendNoteOff(15, 60); }, {0x8F, 0x3C, 0x00}},
        {"pitch", [](auto& m) { m.sendPitch(0, 1.0f); }, {0xE0, 0x7F, 0x7F}},
        {"pitch centre", [](auto& m) { m.sendPitch(1, 0.5f); }, {0xE1, 0x00, 0x40}},
        {"aftertouch", [](auto& m) { m.sendAftertouch(0, 0x83, 0x85); }, {0xA0, 0x03, 0x05}},
        {"program", [](auto& m) { m.sendProgram(3, 0x85); }, {0xC3, 0x05}},
        {"sysex framed", [](auto& m) { m.sendSysEx(QStringLiteral(" 7E 7F 06 01 ")); },
         {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}},
        {"sysex as it is", [](auto& m) { m.sendSysEx(QStringLiteral("F0 7E 7F 06 01 F7")); },
         {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}},
        {"sysex alone F0", [](auto& m) { m.sendSysEx(QStringLiteral("F0")); }, {}},
        {"byte arrays", [](auto& m) { m.sendByteArrays({QByteArray("\x90\x01\x02", 3)}); },
         {0x90, 0x01, 0x02}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        fx.sequencer->clearReceived(fx.surface, fx.port);
        test.call(midi);
        midi.sendNoteOff(0, 0x7F); // the marker
        ASSERT_TRUE(fx.waitForSurface({0x80, 0x7F, 0x00}));
        const auto received = fx.sequencer->received(fx.surface, fx.port);
        ASSERT_EQ(received.size(), test.sent.empty() ? 1u : 2u);
        if (!test.sent.empty())
            EXPECT_EQ(received[0], test.sent);
    }
    // Disabled: nothing is sent.
    midi.setEnabled(false);
    fx.sequencer->clearReceived(fx.surface, fx.port);
    midi.sendNoteOn(0, 1, 1);
    midi.setEnabled(true);
    midi.sendNoteOff(0, 0x7F);
    ASSERT_TRUE(fx.waitForSurface({0x80, 0x7F, 0x00}));
    EXPECT_EQ(fx.sequencer->received(fx.surface, fx.port).size(), 1u);
}

TEST(AssignmentController, LoadAndResetReachOnlyTheScriptFolders)
{
    SurfaceFixture fx;
    auto controller = fx.makeController();
    auto adapter = controller->adapterNamed("Surface");
    ASSERT_TRUE(adapter);
    ASSERT_TRUE(fx.waitForSurface({0x90, 0x0B, 0x00}));
    // A pair elsewhere whose assignment would light note 0C: loading it from outside the preset
    // and user folders is refused, the preset pair is loaded instead.
    qbtest::TempDir elsewhere;
    QByteArray other(kAssignmentScript);
    other.replace("midiIndex: 11", "midiIndex: 12");
    ASSERT_TRUE(elsewhere.writeFile("Other_Device.qml", kDeviceScript));
    ASSERT_TRUE(elsewhere.writeFile("Other_Assignments.qml", other));
    ASSERT_TRUE(fx.presets.writeFile("Copy_Device.qml", kDeviceScript));
    ASSERT_TRUE(fx.presets.writeFile("Copy_Assignments.qml", other));
    Property* load = fx.map->getProperty(adapter->getPath() + "/Load");

    fx.sequencer->clearReceived(fx.surface, fx.port);
    load->setState(State::makeString(elsewhere.filePath("Other_Device.qml")));
    ASSERT_TRUE(fx.waitForSurface({0x90, 0x0B, 0x00}));
    EXPECT_FALSE(fx.surfaceReceived({0x90, 0x0C, 0x00}));

    fx.sequencer->clearReceived(fx.surface, fx.port);
    load->setState(State::makeString(fx.presets.filePath("Copy_Device.qml")));
    ASSERT_TRUE(fx.waitForSurface({0x90, 0x0C, 0x00}));

    // Reset goes back to the preset pair of the device and reads off again.
    Property* reset = fx.map->getProperty(adapter->getPath() + "/Reset");
    fx.sequencer->clearReceived(fx.surface, fx.port);
    ASSERT_EQ(reset->getType(), 3); // an action trigger
    reset->translatorAs<TwoStateTranslator>()->setState(true);
    ASSERT_TRUE(fx.waitForSurface({0x90, 0x0B, 0x00}));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !reset->translatorAs<TwoStateTranslator>()->state(); }, kPatienceMs));
    controller->shutdownAll();
}

TEST(AssignmentController, UnpluggedDevicesSaveTheirScriptsAndLeave)
{
    SurfaceFixture fx;
    qbtest::TempDir user;
    auto controller = fx.makeController(user.path().toStdString());
    auto adapter = controller->adapterNamed("Surface");
    ASSERT_TRUE(adapter);
    ASSERT_TRUE(fx.waitForSurface({0x90, 0x0B, 0x00}));
    Property* devices = fx.map->getProperty(controller->getPath() + "/MidiDevices");
    Property* updating = fx.map->getProperty(controller->getPath() + "/MidiListIsUpdating");
    EXPECT_EQ(devices->translatorAs<StringListTranslator>()->entries(), QStringList{"Surface"});

    // Another object with the same name keeps the adapter and its thread.
    zul::refptr<zulIdentifiedDevice> same(new zulIdentifiedDevice("Surface", "Surface"));
    same->inPorts = fx.device->inPorts;
    same->outPorts = fx.device->outPorts;
    fx.listed = {same};
    controller->deviceListChanged(DevicesAboutToChange, nullptr);
    EXPECT_TRUE(updating->translatorAs<TwoStateTranslator>()->state());
    controller->deviceListChanged(DevicesChanged, nullptr);
    EXPECT_FALSE(updating->translatorAs<TwoStateTranslator>()->state());
    EXPECT_EQ(controller->adapterNamed("Surface").get(), adapter.get());

    // Gone: the scripts are saved to the user folder and the node leaves the tree.
    fx.listed.clear();
    controller->deviceListChanged(DevicesChanged, nullptr);
    EXPECT_FALSE(controller->adapterNamed("Surface"));
    EXPECT_EQ(adapter->thread(), nullptr);
    EXPECT_TRUE(devices->translatorAs<StringListTranslator>()->entries().isEmpty());
    EXPECT_FALSE(controller->childListContains("Surface"));
    EXPECT_TRUE(user.readFile("Surface_Assignments.qml").contains("midiIndex: 11"));
    EXPECT_TRUE(user.readFile("Surface_Device.qml").contains("Device {"));
}
