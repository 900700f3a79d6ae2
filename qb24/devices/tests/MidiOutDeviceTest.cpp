// MIDI output ports over the in-process sequencer: the connection made at creation, messages
// reaching the controller's port as single events, the encoder growing for long System Exclusive
// messages, refused byte runs, serialised sends from several threads, and the devices whose
// connection failed.
#include "devices/MemorySequencer.h"
#include "devices/midiOutDevice.h"
#include "devices/zulMidiMessage.h"
#include "testsupport/LogCapture.h"

#include "MidiTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace miditest;

class MidiOutDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sequencer = std::make_shared<MemorySequencer>();
        controller = sequencer->addClient("Controller");
        port = sequencer->addPort(controller, "Controller MIDI 1", kReadable | kWritable,
                                  SND_SEQ_PORT_TYPE_MIDI_GENERIC);
    }

    zul::refptr<midiOutDevice> makeDevice()
    {
        return zul::refptr<midiOutDevice>(
            new midiOutDevice("Midi::Out::Controller MIDI 1", controller, port, sequencer));
    }

    std::vector<Bytes> received() const { return sequencer->received(controller, port); }

    std::shared_ptr<MemorySequencer> sequencer;
    int controller = -1;
    int port = -1;
};

TEST_F(MidiOutDeviceTest, ConnectsAtCreationAndSendsEachMessageAsOneEvent)
{
    auto device = makeDevice();
    EXPECT_EQ(device->type(), zulDevice::MidiOutput);
    EXPECT_EQ(device->internalName(), "Midi::Out::Controller MIDI 1");
    ASSERT_TRUE(device->isOpen());
    EXPECT_EQ(sequencer->clientName(device->ownClient()), device->name());
    EXPECT_EQ(sequencer->subscribers(device->ownClient(), device->ownPort()),
              (std::vector<std::pair<int, int>>{{controller, port}}));
    // open and close change nothing.
    EXPECT_TRUE(device->open(nullptr));
    EXPECT_FALSE(device->close());
    EXPECT_TRUE(device->isOpen());

    device->send(zulMidiMessage(0x90, 0x3C, 0x7F));
    device->send(sysExFromHexString("7E 7F 06 01"));
    EXPECT_EQ(received(),
              (std::vector<Bytes>{{0x90, 0x3C, 0x7F}, {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}}));

    const int ownClient = device->ownClient();
    device.reset();
    EXPECT_FALSE(sequencer->hasClient(ownClient));
}

TEST_F(MidiOutDeviceTest, LongSysExGrowsTheEncoderOnce)
{
    auto device = makeDevice();
    EXPECT_EQ(device->encoderSize(), 256u);
    auto sysEx = [](std::size_t length) {
        Bytes bytes(length, 0x11);
        bytes.front() = 0xF0;
        bytes.back() = 0xF7;
        zulMidiMessage message;
        message.bytes = bytes;
        return message;
    };
    device->send(sysEx(300));
    EXPECT_EQ(device->encoderSize(), 300u);
    device->send(sysEx(280));
    EXPECT_EQ(device->encoderSize(), 300u);
    const std::vector<Bytes> got = received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], sysEx(300).bytes);
    EXPECT_EQ(got[1], sysEx(280).bytes);
}

TEST_F(MidiOutDeviceTest, ByteRunsThatAreNotOneMessageAreRefused)
{
    auto device = makeDevice();
    qbtest::LogCapture log;
    zulMidiMessage twoMessages;
    twoMessages.bytes = {0x90, 0x3C, 0x7F, 0x80, 0x3C, 0x00};
    device->send(twoMessages);
    EXPECT_TRUE(log.countAll(QtWarningMsg, {QStringLiteral("Couldn't parse outgoing MIDI message:"),
                                            QStringLiteral("0x90 0x3c 0x7f 0x80 0x3c 0x00"),
                                            QStringLiteral("3")}) == 1);
    zulMidiMessage incomplete;
    incomplete.bytes = {0x90, 0x3C};
    device->send(incomplete);
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("Couldn't parse outgoing MIDI message:")), 2);
    EXPECT_TRUE(received().empty());
}

TEST_F(MidiOutDeviceTest, SendsFromSeveralThreadsArriveWhole)
{
    auto device = makeDevice();
    constexpr int kThreads = 4;
    constexpr int kMessages = 200;
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([&device, t] {
            for (int i = 0; i < kMessages; ++i) {
                // Alternating lengths make an unserialised encoder split or mix messages.
                if (i % 2)
                    device->send(zulMidiMessage(0xB0 | t, i & 0x7F, t));
                else
                    device->send(sysExFromHexString("7E 7F 06 01 0" + std::to_string(t)));
            }
        });
    }
    for (std::thread& sender : senders)
        sender.join();
    const std::vector<Bytes> got = received();
    ASSERT_EQ(got.size(), std::size_t(kThreads * kMessages));
    for (const Bytes& bytes : got) {
        const bool channelMessage = bytes.size() == 3 && (bytes[0] & 0xF0) == 0xB0;
        const bool identity = bytes.size() == 7 && bytes[0] == 0xF0 && bytes[6] == 0xF7;
        EXPECT_TRUE(channelMessage || identity);
    }
}

TEST_F(MidiOutDeviceTest, ADeviceWhosePortCannotBeConnectedSendsNothing)
{
    qbtest::LogCapture log;
    {
        // The remote port is readable only: no connection can be made to it.
        const int readOnly =
            sequencer->addPort(controller, "Out only", kReadable, SND_SEQ_PORT_TYPE_MIDI_GENERIC);
        zul::refptr<midiOutDevice> device(
            new midiOutDevice("Midi::Out::Out only", controller, readOnly, sequencer));
        EXPECT_FALSE(device->isOpen());
        EXPECT_TRUE(log.containsWarning(QStringLiteral("Couldn't allocate space for port")));
        device->send(zulMidiMessage(0x90, 0x3C, 0x7F));
    }
    EXPECT_TRUE(log.containsWarning(QStringLiteral("The port isn't' opened for")));
    sequencer->setOpenError(-ENOENT);
    zul::refptr<midiOutDevice> unopened(
        new midiOutDevice("Midi::Out::Controller MIDI 1", controller, port, sequencer));
    EXPECT_EQ(unopened->ownClient(), 255);
    EXPECT_TRUE(log.containsWarning(QStringLiteral("Couldn't open ALSA sequencer for")));
    unopened->send(zulMidiMessage(0x90, 0x3C, 0x7F));
    EXPECT_TRUE(received().empty());
}

} // namespace
