// The client's audio entry with its real didiro and mixer: blocks are fed through the host's
// client bridge as the device host feeds them, on device buffers owned by the test. The selected
// output pairs receive the mix, the channels reach their own pairs in the routed mode, and
// selections or devices that leave a pair without outputs write nothing.
#include "app/BrellixClient.h"
#include "didiro/core/BrellixDidiro.h"
#include "app/HostClientBridge.h"
#include "didiro/mixer/CueChannel.h"
#include "didiro/mixer/CueMix.h"
#include "didiro/mixer/Dsp.h"
#include "didiro/mixer/Mixer.h"
#include "didiro/mixer/MixerChannel.h"
#include "didiro/mixer/djfx/FaderCurveProviders.h"
#include "platform/PlatformPaths.h"
#include "statemap/io/ConfigurationText.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/State.h"
#include "testsupport/TempDir.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

constexpr int kFrames = 256;
// Blocks after which every fader's smoothed gain has reached its target.
constexpr int kSettlingBlocks = 20;

// A deck stand-in: a constant level per side, so that a swap of left and right shows.
class Tone : public zul::Dsp
{
public:
    Tone(float left, float right) : m_left(left), m_right(right) {}
    int process(int, float**, int outputCount, float** output, int frames, int*, int start) override
    {
        if (outputCount < 2 || !output)
            return 0;
        for (int i = 0; i < frames; ++i) {
            output[0][start + i] = m_left;
            output[1][start + i] = m_right;
        }
        return 0;
    }

private:
    float m_left;
    float m_right;
};

// The buffers of an output device: cleared before every block, as the host does.
struct Device
{
    explicit Device(int outputs) : buffers(size_t(outputs), std::vector<float>(kFrames))
    {
        for (auto& buffer : buffers)
            pointers.push_back(buffer.data());
    }
    void clear()
    {
        for (auto& buffer : buffers)
            std::fill(buffer.begin(), buffer.end(), 0.0f);
    }
    // The last sample of an output (the faders have settled by then).
    float level(int output) const { return buffers[size_t(output)].back(); }
    int count() const { return int(buffers.size()); }

    std::vector<std::vector<float>> buffers;
    std::vector<float*> pointers;
};

const QStringList kSixChannelPairs = {QStringLiteral("Audio Output 1/2"),
                                      QStringLiteral("Audio Output 3/4"),
                                      QStringLiteral("Audio Output 5/6")};

class ClientAudioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previousRoot = platform::PlatformPaths::root();
        platform::PlatformPaths::setRoot(m_root.path());
        QCoreApplication::setOrganizationName(QStringLiteral("Vekmora"));
        QCoreApplication::setApplicationName(QStringLiteral("QB24"));
        qApp->setProperty("Version", QStringLiteral("1.4.2"));
        m_map = new BrellixStateMap(new BrellixTranslatorFactory);
        m_map->setIdleThread(QThread::currentThreadId());
        ASSERT_TRUE(
            loadConfigurationText(QStringLiteral(":/Configuration.txt"), m_map.get(), QString()));
    }

    void TearDown() override
    {
        m_bridge.attach(nullptr);
        m_client.reset();
        m_map.reset();
        platform::PlatformPaths::setRoot(m_previousRoot);
        qApp->setProperty("Version", QVariant());
    }

    // Overrides a setting of the device configuration before the client reads it.
    void configure(const char* key, const char* value)
    {
        zul::refptr<Property> setting = m_map->getProperty(std::string("/Configuration/") + key);
        setting->setState(State::makeString(QString::fromLatin1(value)));
    }

    // The client with its didiro, attached to the bridge that the host calls; tones on channels
    // 0 and 1.
    void start()
    {
        m_client = new BrellixClient(nullptr, m_map.get(), nullptr, nullptr);
        m_client->init(nullptr);
        m_client->initDidiro();
        ASSERT_TRUE(m_client->didiro());
        ASSERT_TRUE(m_client->didiro()->mixer);
        mixer()->channel(0)->setDsp(m_toneA.get(), 0);
        mixer()->channel(1)->setDsp(m_toneB.get(), 0);
        m_bridge.attach(m_client.get());
        ASSERT_TRUE(m_bridge.setSampleRate(48000));
    }

    Mixer* mixer() const { return m_client->didiro()->mixer.get(); }

    void selectOutputs(const char* property, const QStringList& names, int selected)
    {
        m_map->getProperty(std::string("/Client/") + property)
            ->setState(State::makeStringList(selected, selected, names, true));
    }

    // Blocks as the host feeds them, each on cleared buffers.
    void feed(Device& device, int blocks = kSettlingBlocks)
    {
        for (int block = 0; block < blocks; ++block) {
            device.clear();
            m_bridge.process(nullptr, 0, nullptr, device.count(), device.pointers.data(), kFrames);
        }
    }

    // Gain of a volume fader of the didiro's mixer at its current level (curve 64).
    float faderGain(const char* levelPath)
    {
        zul::refptr<Property> level = m_map->findProperty(levelPath);
        auto integer =
            level ? level->translatorAs<IntegerTranslator>() : zul::refptr<IntegerTranslator>();
        EXPECT_TRUE(integer) << levelPath;
        return integer ? djfx::ChannelFaderCurveProvider::gain(64, integer->unnormalizedValue())
                       : 0.0f;
    }

    void expectLevels(const Device& device, const std::map<int, float>& expected, const char* what)
    {
        for (int output = 0; output < device.count(); ++output) {
            const auto found = expected.find(output);
            const float level = found == expected.end() ? 0.0f : found->second;
            EXPECT_NEAR(device.level(output), level, 1e-5f) << what << ": output " << output + 1;
        }
    }

    qbtest::TempDir m_root;
    QString m_previousRoot;
    zul::refptr<BrellixStateMap> m_map;
    zul::refptr<BrellixClient> m_client;
    HostClientBridge m_bridge;
    zul::refptr<Tone> m_toneA{new Tone(0.5f, -0.25f)};
    zul::refptr<Tone> m_toneB{new Tone(0.125f, 0.0625f)};
};

} // namespace

TEST_F(ClientAudioTest, InternalMixReachesTheSelectedMainAndCuePairsAtTheFaderGains)
{
    configure("InternalMixerMode", "True");
    configure("ChannelVolumeControl", "True");
    configure("CueChannel", "True");
    start();
    EXPECT_EQ(mixer()->routine(), Mixer::Routine::InternalMix);
    // The headphone chain gets its cue mix: the main mix only.
    zul::refptr<CueMix> cueMix(new CueMix);
    cueMix->setMixPosition(1.0f);
    cueMix->applyMixLaw();
    cueMix->snapGains();
    mixer()->cueChannel()->setDsp(cueMix.get(), 0);
    m_map->getProperty("/Didiro/Mixer/Channel1/Volume/Level")
        ->translatorAs<IntegerTranslator>()
        ->setUnnormalized(80);

    selectOutputs("MasterOutput", kSixChannelPairs, 1);
    selectOutputs("CueOutput", kSixChannelPairs, 2);
    Device device(6);
    feed(device);

    const float main = faderGain("/Didiro/Mixer/Main/Volume/Level");
    const float left = (0.5f * faderGain("/Didiro/Mixer/Channel1/Volume/Level") +
                        0.125f * faderGain("/Didiro/Mixer/Channel2/Volume/Level")) *
                       main;
    const float right = (-0.25f * faderGain("/Didiro/Mixer/Channel1/Volume/Level") +
                         0.0625f * faderGain("/Didiro/Mixer/Channel2/Volume/Level")) *
                        main;
    ASSERT_GT(std::abs(left), 0.01f);
    expectLevels(device, {{2, left}, {3, right}, {4, left}, {5, right}}, "main 3/4, cue 5/6");

    // A new selection reaches the audio thread with the next block.
    selectOutputs("MasterOutput", kSixChannelPairs, 0);
    selectOutputs("CueOutput", kSixChannelPairs, 1);
    feed(device, 1);
    expectLevels(device, {{0, left}, {1, right}, {2, left}, {3, right}}, "main 1/2, cue 3/4");
    EXPECT_EQ(m_client->failedPeriods(), 0u);
    EXPECT_TRUE(m_client->audioStarted());
}

TEST_F(ClientAudioTest, RoutedChannelsReachOnlyTheOutputsTheDeviceHas)
{
    // The unit's own configuration: routed mixing, channel 1 rendered by a mixer worker.
    start();
    ASSERT_EQ(mixer()->routine(), Mixer::Routine::Routed);
    const struct
    {
        int outputs;
        std::map<int, float> levels;
    } table[] = {
        {6, {{0, 0.5f}, {1, -0.25f}, {2, 0.125f}, {3, 0.0625f}}},
        {4, {{0, 0.5f}, {1, -0.25f}, {2, 0.125f}, {3, 0.0625f}}},
        // Channel 2's pair is cut in half: it is not rendered at all.
        {3, {{0, 0.5f}, {1, -0.25f}}},
        // A mono device has no pair for any channel.
        {1, {}},
    };
    for (const auto& row : table) {
        Device device(row.outputs);
        feed(device, 2);
        expectLevels(device, row.levels, (std::to_string(row.outputs) + " outputs").c_str());
    }
    // The preview pair past the channels' pairs is no pair either.
    mixer()->setPreviewOutputIndex(7);
    Device device(8);
    feed(device, 2);
    expectLevels(device, {{0, 0.5f}, {1, -0.25f}, {2, 0.125f}, {3, 0.0625f}}, "preview pair 8");
}

TEST_F(ClientAudioTest, SelectionsWithoutAnOutputPairWriteNothing)
{
    configure("InternalMixerMode", "True");
    configure("CueChannel", "True");
    start();
    zul::refptr<CueMix> cueMix(new CueMix);
    cueMix->setMixPosition(1.0f);
    cueMix->applyMixLaw();
    cueMix->snapGains();
    mixer()->cueChannel()->setDsp(cueMix.get(), 0);
    const float left = 0.5f + 0.125f;
    const float right = -0.25f + 0.0625f;

    // A cue selection missing from the list (no entry selected) gives no cue pair.
    selectOutputs("MasterOutput", kSixChannelPairs, 2);
    selectOutputs("CueOutput", kSixChannelPairs, -1);
    EXPECT_EQ(m_client->outputSelection().cue, -1);
    Device six(6);
    feed(six);
    expectLevels(six, {{4, left}, {5, right}}, "no cue selection");

    // A master selection past a smaller device's pairs wraps round to a pair it has.
    Device four(4);
    feed(four, 2);
    expectLevels(four, {{0, left}, {1, right}}, "pair 3 of a 2-pair device");

    // A mono device takes its one output as both sides of the main pair.
    selectOutputs("CueOutput", kSixChannelPairs, 0);
    Device mono(1);
    feed(mono, 2);
    EXPECT_NEAR(mono.level(0), 2.0f * (left + right), 1e-5f)
        << "main and cue, each left and right, into the one output";

    // Without a master selection nothing reaches the device, and the block still completes.
    selectOutputs("MasterOutput", kSixChannelPairs, -1);
    selectOutputs("CueOutput", kSixChannelPairs, -1);
    feed(six, 2);
    expectLevels(six, {}, "no selection");
    EXPECT_EQ(m_client->failedPeriods(), 0u);
}
