// MIDI identification through the in-process sequencer: controllers that answer identity requests
// (at once, late or never), ports paired by name when no MIDI device is known, the later matching
// pattern naming the device, devices kept between runs, and the borrowed input ports given back
// (their other messages reaching their own callbacks meanwhile).
#include "devices/LinuxMidiDeviceIdentifier.h"
#include "devices/MemorySequencer.h"
#include "devices/MidiDeviceEnumerator.h"
#include "devices/zulDeviceIdentifier.h"
#include "devices/zulDeviceManager.h"
#include "devices/zulMidiInDevice.h"
#include "testsupport/TempDir.h"

#include "MidiTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace miditest;

const Bytes kReply = {0xF0, 0x7E, 0x00, 0x06, 0x02, 0x12, 0xF7};
const char* const kReplyText = "0xf0 0x7e 0x00 0x06 0x02 0x12 0xf7 ";

QByteArray knownDevices(const std::vector<std::pair<const char*, const char*>>& devices)
{
    QByteArray xml = "<Devices><IdRequest message=\"7E 7F 06 01\"/>";
    for (const auto& [name, pattern] : devices)
        xml += QByteArray("<Device realName=\"") + name +
               "\"><class name=\"midi\"><property name=\"DeviceInquiryResponse\" value=\"" +
               pattern + "\"/></class><info><property name=\"Source\" value=\"" + name +
               "\"/></info></Device>";
    return xml + "</Devices>";
}

class MidiIdentification : public ::testing::Test
{
protected:
    // A controller client with one port per name (readable and writable).
    int addController(const std::string& name, std::vector<std::string> ports = {})
    {
        if (ports.empty())
            ports.push_back(name);
        const int client = sequencer->addClient(name);
        for (const std::string& port : ports)
            sequencer->addPort(client, port, kReadable | kWritable, SND_SEQ_PORT_TYPE_MIDI_GENERIC);
        return client;
    }

    void start(const QByteArray& xml)
    {
        ASSERT_TRUE(dir.writeFile("KnownDevices.xml", xml));
        enumerator = zul::make_ref<MidiDeviceEnumerator>(manager->hotPlugger(), sequencer);
        manager->addEnumerator(enumerator.get());
        identifier = std::make_unique<zulDeviceIdentifier>(
            manager.get(), dir.filePath("KnownDevices.xml").toStdString());
        midi = dynamic_cast<LinuxMidiDeviceIdentifier*>(identifier->midiIdentifier());
        ASSERT_NE(midi, nullptr);
        midi->setTimings(0, 400);
    }

    zulMidiInDevice* input(const std::string& name) { return manager->midiInDevice(name); }

    qbtest::TempDir dir;
    std::shared_ptr<MemorySequencer> sequencer = std::make_shared<MemorySequencer>();
    zul::refptr<zulDeviceManager> manager = zul::make_ref<zulDeviceManager>(nullptr);
    zul::refptr<MidiDeviceEnumerator> enumerator;
    std::unique_ptr<zulDeviceIdentifier> identifier;
    LinuxMidiDeviceIdentifier* midi = nullptr;
};

std::vector<std::string> portNames(const zulIdentifiedDevice& device, bool inputs)
{
    std::vector<std::string> names;
    if (inputs)
        for (const auto& port : device.inPorts)
            names.push_back(port->name);
    else
        for (const auto& port : device.outPorts)
            names.push_back(port->name);
    return names;
}

TEST_F(MidiIdentification, WithoutKnownMidiDevicesPortsArePairedByName)
{
    addController("Pad X");
    addController("Pad", {"Pad"});
    addController("Any", {""});
    start("<Devices/>");
    const auto devices = identifier->identify();
    // "Midi::Out::" (an empty port name) pairs with every input, "Midi::Out::Pad" with both
    // inputs that begin with "Pad".
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0]->displayName, "");
    EXPECT_EQ(devices[1]->displayName, "Pad");
    EXPECT_EQ(devices[2]->displayName, "Pad X");
    EXPECT_EQ(devices[2]->systemName, "Pad X");
    EXPECT_EQ(portNames(*devices[2], true), (std::vector<std::string>{"Midi::In::Pad X"}));
    EXPECT_EQ(portNames(*devices[2], false),
              (std::vector<std::string>{"Midi::Out::", "Midi::Out::Pad", "Midi::Out::Pad X"}));
    EXPECT_EQ(devices[2]->inPorts[0]->device.lock().get(), input("Midi::In::Pad X"));
    EXPECT_TRUE(devices[2]->attributes.empty());
}

TEST_F(MidiIdentification, AnAnsweringControllerIsNamedByTheLastMatchingPattern)
{
    const int pad = addController("Pad X");
    sequencer->setIdentityResponder(pad, 0, kReply);
    addController("Silent");
    start(knownDevices({{"Pad Generic", "7E ?? 06 02"},
                        {"Pad X Pro", "7E 00 06 02 12"},
                        {"Other", "7E 00 06 03"},
                        {"Too Long", "7E 00 06 02 12 00"}}));
    const auto devices = identifier->identify();
    ASSERT_EQ(devices.size(), 1u);
    const zulIdentifiedDevice& device = *devices[0];
    EXPECT_EQ(device.displayName, "Pad X Pro");
    EXPECT_EQ(device.systemName, "Pad X");
    EXPECT_EQ(device.attributes.at("InquiryResponse"), kReplyText);
    EXPECT_EQ(device.attributes.at("Source"), "Pad X Pro");
    EXPECT_EQ(device.classProperties.at(1).at("InquiryResponse"), kReplyText);
    EXPECT_EQ(device.classProperties.at(1).at("DeviceInquiryResponse"), "7E 00 06 02 12");
    EXPECT_EQ(portNames(device, true), (std::vector<std::string>{"Midi::In::Pad X"}));
    EXPECT_EQ(portNames(device, false), (std::vector<std::string>{"Midi::Out::Pad X"}));
    // The request reached the controller as the file wrote it.
    EXPECT_EQ(sequencer->received(pad, 0),
              (std::vector<Bytes>{{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}}));
    // Neither input had a callback before: both are closed again.
    EXPECT_EQ(input("Midi::In::Pad X")->callback(), nullptr);
    EXPECT_EQ(input("Midi::In::Silent")->callback(), nullptr);
}

TEST_F(MidiIdentification, AReplyThatMatchesNothingKeepsThePortName)
{
    const int pad = addController("Pad X");
    sequencer->setIdentityResponder(pad, 0, {0xF0, 0x7E, 0x00, 0x06, 0x02, 0x77, 0xF7});
    start(knownDevices({{"Pad X Pro", "7E 00 06 02 12"}}));
    const auto devices = identifier->identify();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0]->displayName, "Pad X");
    EXPECT_EQ(devices[0]->attributes.size(), 1u);
    EXPECT_EQ(devices[0]->attributes.count("InquiryResponse"), 1u);
}

TEST_F(MidiIdentification, SameNamedControllersAreIdentifiedApart)
{
    const int first = addController("Pad X", {"Pad X MIDI 1"});
    const int second = addController("Pad X", {"Pad X MIDI 1"});
    sequencer->setIdentityResponder(first, 0, kReply);
    sequencer->setIdentityResponder(second, 0, kReply);
    start(knownDevices({{"Pad X Pro", "7E ?? 06 02"}}));
    const auto devices = identifier->identify();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(portNames(*devices[0], true), (std::vector<std::string>{"Midi::In::Pad X MIDI 1"}));
    EXPECT_EQ(portNames(*devices[0], false), (std::vector<std::string>{"Midi::Out::Pad X MIDI 1"}));
    EXPECT_EQ(portNames(*devices[1], true), (std::vector<std::string>{"Midi::In::Pad X MIDI 1_"}));
    EXPECT_EQ(portNames(*devices[1], false),
              (std::vector<std::string>{"Midi::Out::Pad X MIDI 1_"}));
}

TEST_F(MidiIdentification, RepliesWithinTheWaitCountLaterOnesDoNot)
{
    const int prompt = addController("Prompt");
    const int late = addController("Late");
    sequencer->setIdentityResponder(prompt, 0, kReply, 150);
    sequencer->setIdentityResponder(late, 0, {0xF0, 0x7E, 0x01, 0x06, 0x02, 0x12, 0xF7}, 5000);
    start(knownDevices({{"Pad", "7E ?? 06 02"}}));
    const auto devices = identifier->identify();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0]->systemName, "Prompt");
    EXPECT_EQ(sequencer->identityRequestCount(late), 1);
}

TEST_F(MidiIdentification, IdentifiedDevicesAreKeptWithoutAskingAgainUnlessForced)
{
    const int pad = addController("Pad X");
    sequencer->setIdentityResponder(pad, 0, kReply);
    start(knownDevices({{"Pad X Pro", "7E ?? 06 02"}}));
    const auto first = identifier->identify();
    ASSERT_EQ(first.size(), 1u);
    const auto second = identifier->identify();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].get(), first[0].get());
    EXPECT_EQ(sequencer->identityRequestCount(pad), 1);
    midi->setForceIdentification(true);
    const auto third = identifier->identify();
    ASSERT_EQ(third.size(), 1u);
    EXPECT_NE(third[0].get(), first[0].get());
    EXPECT_EQ(sequencer->identityRequestCount(pad), 2);
}

TEST_F(MidiIdentification, ASecondOutputOfAnIdentifiedDeviceGetsNoAnswerInTheSameRun)
{
    const int pad = addController("Pad X", {"Pad X A", "Pad X B"});
    // Requests to either port are answered from port A.
    sequencer->setIdentityResponder(pad, 0, kReply);
    start(knownDevices({{"Pad X Pro", "7E ?? 06 02"}}));
    const auto devices = identifier->identify();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(portNames(*devices[0], false), (std::vector<std::string>{"Midi::Out::Pad X A"}));
    EXPECT_EQ(sequencer->identityRequestCount(pad), 2);
}

TEST_F(MidiIdentification, BorrowedInputsPassOtherMessagesOnAndAreGivenBack)
{
    const int pad = addController("Pad X");
    const int keys = addController("Keys");
    sequencer->setIdentityResponder(pad, 0, kReply);
    start(knownDevices({{"Pad X Pro", "7E ?? 06 02"}}));
    Receiver host;
    ASSERT_TRUE(input("Midi::In::Keys")->open(&host));
    ASSERT_TRUE(input("Midi::In::Pad X")->open(&host));

    // While "Keys" is asked (and stays silent), it plays a note.
    std::thread player([&] {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (sequencer->received(keys, 0).empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        sequencer->sendBytes(keys, 0, {0x90, 0x40, 0x7F});
    });
    const auto devices = identifier->identify();
    player.join();
    ASSERT_EQ(devices.size(), 1u);
    ASSERT_TRUE(host.waitForBytes({0x90, 0x40, 0x7F}));
    EXPECT_EQ(input("Midi::In::Keys")->callback(), &host);
    EXPECT_EQ(input("Midi::In::Pad X")->callback(), &host);
    // The identity reply itself went to the identification only.
    for (const Bytes& message : host.messages())
        EXPECT_NE(message, kReply);
    input("Midi::In::Keys")->close();
    input("Midi::In::Pad X")->close();
}

TEST(MidiIdentificationWithoutManager, AnswersNothing)
{
    zulDeviceIdentifier identifier(nullptr, std::string());
    EXPECT_TRUE(identifier.identify().empty());
}

} // namespace
