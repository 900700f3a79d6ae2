// The zone and preview players and the mix recorder in the real mixer, on a real audio device: a
// private JACK server with the dummy driver runs the device host's stream, whose callback drives
// the mixer (main output on ports 1-2, zone output on 3-4, cue output with the preview on 5-6);
// a JACK client of the test records the ports. The test thread plays the didiro's idle tick
// (the mixer's idle work) and sends the controllers' player events.
#include "devices/zulClient.h"
#include "devices/zulHost.h"
#include "didiro/events/EventManager.h"
#include "didiro/events/PlayerEvents.h"
#include "didiro/mixer/MainChannelControl.h"
#include "didiro/mixer/Mixer.h"
#include "didiro/mixer/MixerControl.h"
#include "didiro/mixer/RecorderControl.h"
#include "didiro/mixer/RecordingViewStateController.h"
#include "didiro/players/SimplePlayer.h"
#include "didiro/players/ZonePlayer.h"
#include "didiro/readers/zulFileFormats.h"
#include "network/files/zulFileFactory.h"
#include "statemap/base/GarbageCollection.h"
#include "statemap/io/ConfigurationText.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "testsupport/JackCapture.h"
#include "testsupport/JackServer.h"
#include "testsupport/SignalAnalysis.h"
#include "testsupport/TempDir.h"
#include "testsupport/WavFile.h"

#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>

namespace {

constexpr int kJackRate = 48000;
// Excerpts of a capture searched in a track: an eighth of a second of noise is unmistakable.
constexpr size_t kExcerpt = kJackRate / 8;

qbtest::WavData jackNoise(double seconds, unsigned seed)
{
    qbtest::WavData data;
    data.sampleRate = kJackRate;
    data.channels = 2;
    data.bitsPerSample = 16;
    data.samples.resize(size_t(seconds * kJackRate) * 2);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-0.25f, 0.25f);
    for (size_t i = 0; i < data.samples.size(); i += 2)
        data.samples[i] = data.samples[i + 1] = value(random);
    return data;
}

std::vector<float> leftOf(const qbtest::WavData& data, double from, double seconds)
{
    std::vector<float> left;
    const size_t first = size_t(from * data.sampleRate);
    const size_t count = size_t(seconds * data.sampleRate);
    for (size_t i = first; i < first + count && i * 2 < data.samples.size(); ++i)
        left.push_back(data.samples[i * 2]);
    return left;
}

// The client of the device host: the mixer with its main, zone and cue outputs on six ports.
class MixerClient : public zulClient
{
public:
    explicit MixerClient(Mixer* mixer) : m_mixer(mixer) {}
    void process(zulDevice*, int, float* const*, int outputCount, float* const* outputs,
                 unsigned int frames) override
    {
        if (outputCount < 6)
            return;
        float* main[2] = {outputs[0], outputs[1]};
        float* zone[2] = {outputs[2], outputs[3]};
        float* cue[2] = {outputs[4], outputs[5]};
        m_mixer->process(main, nullptr, cue, zone, nullptr, nullptr, nullptr, int(frames));
        blocks.fetch_add(1);
    }
    void midiReceived(zulDevice*, int, const zulMidiMessage*) override {}
    bool setSampleRate(unsigned int rate) override { return rate == unsigned(kJackRate); }
    std::atomic<int> blocks{0};

private:
    Mixer* m_mixer;
};

class PlayersOnJack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start(kJackRate, 256, 6, 2)) << "the JACK dummy server did not start";
        registerStateMapIoResources();
        map = new BrellixStateMap(new BrellixTranslatorFactory);
        map->setIdleThread(QThread::currentThreadId());
        loadConfigurationText(QStringLiteral(":/Configuration.txt"), map.get(), QString());
        // The internal mixer: main, cue (with the preview) and zone outputs.
        for (const char* key : {"ZoneOut", "Preview", "Recorder", "Player", "HasMixer",
                                "InternalMixerMode", "ChannelVolumeControl"})
            map->getProperty(std::string("/Configuration/") + key)
                ->setState(State::makeString("True"));
        QDir().mkpath(dir.filePath(QStringLiteral("Drive")));
        map->getProperty("/Client/Librarian/DevicesController/RecordingDevices")
            ->setState(State::makeStringList(
                0, 0, {QStringLiteral("None"), dir.filePath(QStringLiteral("Drive"))}, false));

        zone = new ZonePlayer(zoneEvents);
        preview = new SimplePlayer(previewEvents);
        control = new MixerControl(nullptr, map.get(), nullptr, zone.get(), preview.get());
        mixer = control->getMixer();
        mixer->reserve(1024);
        mixer->setSampleRate(float(kJackRate));
        client = std::make_unique<MixerClient>(mixer.get());

        host = zul::make_ref<zulHost>(zulHost::Settings{{"UserDataDir", dir.path().toStdString()}},
                                      map.get());
        host->init(QStringLiteral("1.4.2"));
        host->setClient(client.get());
        ASSERT_TRUE(capture.open());
        ASSERT_EQ(capture.connectFrom(QStringLiteral("Didiro Audio:outport")), 6);
        capture.start();
    }
    void TearDown() override
    {
        capture.stop();
        capture.close();
        // The host goes here, on this thread, while the server still runs: left to the garbage
        // collector it could stop its stream after the server is gone.
        if (host) {
            host->setClient(nullptr);
            zul::refptr<zul::Irefcounted> last(host.get());
            host.reset();
            zul::GarbageCollection::destroyObject(last, true);
        }
    }

    // The didiro's idle tick for `seconds` of recorded audio: the mixer's idle work after every
    // 1024 frames the device plays.
    void play(double seconds)
    {
        const size_t until = capture.frames() + size_t(seconds * kJackRate);
        while (capture.frames() < until) {
            ASSERT_TRUE(capture.waitForFrames(std::min(until, capture.frames() + 1024), 10000))
                << "the stream stopped";
            mixer->idle();
        }
    }
    std::unique_ptr<zulAudioFormatReader> reader(const QString& path)
    {
        return zulFileFormats::createReader(*files, path);
    }
    QString write(const QString& name, const qbtest::WavData& data)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(qbtest::WavFile::write(path, data));
        return path;
    }

    qbtest::JackServer server;
    qbtest::TempDir dir;
    zul::refptr<StateMap> map;
    std::shared_ptr<zulFileFactory> files = std::make_shared<zulFileFactory>();
    std::shared_ptr<EventManager> zoneEvents = std::make_shared<EventManager>();
    std::shared_ptr<EventManager> previewEvents = std::make_shared<EventManager>();
    zul::refptr<ZonePlayer> zone;
    zul::refptr<SimplePlayer> preview;
    zul::refptr<MixerControl> control;
    zul::refptr<Mixer> mixer;
    std::unique_ptr<MixerClient> client;
    zul::refptr<zulHost> host;
    qbtest::JackCapture capture{6, 30.0};
};

struct EndCounter
{
    std::atomic<int> ends{0};
    void onEnded(PlayerEvents::TrackEnded&) { ends.fetch_add(1); }
};

} // namespace

TEST_F(PlayersOnJack, APreviewStartedByItsEventsPlaysToItsEndAndReportsItOnce)
{
    const qbtest::WavData track = jackNoise(1.0, 3);
    EndCounter counter;
    previewEvents->addCompletionHandler(&counter, &EndCounter::onEnded);
    previewEvents->postEvent(
        std::make_unique<PlayerEvents::Load>(reader(write("preview.wav", track))));
    previewEvents->postEvent(std::make_unique<PlayerEvents::PlayPause>());
    for (int i = 0; i < 100 && counter.ends == 0; ++i)
        play(0.05);
    EXPECT_EQ(counter.ends.load(), 1);
    play(0.3);
    EXPECT_EQ(counter.ends.load(), 1);
    previewEvents->removeCompletionHandler(&counter, &EndCounter::onEnded);

    // The cue output carried the track: excerpts of the capture are found in it (a block that a
    // loaded machine dropped spoils only the excerpts around it).
    const qbtest::CorrelationMatch match =
        qbtest::bestExcerptMatch(leftOf(track, 0.0, 1.0), capture.channel(4), kExcerpt);
    EXPECT_GT(match.correlation, 0.9);
}

TEST_F(PlayersOnJack, TheZoneOutputCrossfadesFromOneTrackToTheNext)
{
    map->getProperty("/Mixer/Zone/Active")->translatorAs<TwoStateTranslator>()->setState(true);
    const qbtest::WavData first = jackNoise(4.0, 5);
    const qbtest::WavData second = jackNoise(4.0, 6);
    zone->setCrossfadeSamples(kJackRate / 2);
    PlayerEvents::Load load(reader(write("first.wav", first)));
    zoneEvents->sendEvent(load, EventManager::Registry::Completion);
    ZonePlayerEvents::LoadIdleTrack next(reader(write("second.wav", second)));
    zoneEvents->sendEvent(next, EventManager::Registry::Completion);
    zoneEvents->postEvent(std::make_unique<PlayerEvents::PlayPause>());
    play(1.2);
    const size_t trigger = capture.frames();
    zoneEvents->postEvent(std::make_unique<ZonePlayerEvents::TriggerCrossfade>());
    play(2.0);

    // Before the trigger the capture holds the first track only; from the end of the crossfade
    // on (with room for the event's way to the audio thread) the second one only.
    const std::vector<float> zoneOut = capture.channel(2);
    const size_t fadeEnd = std::min(zoneOut.size(), trigger + size_t(0.8 * kJackRate));
    const std::vector<float> beforeTrigger(zoneOut.begin(), zoneOut.begin() + long(trigger));
    const std::vector<float> afterFade(zoneOut.begin() + long(fadeEnd), zoneOut.end());
    const std::vector<float> firstLeft = leftOf(first, 0.0, 4.0);
    const std::vector<float> secondLeft = leftOf(second, 0.0, 4.0);
    EXPECT_GT(qbtest::bestExcerptMatch(firstLeft, beforeTrigger, kExcerpt).correlation, 0.9);
    EXPECT_LT(qbtest::bestExcerptMatch(secondLeft, beforeTrigger, kExcerpt).correlation, 0.3);
    EXPECT_GT(qbtest::bestExcerptMatch(secondLeft, afterFade, kExcerpt).correlation, 0.9);
    EXPECT_LT(qbtest::bestExcerptMatch(firstLeft, afterFade, kExcerpt).correlation, 0.3);
}

TEST_F(PlayersOnJack, TheRecordingViewTakesAMixRecordingToANamedFileOnTheDrive)
{
    RecorderControl* recorder = control->mainControl()->recorderControl();
    ASSERT_TRUE(recorder);
    RecordingViewStateController view(recorder);
    const auto send = [&](RecordingViewStateController::Event e) {
        view.processEvent(e);
        ASSERT_TRUE(view.waitForIdle(10000));
    };
    send(RecordingViewStateController::Open);
    ASSERT_EQ(view.state(), RecordingViewStateController::Ready);
    send(RecordingViewStateController::Start);
    ASSERT_EQ(view.state(), RecordingViewStateController::Recording);
    const int blocksAtStart = client->blocks.load();
    play(1.0);
    send(RecordingViewStateController::Stop);
    // The blocks the mixer ran while recording (a loaded machine may skip some of the device's).
    const int64_t mixed = int64_t(client->blocks.load() - blocksAtStart) * 256;
    send(RecordingViewStateController::Save);
    recorder->getProperty("FileName")
        ->translatorAs<StringTranslator>()
        ->setString(QStringLiteral("Jack Mix"));
    send(RecordingViewStateController::OK);
    EXPECT_EQ(view.state(), RecordingViewStateController::Result);
    EXPECT_TRUE(view.errorMessage().isEmpty()) << view.errorMessage().toStdString();

    qbtest::WavData saved;
    ASSERT_TRUE(
        qbtest::WavFile::read(dir.filePath(QStringLiteral("Drive/Sessions/Jack Mix.wav")), saved));
    EXPECT_EQ(saved.sampleRate, kJackRate);
    EXPECT_EQ(saved.bitsPerSample, 24);
    EXPECT_GT(saved.frames(), mixed * 8 / 10);
}
