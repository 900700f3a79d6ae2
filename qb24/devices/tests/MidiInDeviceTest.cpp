// MIDI input ports over the in-process sequencer (and the kernel's, where it exists): decoding
// and time-stamping on the input thread, System Exclusive reassembly, opening, closing and
// reopening, and stopping the input thread.
#include "devices/AlsaSequencerClient.h"
#include "devices/MemorySequencer.h"
#include "devices/SystemAlsaSequencer.h"
#include "devices/midiInDevice.h"
#include "devices/zulDeviceCallback.h"
#include "devices/zulMidiMessage.h"
#include "statemap/base/refptr.h"

#include "MidiTestSupport.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QStringList>

#include <alsa/asoundlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

namespace {

using namespace miditest;

const Bytes kSentinel = {0xF8};

// Collects the messages logged in "zul.devicemanager.midi.in", on any thread, while it exists.
class MidiInLog
{
public:
    MidiInLog()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("zul.devicemanager.midi.in.info=true"));
        s_instance = this;
        m_previous = qInstallMessageHandler(&MidiInLog::handle);
    }
    ~MidiInLog()
    {
        qInstallMessageHandler(m_previous);
        s_instance = nullptr;
        QLoggingCategory::setFilterRules(QString());
    }

    bool contains(const QString& text) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const QString& line : m_lines) {
            if (line.contains(text))
                return true;
        }
        return false;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        if (s_instance && context.category &&
            qstrcmp(context.category, "zul.devicemanager.midi.in") == 0) {
            std::lock_guard<std::mutex> lock(s_instance->m_mutex);
            s_instance->m_lines.push_back(message);
        }
    }

    static inline MidiInLog* s_instance = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

class MidiInDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sequencer = std::make_shared<MemorySequencer>();
        remoteClient = sequencer->addClient("Controller");
        ASSERT_GE(remoteClient, 0);
        remotePort = sequencer->addPort(remoteClient, "Controller MIDI 1", kReadable | kWritable,
                                        SND_SEQ_PORT_TYPE_MIDI_GENERIC);
        ASSERT_GE(remotePort, 0);
    }

    zul::refptr<midiInDevice> makeDevice(int port = -1)
    {
        return zul::refptr<midiInDevice>(new midiInDevice(
            "Midi::In::Controller MIDI 1", remoteClient, port < 0 ? remotePort : port, sequencer));
    }

    snd_seq_event_t fromRemote() const
    {
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        event.source.client = static_cast<unsigned char>(remoteClient);
        event.source.port = static_cast<unsigned char>(remotePort);
        snd_seq_ev_set_subs(&event);
        snd_seq_ev_set_direct(&event);
        return event;
    }

    int send(snd_seq_event_t event) { return sequencer->deliver(event); }

    int sendNoteOn(int channel, int key, int velocity)
    {
        snd_seq_event_t event = fromRemote();
        snd_seq_ev_set_noteon(&event, channel, key, velocity);
        return send(event);
    }

    int sendSysEx(Bytes piece)
    {
        snd_seq_event_t event = fromRemote();
        snd_seq_ev_set_sysex(&event, piece.size(), piece.empty() ? nullptr : piece.data());
        return send(event);
    }

    int sendSentinel()
    {
        snd_seq_event_t event = fromRemote();
        event.type = SND_SEQ_EVENT_CLOCK;
        return send(event);
    }

    std::shared_ptr<MemorySequencer> sequencer;
    int remoteClient = -1;
    int remotePort = -1;
};

// ----------------------------------------------------------------------------------------------

TEST_F(MidiInDeviceTest, CreationSetsUpClientAndQueueNamedAfterTheDevice)
{
    auto device = makeDevice();
    EXPECT_EQ(device->name(), "Midi::In::Controller MIDI 1");
    EXPECT_EQ(device->internalName(), device->name());
    EXPECT_EQ(device->type(), zulDevice::MidiInput);
    EXPECT_TRUE(device->canReceive());
    EXPECT_FALSE(device->isOpen());
    EXPECT_EQ(device->callback(), nullptr);
    EXPECT_EQ(device->ownPort(), 255);
    ASSERT_NE(device->ownClient(), 255);
    EXPECT_EQ(sequencer->clientName(device->ownClient()), device->name());

    ASSERT_EQ(sequencer->queueCount(), 1);
    unsigned int tempo = 0;
    int ppq = 0;
    ASSERT_TRUE(sequencer->queueTempo(0, &tempo, &ppq));
    EXPECT_EQ(tempo, 50000u);
    EXPECT_EQ(ppq, 24);
    EXPECT_FALSE(sequencer->isQueueRunning(0));

    const int ownClient = device->ownClient();
    device.reset();
    EXPECT_FALSE(sequencer->hasClient(ownClient));
    EXPECT_EQ(sequencer->queueCount(), 0);
}

TEST_F(MidiInDeviceTest, DecodesEventsWithTimestampsOnTheInputThread)
{
    struct DecodeCase
    {
        const char* name;
        void (*fill)(snd_seq_event_t&);
        Bytes expected;
    };
    const DecodeCase cases[] = {
        {"note on",
         [](snd_seq_event_t& e) { snd_seq_ev_set_noteon(&e, 0, 60, 100); },
         {0x90, 0x3C, 0x64}},
        // Without running status every message keeps its status byte.
        {"second note on",
         [](snd_seq_event_t& e) { snd_seq_ev_set_noteon(&e, 0, 62, 100); },
         {0x90, 0x3E, 0x64}},
        {"note on velocity 0",
         [](snd_seq_event_t& e) { snd_seq_ev_set_noteon(&e, 5, 60, 0); },
         {0x95, 0x3C, 0x00}},
        {"note off",
         [](snd_seq_event_t& e) { snd_seq_ev_set_noteoff(&e, 1, 60, 64); },
         {0x81, 0x3C, 0x40}},
        {"control change",
         [](snd_seq_event_t& e) { snd_seq_ev_set_controller(&e, 2, 7, 127); },
         {0xB2, 0x07, 0x7F}},
        {"second control change",
         [](snd_seq_event_t& e) { snd_seq_ev_set_controller(&e, 2, 8, 0); },
         {0xB2, 0x08, 0x00}},
        {"pitch bend centre",
         [](snd_seq_event_t& e) { snd_seq_ev_set_pitchbend(&e, 3, 0); },
         {0xE3, 0x00, 0x40}},
        {"pitch bend top",
         [](snd_seq_event_t& e) { snd_seq_ev_set_pitchbend(&e, 3, 8191); },
         {0xE3, 0x7F, 0x7F}},
        {"pitch bend bottom",
         [](snd_seq_event_t& e) { snd_seq_ev_set_pitchbend(&e, 15, -8192); },
         {0xEF, 0x00, 0x00}},
        {"poly pressure",
         [](snd_seq_event_t& e) { snd_seq_ev_set_keypress(&e, 0, 60, 30); },
         {0xA0, 0x3C, 0x1E}},
        {"program change",
         [](snd_seq_event_t& e) { snd_seq_ev_set_pgmchange(&e, 4, 10); },
         {0xC4, 0x0A}},
        {"clock", [](snd_seq_event_t& e) { e.type = SND_SEQ_EVENT_CLOCK; }, {0xF8}},
    };

    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const bool cpu0Allowed =
        sched_getaffinity(0, sizeof(allowed), &allowed) == 0 && CPU_ISSET(0, &allowed);

    auto device = makeDevice();
    Receiver receiver;
    ASSERT_TRUE(device->open(&receiver));

    const double before = midiInDevice::currentTimestamp();
    for (const DecodeCase& c : cases) {
        snd_seq_event_t event = fromRemote();
        c.fill(event);
        ASSERT_EQ(send(event), 1) << c.name;
    }
    ASSERT_TRUE(receiver.waitForCount(std::size(cases)));
    const double after = midiInDevice::currentTimestamp();

    const auto deliveries = receiver.deliveries();
    ASSERT_EQ(deliveries.size(), std::size(cases));
    double previous = before;
    for (std::size_t i = 0; i < deliveries.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto& d = deliveries[i];
        EXPECT_EQ(d.message.bytes, cases[i].expected);
        EXPECT_EQ(d.device, device.get());
        EXPECT_EQ(d.count, 1);
        EXPECT_NE(d.thread, std::this_thread::get_id());
        EXPECT_EQ(d.thread, deliveries[0].thread);
        if (cpu0Allowed) {
            EXPECT_TRUE(d.pinned);
        }
        // Stamped on arrival, in steps of 65,536 ns of the raw monotonic clock.
        EXPECT_GE(d.message.timestamp, previous);
        EXPECT_LE(d.message.timestamp, after);
        previous = d.message.timestamp;
        const long long nanoseconds =
            std::llround((d.message.timestamp - std::floor(d.message.timestamp)) * 1e9);
        EXPECT_EQ(nanoseconds % 65536, 0);
    }
}

TEST_F(MidiInDeviceTest, ReassemblesSystemExclusiveAcrossEvents)
{
    struct Piece
    {
        bool sysEx;
        Bytes bytes; // System Exclusive data, or the key of a note on
    };
    auto sysEx = [](Bytes b) { return Piece{true, std::move(b)}; };
    auto note = [](unsigned char key) { return Piece{false, {key}}; };

    // A message of `size` bytes from F0 to F7, cut into pieces of `pieceSize`.
    auto longMessage = [](std::size_t size, unsigned char fill) {
        Bytes bytes(size, fill);
        bytes.front() = 0xF0;
        bytes.back() = 0xF7;
        return bytes;
    };
    auto cut = [&](const Bytes& message, std::size_t pieceSize) {
        std::vector<Piece> pieces;
        for (std::size_t at = 0; at < message.size(); at += pieceSize) {
            const std::size_t end = std::min(message.size(), at + pieceSize);
            pieces.push_back(sysEx(Bytes(message.begin() + at, message.begin() + end)));
        }
        return pieces;
    };
    auto then = [](std::vector<Piece> pieces, std::vector<Piece> more) {
        pieces.insert(pieces.end(), more.begin(), more.end());
        return pieces;
    };

    const Bytes identity = {0xF0, 0x7E, 0x00, 0x06, 0x02, 0x47, 0x22, 0x00, 0x19, 0x00, 0xF7};
    const Bytes largest = longMessage(midiInDevice::maxSysExSize, 0x11);
    const Bytes oversized = longMessage(midiInDevice::maxSysExSize + 1, 0x22);
    const Bytes small = {0xF0, 0x01, 0xF7};

    struct SysExCase
    {
        const char* name;
        std::vector<Piece> pieces;
        std::vector<Bytes> expected;
    };
    const SysExCase cases[] = {
        {"one event", {sysEx(identity)}, {identity}},
        {"split over 2 events", cut(identity, 6), {identity}},
        {"split over 3 events", cut(identity, 4), {identity}},
        {"largest accepted, in 4096-byte pieces", cut(largest, 4096), {largest}},
        {"oversized in pieces, then a small one",
         then(cut(oversized, 4096), {sysEx(small)}),
         {small}},
        {"oversized in one event, then a note",
         {sysEx(oversized), note(0x30)},
         {{0x90, 0x30, 0x40}}},
        // The unfinished message is given up; its later piece arrives as it is.
        {"interrupted by a note",
         {sysEx({0xF0, 0x01, 0x02}), note(0x31), sysEx({0x03, 0xF7})},
         {{0x90, 0x31, 0x40}, {0x03, 0xF7}}},
        {"restarted before its end", {sysEx({0xF0, 0x01, 0x02}), sysEx(small)}, {small}},
        {"empty event", {sysEx({}), sysEx(small)}, {small}},
    };

    auto device = makeDevice();
    Receiver receiver;
    ASSERT_TRUE(device->open(&receiver));
    for (const SysExCase& c : cases) {
        SCOPED_TRACE(c.name);
        receiver.clear();
        for (const Piece& piece : c.pieces) {
            if (piece.sysEx)
                ASSERT_EQ(sendSysEx(piece.bytes), 1);
            else
                ASSERT_EQ(sendNoteOn(0, piece.bytes[0], 0x40), 1);
        }
        // Events are handled in order: once the sentinel is in, everything before it is.
        ASSERT_EQ(sendSentinel(), 1);
        ASSERT_TRUE(receiver.waitForBytes(kSentinel));
        std::vector<Bytes> expected = c.expected;
        expected.push_back(kSentinel);
        const std::vector<Bytes> got = receiver.messages();
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(got[i] == expected[i])
                << "message " << i << " of " << got[i].size() << " bytes";
    }
}

TEST_F(MidiInDeviceTest, NoticesAndUndecodableEventsDeliverNothing)
{
    auto device = makeDevice();
    Receiver receiver;
    ASSERT_TRUE(device->open(&receiver));

    // Another program connecting to and disconnecting from the device's port.
    int error = 0;
    auto other = sequencer->open(SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK, &error);
    ASSERT_TRUE(other);
    const int otherPort =
        sequencer->addPort(other->clientId(), "other", kReadable, SND_SEQ_PORT_TYPE_APPLICATION);
    AlsaSequencerClient::Subscription link;
    link.senderClient = other->clientId();
    link.senderPort = otherPort;
    link.destClient = device->ownClient();
    link.destPort = device->ownPort();

    const QString subscribed = QStringLiteral("Port subscribed: (%1:%2) -> (%3:%4)")
                                   .arg(link.senderClient)
                                   .arg(link.senderPort)
                                   .arg(link.destClient)
                                   .arg(link.destPort);
    const QString unsubscribed = QString(subscribed).replace("subscribed", "unsubscribed");

    struct BadCase
    {
        const char* name;
        std::function<void()> send;
        QString logged;
    };
    const BadCase cases[] = {
        {"subscription notice", [&] { ASSERT_EQ(other->subscribePort(link), 0); }, subscribed},
        {"unsubscription notice", [&] { ASSERT_EQ(other->unsubscribePort(link), 0); },
         unsubscribed},
        {"event without MIDI bytes",
         [&] {
             snd_seq_event_t event = fromRemote();
             event.type = SND_SEQ_EVENT_ECHO;
             ASSERT_EQ(send(event), 1);
         },
         "Event decoding failed"},
        {"event longer than three bytes",
         [&] {
             snd_seq_event_t event = fromRemote();
             event.type = SND_SEQ_EVENT_CONTROL14;
             event.data.control.channel = 0;
             event.data.control.param = 7;
             event.data.control.value = 1000;
             ASSERT_EQ(send(event), 1);
         },
         "Event decoding failed"},
        {"empty System Exclusive", [&] { ASSERT_EQ(sendSysEx({}), 1); }, "Event decoding failed"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        MidiInLog log;
        receiver.clear();
        ASSERT_EQ(sendNoteOn(0, 0x40, 0x10), 1);
        c.send();
        ASSERT_EQ(sendSentinel(), 1);
        ASSERT_TRUE(receiver.waitForBytes(kSentinel));
        const std::vector<Bytes> expected = {{0x90, 0x40, 0x10}, kSentinel};
        EXPECT_EQ(receiver.messages(), expected);
        // The event did reach the device.
        EXPECT_TRUE(log.contains(c.logged)) << c.logged.toStdString();
    }
}

TEST_F(MidiInDeviceTest, OpensClosesAndReopensWithAnotherCallback)
{
    auto device = makeDevice();
    Receiver first;
    Receiver second;

    EXPECT_FALSE(device->open(nullptr));
    EXPECT_FALSE(device->isOpen());
    EXPECT_FALSE(device->close());

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Receiver& receiver = round % 2 == 0 ? first : second;
        Receiver& idle = round % 2 == 0 ? second : first;
        first.clear();
        second.clear();

        ASSERT_TRUE(device->open(&receiver));
        EXPECT_TRUE(device->isOpen());
        EXPECT_EQ(device->callback(), &receiver);
        EXPECT_FALSE(device->open(&idle));
        EXPECT_EQ(device->callback(), &receiver);
        const int port = device->ownPort();
        ASSERT_NE(port, 255);
        EXPECT_TRUE(sequencer->hasPort(device->ownClient(), port));
        const std::vector<std::pair<int, int>> connected = {{device->ownClient(), port}};
        EXPECT_EQ(sequencer->subscribers(remoteClient, remotePort), connected);
        EXPECT_TRUE(sequencer->isQueueRunning(0));

        ASSERT_EQ(sendNoteOn(0, 0x3C + round, 0x7F), 1);
        ASSERT_TRUE(receiver.waitForCount(1));

        EXPECT_TRUE(device->close());
        EXPECT_FALSE(device->isOpen());
        EXPECT_EQ(device->callback(), nullptr);
        EXPECT_EQ(device->ownPort(), 255);
        EXPECT_FALSE(sequencer->hasPort(device->ownClient(), port));
        EXPECT_TRUE(sequencer->subscribers(remoteClient, remotePort).empty());
        EXPECT_FALSE(sequencer->isQueueRunning(0));
        EXPECT_FALSE(device->close());

        // Nothing reaches a closed device.
        EXPECT_EQ(sendNoteOn(0, 0x50, 0x7F), 0);
        const std::vector<Bytes> expected = {{0x90, Bytes::value_type(0x3C + round), 0x7F}};
        EXPECT_EQ(receiver.messages(), expected);
        EXPECT_EQ(idle.count(), 0u);
    }
}

TEST_F(MidiInDeviceTest, OpenFailsOnPortsItCannotListenTo)
{
    struct FailureCase
    {
        const char* name;
        unsigned int capabilities; // of the remote port; 0: no such port
        int openError;             // of the device's own sequencer client
    };
    const FailureCase cases[] = {
        {"not readable", SND_SEQ_PORT_CAP_SUBS_READ | kWritable, 0},
        {"not subscribable for reading", SND_SEQ_PORT_CAP_READ | kWritable, 0},
        {"no such port", 0, 0},
        {"no sequencer client", kReadable, -ENOENT},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int port = c.capabilities ? sequencer->addPort(remoteClient, c.name, c.capabilities,
                                                             SND_SEQ_PORT_TYPE_MIDI_GENERIC)
                                        : 200;
        sequencer->setOpenError(c.openError);
        auto device = makeDevice(port);
        sequencer->setOpenError(0);
        if (c.openError) {
            EXPECT_EQ(device->ownClient(), 255);
        }

        Receiver receiver;
        EXPECT_FALSE(device->open(&receiver));
        EXPECT_FALSE(device->isOpen());
        EXPECT_EQ(device->callback(), nullptr);
        EXPECT_EQ(device->ownPort(), 255);
        if (device->ownClient() != 255) {
            EXPECT_FALSE(sequencer->hasPort(device->ownClient(), 0));
        }
        if (c.capabilities) {
            EXPECT_TRUE(sequencer->subscribers(remoteClient, port).empty());
        }
        EXPECT_FALSE(device->close());
    }
}

TEST_F(MidiInDeviceTest, CloseStopsTheInputThreadCleanly)
{
    auto device = makeDevice();
    Receiver receiver;

    // A silent port: the thread waits in poll and close must wake it.
    ASSERT_TRUE(device->open(&receiver));
    EXPECT_TRUE(device->close());

    // A busy port: close while a sender keeps sending.
    ASSERT_TRUE(device->open(&receiver));
    std::atomic<bool> sending{true};
    std::atomic<int> sentAfterClose{0};
    std::atomic<bool> closed{false};
    std::thread sender([&] {
        int key = 0;
        while (sending) {
            const bool wasClosed = closed.load();
            sendNoteOn(0, key++ & 0x7F, 0x40);
            if (wasClosed && ++sentAfterClose >= 200)
                break;
        }
    });
    struct StopSender
    {
        std::atomic<bool>& sending;
        std::thread& sender;
        ~StopSender()
        {
            sending = false;
            if (sender.joinable())
                sender.join();
        }
    } stopSender{sending, sender};
    ASSERT_TRUE(receiver.waitForCount(50));
    EXPECT_TRUE(device->close());
    const std::size_t deliveredAtClose = receiver.count();
    closed = true;
    sender.join();
    EXPECT_EQ(sentAfterClose.load(), 200);
    EXPECT_EQ(receiver.count(), deliveredAtClose);

    // Destroying an open device closes it first.
    ASSERT_TRUE(device->open(&receiver));
    const int ownClient = device->ownClient();
    device.reset();
    EXPECT_FALSE(sequencer->hasClient(ownClient));
    EXPECT_TRUE(sequencer->subscribers(remoteClient, remotePort).empty());
    EXPECT_EQ(sequencer->queueCount(), 0);
}

// Against the kernel's sequencer; skipped where there is none (no /dev/snd/seq).
TEST(MidiInDeviceSystemTest, ReceivesFromAKernelSequencerPort)
{
    int error = 0;
    auto system = AlsaSequencer::system();
    std::unique_ptr<AlsaSequencerClient> probe =
        system->open(SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK, &error);
    if (!probe)
        GTEST_SKIP() << "no ALSA sequencer: " << snd_strerror(error);
    probe.reset();

    snd_seq_t* sender = nullptr;
    ASSERT_EQ(snd_seq_open(&sender, "default", SND_SEQ_OPEN_OUTPUT, 0), 0);
    snd_seq_set_client_name(sender, "qb24 test sender");
    const int senderPort = snd_seq_create_simple_port(
        sender, "out", kReadable, SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    ASSERT_GE(senderPort, 0);

    {
        zul::refptr<midiInDevice> device(
            new midiInDevice("Midi::In::qb24 test", snd_seq_client_id(sender), senderPort, system));
        Receiver receiver;
        ASSERT_TRUE(device->open(&receiver));

        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        snd_seq_ev_set_source(&event, senderPort);
        snd_seq_ev_set_subs(&event);
        snd_seq_ev_set_direct(&event);
        snd_seq_ev_set_noteon(&event, 2, 64, 90);
        ASSERT_GE(snd_seq_event_output_direct(sender, &event), 0);
        ASSERT_TRUE(receiver.waitForCount(1));
        EXPECT_EQ(receiver.messages().front(), (Bytes{0x92, 0x40, 0x5A}));
        EXPECT_TRUE(device->close());
    }
    snd_seq_close(sender);
}

} // namespace
