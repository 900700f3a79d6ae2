// The device host behind the shell's host interface, with a real client on a real state map: the
// host's blocks (split into pieces of at most 1024 frames) and its sample rate reach the client,
// a detached client gets no block even while the stream keeps running, and the shell's queries
// answer from the host. The host runs its real start-up on whatever audio device this process
// finds (the null output when there is none).
#include "app/BrellixClient.h"
#include "app/DeviceHostAdapter.h"
#include "devices/RTAudioCombinedDevice.h"
#include "devices/zulHost.h"
#include "platform/PlatformPaths.h"
#include "statemap/io/ConfigurationText.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "testsupport/TempDir.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr int kInputs = 2;
constexpr int kOutputs = 4;

// Spins until `condition` holds or a minute has passed; the answer of the last check.
bool waitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return condition();
        std::this_thread::yield();
    }
    return true;
}

class DeviceHostAdapterTest : public ::testing::Test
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

        const AppPathTable pathTable{{"UserDataDir", m_root.path().toStdString()},
                                     {"BRELLIXLibrary", "/library"}};
        m_adapter = DeviceHostAdapter::create(pathTable, m_map.get());
        m_host = dynamic_cast<DeviceHostAdapter*>(m_adapter.get());
        ASSERT_NE(m_host, nullptr);
        m_host->init(QStringLiteral("1.4.2"));
        ASSERT_NE(m_host->host()->audioDevice(), nullptr);

        m_client = new BrellixClient(m_adapter.get(), m_map.get(), nullptr, nullptr);
        m_client->init(nullptr);
    }

    void TearDown() override
    {
        if (m_adapter)
            m_adapter->setClient(nullptr);
        m_client.reset();
        m_adapter.reset();
        m_map.reset();
        platform::PlatformPaths::setRoot(m_previousRoot);
        qApp->setProperty("Version", QVariant());
    }

    RTAudioCombinedDevice* stream() const
    {
        return dynamic_cast<RTAudioCombinedDevice*>(m_host->host()->audioDevice());
    }

    // One device buffer through the host's audio entry, as the stream delivers it; true when the
    // host left every output sample silent.
    bool deliver(unsigned int frames)
    {
        std::vector<std::vector<float>> inputs(kInputs, std::vector<float>(frames, 0.5f));
        std::vector<std::vector<float>> outputs(kOutputs, std::vector<float>(frames, 7.0f));
        std::vector<float*> in;
        std::vector<float*> out;
        for (auto& channel : inputs)
            in.push_back(channel.data());
        for (auto& channel : outputs)
            out.push_back(channel.data());
        m_host->host()->processAudio(nullptr, kInputs, in.data(), kOutputs, out.data(), frames);
        for (const auto& channel : outputs)
            for (float sample : channel)
                if (sample != 0.0f)
                    return false;
        return true;
    }

    qbtest::TempDir m_root;
    QString m_previousRoot;
    zul::refptr<BrellixStateMap> m_map;
    zul::refptr<HostInterface> m_adapter;
    DeviceHostAdapter* m_host = nullptr;
    zul::refptr<BrellixClient> m_client;
};

} // namespace

TEST_F(DeviceHostAdapterTest, AnswersTheShellFromTheHost)
{
    EXPECT_TRUE(m_adapter->hasDeviceManager());
    EXPECT_EQ(m_adapter->maximumBufferSize(), zulHost::maxFramesPerCall);
    EXPECT_EQ(m_adapter->pathTableEntry("BRELLIXLibrary"), "/library");
    EXPECT_EQ(m_adapter->pathTableEntry("NoSuchKey"), "");

    const zul::refptr<RTAudioDevice> output = stream()->outputDevice();
    EXPECT_EQ(m_adapter->outputChannelCount(), output ? output->channelCount() : -1);
    // The client's current audio device is the stream's output device, held by the caller.
    const zul::refptr<zulAudioDevice> current = m_client->currentAudioDevice();
    EXPECT_EQ(current.get(), static_cast<zulAudioDevice*>(output.get()));
    // The client's output pairs follow the same count.
    EXPECT_EQ(BrellixClient::outputPairNames(m_adapter->outputChannelCount()).size(),
              output ? (output->channelCount() + 1) / 2 : 0);

    // The host's idle work runs with the stream going.
    m_adapter->idle();
    EXPECT_TRUE(stream()->isRunning() || stream()->isUsingNullOutput());

    m_adapter->stopAudioDevice();
    EXPECT_FALSE(stream()->isRunning());
    EXPECT_FALSE(stream()->isUsingNullOutput());
}

TEST_F(DeviceHostAdapterTest, HandsEveryPieceAndTheRateToTheClient)
{
    // The test thread is the only caller of the audio entry.
    m_adapter->stopAudioDevice();
    const auto rate = [this] { return m_host->host()->audioDevice()->sampleRate(); };

    // Before the client is attached the host only clears the outputs.
    EXPECT_TRUE(deliver(512));
    EXPECT_EQ(m_client->processedPeriods(), 0u);

    m_adapter->setClient(m_client.get());
    // Without its didiro the client does not take the rate over: the host asks again next time.
    EXPECT_TRUE(deliver(256));
    EXPECT_EQ(m_client->processedPeriods(), 1u);
    EXPECT_EQ(m_host->host()->clientSampleRate(), 0u);
    EXPECT_EQ(m_client->audioInfo().sampleRate, rate());

    // The didiro selects the configured rates, which restarts the stream: stop it again.
    m_client->initDidiro();
    m_adapter->stopAudioDevice();
    const struct
    {
        unsigned int frames;
        quint64 calls;
    } table[] = {{1, 1}, {1024, 1}, {1025, 2}, {2048, 2}, {4096, 4}, {4097, 5}};
    for (const auto& row : table) {
        const quint64 before = m_client->processedPeriods();
        EXPECT_TRUE(deliver(row.frames)) << row.frames;
        EXPECT_EQ(m_client->processedPeriods() - before, row.calls) << row.frames;
        EXPECT_EQ(m_host->host()->clientSampleRate(), rate()) << row.frames;
    }
    EXPECT_EQ(m_host->bridge().blocksForwarded(), m_client->processedPeriods());

    m_adapter->setClient(nullptr);
    const quint64 attached = m_client->processedPeriods();
    EXPECT_TRUE(deliver(4096));
    EXPECT_EQ(m_client->processedPeriods(), attached);
}

TEST_F(DeviceHostAdapterTest, DetachedClientGetsNoBlockFromTheRunningStream)
{
    RTAudioCombinedDevice* device = stream();
    ASSERT_TRUE(device->isRunning() || device->isUsingNullOutput());
    m_client->initDidiro();
    m_adapter->setClient(m_client.get());
    ASSERT_TRUE(waitUntil([this] { return m_client->processedPeriods() >= 3; }))
        << "the stream's callback does not reach the client";

    // Once setClient returns no callback is inside the client any more.
    m_adapter->setClient(nullptr);
    const quint64 processed = m_client->processedPeriods();
    const uint64_t callbacks = device->callbackCount();
    ASSERT_TRUE(waitUntil([&] { return device->callbackCount() >= callbacks + 3; }))
        << "the stream stopped";
    EXPECT_EQ(m_client->processedPeriods(), processed);

    // Attached again, the blocks flow again.
    m_adapter->setClient(m_client.get());
    EXPECT_TRUE(waitUntil([&] { return m_client->processedPeriods() >= processed + 3; }));
}
