// The host's audio entry called directly, as the stream calls it: clearing before a client is
// attached, splitting device buffers above 1024 frames, the block time of each piece, the sample
// rate hand-over and the load window. The host runs its real start-up; its stream is stopped so
// that the test thread is the only caller.
#include "devices/RTAudioCombinedDevice.h"
#include "devices/zulCombinedDevice.h"
#include "devices/zulHost.h"

#include "devices/MemorySequencer.h"
#include "devices/MidiDeviceEnumerator.h"

#include "HostTestSupport.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kInputs = 2;
constexpr int kOutputs = 4;

// Channel buffers of one device buffer, as a stream hands them over.
struct DeviceBuffer
{
    explicit DeviceBuffer(unsigned int frames)
        : input(kInputs, std::vector<float>(frames, 0.25f)),
          output(kOutputs, std::vector<float>(frames, 9.0f))
    {
        for (auto& c : input)
            inputPointers.push_back(c.data());
        for (auto& c : output)
            outputPointers.push_back(c.data());
    }
    std::vector<std::vector<float>> input;
    std::vector<std::vector<float>> output;
    std::vector<float*> inputPointers;
    std::vector<float*> outputPointers;
};

class HostProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host = zul::make_ref<zulHost>(zulHost::Settings{{"UserDataDir", dir.path().toStdString()}},
                                      map.get());
        host->init(QStringLiteral("1.0.0"));
        ASSERT_NE(host->audioDevice(), nullptr);
        deviceCount = host->deviceManager()->devicesOfType(zulDevice::AudioOutput).size();
        nullOutputAtStart =
            dynamic_cast<RTAudioCombinedDevice*>(host->audioDevice())->isUsingNullOutput();
        host->audioDevice()->stop();
        client.blockTimeSource = [this] { return host->blockTime(); };
    }
    void TearDown() override
    {
        if (host)
            host->setClient(nullptr);
        host.reset();
    }

    void process(DeviceBuffer& buffer, unsigned int frames)
    {
        host->processAudio(nullptr, kInputs, buffer.inputPointers.data(), kOutputs,
                           buffer.outputPointers.data(), frames);
    }

    qbtest::TempDir dir;
    zul::refptr<StateMap> map = hosttest::makeStateMap();
    zul::refptr<zulHost> host;
    hosttest::RecordingClient client;
    std::size_t deviceCount = 0;
    bool nullOutputAtStart = false;
};

// On a machine without any audio device (no sound card, no sound server) the lists stay empty
// and the null output keeps the audio callback going.
TEST_F(HostProcess, WithoutAudioDevicesListsNothingAndRunsTheNullOutput)
{
    if (deviceCount != 0)
        GTEST_SKIP() << "this machine has audio devices";
    for (const char* path :
         {"/Host/AudioDevices", "/Host/AudioDeviceBufferSizes", "/Host/AudioDeviceSampleRates"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(hosttest::listOf(map.get(), path)->entries().isEmpty());
    }
    EXPECT_EQ(host->deviceManager()->defaultOutputDevice(), nullptr);
    EXPECT_EQ(host->deviceManager()->defaultInputDevice(), nullptr);
    EXPECT_TRUE(nullOutputAtStart);
}

TEST_F(HostProcess, ClearsTheOutputsAndStopsThereWithoutClient)
{
    DeviceBuffer buffer(300);
    process(buffer, 300);
    for (const auto& channel : buffer.output)
        for (float sample : channel)
            ASSERT_EQ(sample, 0.0f);
    EXPECT_TRUE(client.calls().empty());
    EXPECT_EQ(host->blockTime(), 0);
}

struct SplitCase
{
    unsigned int frames;
    std::vector<unsigned int> pieces;
};

class HostSplit : public HostProcess, public ::testing::WithParamInterface<SplitCase>
{
};

TEST_P(HostSplit, HandsTheClientPiecesOfAtMost1024Frames)
{
    const SplitCase& c = GetParam();
    host->setClient(&client);
    DeviceBuffer buffer(c.frames);
    process(buffer, c.frames);

    const unsigned int rate = host->audioDevice()->sampleRate();
    ASSERT_EQ(host->clientSampleRate(), rate);
    const std::vector<hosttest::ProcessCall> calls = client.calls();
    ASSERT_EQ(calls.size(), c.pieces.size());
    unsigned int offset = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].frames, c.pieces[i]);
        ASSERT_EQ(calls[i].inputCount, kInputs);
        ASSERT_EQ(calls[i].outputCount, kOutputs);
        for (int ch = 0; ch < kInputs; ++ch)
            EXPECT_EQ(calls[i].inputs[ch], buffer.inputPointers[ch] + offset);
        for (int ch = 0; ch < kOutputs; ++ch)
            EXPECT_EQ(calls[i].outputs[ch], buffer.outputPointers[ch] + offset);
        if (i > 0) {
            const int64_t step = int64_t(double(c.pieces[i - 1]) * 1e9 / double(rate));
            EXPECT_EQ(calls[i].blockTime - calls[i - 1].blockTime, step);
        }
        offset += calls[i].frames;
    }
    EXPECT_EQ(offset, c.frames);
    // The pieces together covered the whole buffer.
    for (const auto& channel : buffer.output)
        for (float sample : channel)
            ASSERT_EQ(sample, client.outputValue);
}

INSTANTIATE_TEST_SUITE_P(Frames, HostSplit,
                         ::testing::Values(SplitCase{256, {256}}, SplitCase{1024, {1024}},
                                           SplitCase{1025, {1024, 1}},
                                           SplitCase{4096, {1024, 1024, 1024, 1024}},
                                           SplitCase{2500, {1024, 1024, 452}}),
                         [](const ::testing::TestParamInfo<SplitCase>& info) {
                             return std::to_string(info.param.frames);
                         });

TEST_F(HostProcess, SplitsBuffersWithMoreChannelsThanPrepared)
{
    host->setClient(&client);
    std::vector<std::vector<float>> output(10, std::vector<float>(2048, 1.0f));
    std::vector<float*> pointers;
    for (auto& c : output)
        pointers.push_back(c.data());
    host->processAudio(nullptr, 0, nullptr, int(pointers.size()), pointers.data(), 2048);
    const auto calls = client.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].inputCount, 0);
    EXPECT_TRUE(calls[1].inputs.empty());
    EXPECT_EQ(calls[1].outputs[9], pointers[9] + 1024);
}

TEST_F(HostProcess, AsksARefusingClientAgainOnEveryBuffer)
{
    client.acceptSampleRate = false;
    host->setClient(&client);
    DeviceBuffer buffer(64);
    for (int i = 0; i < 3; ++i)
        process(buffer, 64);
    EXPECT_EQ(client.rateRequests().size(), 3u);
    EXPECT_EQ(host->clientSampleRate(), 0u);
    // Without a known rate the pieces of a split buffer keep the buffer's time.
    DeviceBuffer large(2048);
    client.clear();
    process(large, 2048);
    ASSERT_EQ(client.calls().size(), 2u);
    EXPECT_EQ(client.calls()[0].blockTime, client.calls()[1].blockTime);

    client.acceptSampleRate = true;
    client.clear();
    process(buffer, 64);
    process(buffer, 64);
    EXPECT_EQ(client.rateRequests().size(), 1u);
    EXPECT_EQ(host->clientSampleRate(), host->audioDevice()->sampleRate());
}

// The load figure is published once per window of about one second of buffers at the stream's
// rate: `window` measured buffers, then the one that closes the window.
TEST_F(HostProcess, PublishesTheLoadOncePerWindowAndRestartsItForANewBufferSize)
{
    host->setClient(&client);
    const unsigned int rate = host->audioDevice()->sampleRate();
    DeviceBuffer buffer(512);
    const int window = int(rate / 512);
    for (int i = 0; i < window; ++i)
        process(buffer, 512);
    EXPECT_EQ(host->threadLoad(), 0.0f);
    process(buffer, 512);
    const float first = host->threadLoad();
    EXPECT_GT(first, 0.0f);

    // Half the window at 512 frames, then a new size: the window starts over.
    for (int i = 0; i < window / 2; ++i)
        process(buffer, 512);
    const int window256 = int(rate / 256);
    for (int i = 0; i < window256; ++i)
        process(buffer, 256);
    EXPECT_EQ(host->threadLoad(), first);
    process(buffer, 256);
    EXPECT_NE(host->threadLoad(), first);
}

TEST_F(HostProcess, PassesMidiOnlyToAnAttachedClient)
{
    host->midiReceived(nullptr, 1, nullptr);
    EXPECT_EQ(client.midiMessages.load(), 0);
    host->setClient(&client);
    host->midiReceived(nullptr, 1, nullptr);
    EXPECT_EQ(client.midiMessages.load(), 1);
}

// The MIDI inputs follow the MIDI enumerator: every DevicesChanged opens the inputs with the host
// as receiver and lists those that it holds (those opened before included); one that another
// receiver holds is left out; shutdown closes them.
TEST(HostMidiInputs, OpenOnEveryDeviceListChange)
{
    auto sequencer = std::make_shared<MemorySequencer>();
    for (const char* name : {"A", "Busy", "B"}) {
        const int client = sequencer->addClient(name);
        sequencer->addPort(
            client, name,
            SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ |
                (name[0] == 'A' ? SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE : 0u),
            SND_SEQ_PORT_TYPE_MIDI_GENERIC);
    }
    qbtest::TempDir dir;
    zul::refptr<StateMap> map = hosttest::makeStateMap();
    zul::refptr<zulHost> host = zul::make_ref<zulHost>(
        zulHost::Settings{{"UserDataDir", dir.path().toStdString()}}, map.get());
    host->setMidiSequencer(sequencer);
    host->init(QStringLiteral("1.0.0"));
    const auto inputs = hosttest::listOf(map.get(), "/Host/MidiInDevices");
    EXPECT_EQ(inputs->entries(), QStringList({"Midi::In::A", "Midi::In::B", "Midi::In::Busy"}));

    // Another receiver (the controller assignments) takes one input over.
    struct OtherReceiver : zulDeviceCallback
    {
        void processAudio(zulDevice*, int, float* const*, int, float* const*, unsigned int) override
        {}
        void midiReceived(zulDevice*, int, const zulMidiMessage*) override {}
    } other;
    zulDeviceEnumerator* midi = host->deviceManager()->enumeratorOfType(zulDeviceEnumerator::Midi);
    ASSERT_NE(midi, nullptr);
    auto* busy = dynamic_cast<zulMidiInDevice*>(midi->deviceByName("Midi::In::Busy"));
    auto* a = dynamic_cast<zulMidiInDevice*>(midi->deviceByName("Midi::In::A"));
    ASSERT_TRUE(busy && a);
    busy->close();
    ASSERT_TRUE(busy->open(&other));
    a->close();

    dynamic_cast<MidiDeviceEnumerator*>(midi)->updateDevices();
    EXPECT_EQ(inputs->entries(), QStringList({"Midi::In::A", "Midi::In::B"}));
    EXPECT_EQ(inputs->index(), 0);
    EXPECT_EQ(a->callback(), static_cast<zulDeviceCallback*>(host.get()));
    EXPECT_EQ(busy->callback(), static_cast<zulDeviceCallback*>(&other));

    const zul::refptr<zulDevice> keptA(a);
    const zul::refptr<zulDevice> keptBusy(busy);
    host.reset();
    EXPECT_EQ(a->callback(), nullptr);
    busy->close();
}

} // namespace
