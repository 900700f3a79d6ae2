// The device host with its real start-up against a JACK server with the dummy driver: the
// properties it publishes, the stream it starts, the client it feeds, its reactions to property
// changes, and the device state file written at shutdown and read at the next start.
#include "devices/RTAudioCombinedDevice.h"
#include "devices/zulHost.h"

#include "HostTestSupport.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "testsupport/TempDir.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using hosttest::JackSuite;
using hosttest::listOf;

namespace {

const QStringList kBufferSizes = {"32", "48", "64", "128", "256", "450", "512", "1024"};

class HostOnJack : public JackSuite
{
protected:
    void TearDown() override
    {
        if (host)
            host->setClient(nullptr);
        host.reset();
    }

    zul::refptr<zulHost> startHost(StateMap* stateMap, const QString& version,
                                   const QString& userDataDir)
    {
        zul::refptr<zulHost> h = zul::make_ref<zulHost>(
            zulHost::Settings{{"UserDataDir", userDataDir.toStdString()}}, stateMap);
        h->init(version);
        return h;
    }
    void start(const QString& version = QStringLiteral("1.4.2"))
    {
        host = startHost(map.get(), version, dir.path());
        client.blockTimeSource = [this] { return host->blockTime(); };
    }
    RTAudioCombinedDevice* combined() const
    {
        return dynamic_cast<RTAudioCombinedDevice*>(host->audioDevice());
    }
    bool moreBlocks(int64_t n) { return client.processed.waitFor(client.processed.count() + n); }

    qbtest::TempDir dir;
    zul::refptr<StateMap> map = hosttest::makeStateMap();
    zul::refptr<zulHost> host;
    hosttest::RecordingClient client;
};

TEST_F(HostOnJack, PublishesTheAudioSettingsAndStartsTheStream)
{
    start();
    const auto devices = listOf(map.get(), "/Host/AudioDevices");
    ASSERT_TRUE(devices);
    EXPECT_EQ(devices->entries(), QStringList({"Default Device", "RTAUDIO::Out::system"}));
    EXPECT_EQ(devices->toString(), "Default Device");
    EXPECT_EQ(listOf(map.get(), "/Host/AudioDeviceBufferSizes")->entries(), kBufferSizes);
    EXPECT_EQ(listOf(map.get(), "/Host/AudioDeviceBufferSizes")->toString(), "512");
    EXPECT_EQ(listOf(map.get(), "/Host/AudioDeviceSampleRates")->entries(), QStringList({"48000"}));
    EXPECT_EQ(listOf(map.get(), "/Host/AudioDeviceSampleRates")->toString(), "48000");
    EXPECT_EQ(listOf(map.get(), "/Host/AudioDeviceUpSampleRates")->entries(),
              QStringList({"96000"}));
    EXPECT_EQ(listOf(map.get(), "/Host/AudioDeviceUpSampleRates")->index(), -1);
    EXPECT_TRUE(listOf(map.get(), "/Host/MidiInDevices")->entries().isEmpty());
    EXPECT_EQ(host->appliedAudioDeviceIndex(), 0);

    ASSERT_NE(combined(), nullptr);
    EXPECT_TRUE(combined()->isRunning());
    EXPECT_FALSE(combined()->isUsingNullOutput());
    EXPECT_EQ(combined()->sampleRate(), kRate);
    EXPECT_EQ(combined()->bufferSize(), 256u);
}

TEST_F(HostOnJack, FeedsTheAttachedClientEveryBufferWithItsBlockTime)
{
    start();
    host->setClient(&client);
    ASSERT_TRUE(moreBlocks(20));
    host->setClient(nullptr);

    EXPECT_EQ(client.rateRequests(), std::vector<unsigned int>{kRate});
    EXPECT_EQ(host->clientSampleRate(), kRate);
    const std::vector<hosttest::ProcessCall> calls = client.calls();
    ASSERT_GE(calls.size(), 20u);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        ASSERT_EQ(calls[i].frames, kPeriod);
        ASSERT_EQ(calls[i].inputCount, kCaptureChannels);
        ASSERT_EQ(calls[i].outputCount, kPlaybackChannels);
        if (i > 0) {
            ASSERT_GT(calls[i].blockTime, calls[i - 1].blockTime);
        }
    }
}

TEST_F(HostOnJack, AppliesTheSettingsChosenInItsProperties)
{
    start();
    listOf(map.get(), "/Host/AudioDeviceBufferSizes")->setString("1024");
    EXPECT_EQ(combined()->bufferSize(), 1024u);
    EXPECT_TRUE(combined()->isRunning());

    // The system's device by name, then the default device again.
    zulDevice* output = host->deviceManager()->defaultOutputDevice();
    listOf(map.get(), "/Host/AudioDevices")->setString("RTAUDIO::Out::system");
    EXPECT_EQ(host->appliedAudioDeviceIndex(), 1);
    EXPECT_TRUE(combined()->isCurrentDevice(output));
    EXPECT_EQ(combined()->primaryDevice().get(), output);
    listOf(map.get(), "/Host/AudioDevices")->setString("Default Device");
    EXPECT_EQ(host->appliedAudioDeviceIndex(), 0);
    EXPECT_TRUE(combined()->isRunning());

    {
        hosttest::LogCatcher log;
        host->updateAudioDeviceChanged(false); // already applied: nothing happens
        EXPECT_FALSE(log.contains("Starting..."));
    }

    // A selection that names no device leaves the stream as it is.
    hosttest::LogCatcher log;
    map->getProperty("/Host/AudioDevices")
        ->setState(State::makeStringList(1, 0, {"Default Device", "Gone Interface"}, true));
    EXPECT_TRUE(log.contains("Failed to fetch the audio device"));
    EXPECT_TRUE(combined()->isRunning());
    EXPECT_TRUE(combined()->isCurrentDevice(output));
}

TEST_F(HostOnJack, RebuildingTheDeviceListKeepsTheSelections)
{
    start();
    listOf(map.get(), "/Host/AudioDeviceBufferSizes")->setString("450");
    listOf(map.get(), "/Host/AudioDevices")->setString("RTAUDIO::Out::system");
    host->updateAudioDeviceList();
    EXPECT_EQ(listOf(map.get(), "/Host/AudioDevices")->toString(), "RTAUDIO::Out::system");
    EXPECT_EQ(host->appliedAudioDeviceIndex(), 1);
    EXPECT_EQ(listOf(map.get(), "/Host/AudioDeviceBufferSizes")->toString(), "450");
    EXPECT_EQ(combined()->bufferSize(), 450u);
    EXPECT_TRUE(combined()->isRunning());
}

TEST_F(HostOnJack, TriggersRestartTheStreamAndAreReleased)
{
    start();
    struct Trigger
    {
        const char* path;
        const char* logged;
    };
    for (const Trigger& t : {Trigger{"/Host/RestartCurrentAudioDevice", "Restarting audio ..."},
                             Trigger{"/Host/AudioDeviceControlPanel", nullptr}}) {
        SCOPED_TRACE(t.path);
        hosttest::LogCatcher log;
        const auto trigger = map->getProperty(t.path)->translatorAs<TwoStateTranslator>();
        ASSERT_TRUE(trigger);
        trigger->setState(true);
        EXPECT_FALSE(trigger->state());
        if (t.logged) {
            EXPECT_TRUE(log.contains(t.logged));
        }
        EXPECT_TRUE(combined()->isRunning());
    }
    host->setClient(&client);
    ASSERT_TRUE(moreBlocks(5));
}

// The load window is about one second of buffers at the stream's rate (93 buffers of 512 frames at
// 48000 Hz), whatever the rate.
TEST_F(HostOnJack, MeasuresTheLoadOverOneSecondAtTheStreamRate)
{
    start();
    combined()->stop();
    host->setClient(&client);
    std::vector<float> channel(512 * 4);
    float* outputs[4] = {channel.data(), channel.data() + 512, channel.data() + 1024,
                         channel.data() + 1536};
    const int window = int(kRate / 512);
    ASSERT_EQ(window, 93);
    for (int i = 0; i < window; ++i)
        host->processAudio(nullptr, 0, nullptr, 4, outputs, 512);
    EXPECT_EQ(host->threadLoad(), 0.0f);
    host->processAudio(nullptr, 0, nullptr, 4, outputs, 512);
    EXPECT_GT(host->threadLoad(), 0.0f);
}

struct RestartCase
{
    const char* name;
    const char* secondVersion;
    bool restored;
};

class HostStateFile : public HostOnJack, public ::testing::WithParamInterface<RestartCase>
{
};

TEST_P(HostStateFile, SavesAtShutdownAndRestoresOnlyTheSameVersion)
{
    start(QStringLiteral("1.4.2"));
    listOf(map.get(), "/Host/AudioDeviceBufferSizes")->setString("1024");
    listOf(map.get(), "/Host/AudioDevices")->setString("RTAUDIO::Out::system");
    host.reset();

    const QJsonObject saved =
        QJsonDocument::fromJson(dir.readFile("DeviceConfiguration.json")).object();
    EXPECT_EQ(saved.value("info").toObject().value("version").toString(), "1.4.2");
    EXPECT_TRUE(saved.value("data").toObject().contains("Host"));

    zul::refptr<StateMap> secondMap = hosttest::makeStateMap();
    zul::refptr<zulHost> second = startHost(secondMap.get(), GetParam().secondVersion, dir.path());
    const auto sizes = listOf(secondMap.get(), "/Host/AudioDeviceBufferSizes");
    const auto devices = listOf(secondMap.get(), "/Host/AudioDevices");
    if (GetParam().restored) {
        EXPECT_EQ(sizes->toString(), "1024");
        EXPECT_EQ(devices->toString(), "RTAUDIO::Out::system");
    } else {
        EXPECT_EQ(sizes->toString(), "512");
        EXPECT_EQ(devices->toString(), "Default Device");
    }
    // A restored selection is not applied at start-up: the stream keeps the start-up size.
    auto* secondDevice = dynamic_cast<RTAudioCombinedDevice*>(second->audioDevice());
    ASSERT_NE(secondDevice, nullptr);
    EXPECT_EQ(secondDevice->bufferSize(), 256u);
    EXPECT_TRUE(secondDevice->isRunning());
    // The entries are those of this start, not the saved ones.
    EXPECT_EQ(sizes->entries(), kBufferSizes);
}

INSTANTIATE_TEST_SUITE_P(Versions, HostStateFile,
                         ::testing::Values(RestartCase{"SameVersion", "1.4.2", true},
                                           RestartCase{"NewerProgram", "1.4.3", false},
                                           RestartCase{"OlderProgram", "1.4.1", false}),
                         [](const ::testing::TestParamInfo<RestartCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(HostOnJack, SavesNothingWhenTheUserDataFolderIsMissing)
{
    const QString missing = dir.filePath("NotThere");
    host = startHost(map.get(), QStringLiteral("1.4.2"), missing);
    hosttest::LogCatcher log;
    host.reset();
    EXPECT_TRUE(log.contains("Couldn't save configuration, folder"));
    EXPECT_FALSE(QFile::exists(missing + "/DeviceConfiguration.json"));
}

} // namespace
