#include "didiro/core/tests/DidiroFixture.h"

#include "didiro/Configuration.h"
#include "didiro/mixer/Mixer.h"
#include "didiro/mixer/MixerChannelControl.h"
#include "didiro/mixer/MixerControl.h"
#include "didiro/core/AutoPlayControl.h"
#include "didiro/core/BeatKeeperControl.h"
#include "didiro/core/DeckDoubleControl.h"
#include "didiro/core/GigTimerControl.h"
#include "didiro/core/InstantDoubleControl.h"
#include "didiro/core/LegacyControl.h"
#include "didiro/core/MasterControl.h"
#include "didiro/core/SilenceControl.h"
#include "didiro/core/SyncControl.h"
#include "didiro/deck/Deck.h"
#include "didiro/deck/DeckDeviceHost.h"
#include "didiro/deck/TrackDeck.h"
#include "didiro/deck/TrackDeckControl.h"
#include "didiro/deckcontrol/DeckAudibleTimeCalculator.h"
#include "didiro/deckcontrol/DeckControl.h"
#include "statemap/base/GarbageCollection.h"
#include "statemap/base/tests/CollectorEnvironment.h"
#include "statemap/io/ConfigurationText.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/State.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <memory>
#include <random>

namespace {

// The program's garbage collector, as the application runs it.
const ::testing::Environment* const kCollector =
    ::testing::AddGlobalTestEnvironment(new CollectorEnvironment);

} // namespace

namespace didirotest {

ConfigurationValues internalMixer()
{
    return {{"HasMixer", "True"}, {"InternalMixerMode", "True"}, {"ChannelVolumeControl", "True"}};
}

qbtest::WavData makeNoise(double seconds, int sampleRate, unsigned seed)
{
    qbtest::WavData data;
    data.sampleRate = sampleRate;
    data.channels = 2;
    data.bitsPerSample = 16;
    const size_t frames = size_t(seconds * sampleRate);
    data.samples.resize(frames * 2);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-0.25f, 0.25f);
    for (size_t i = 0; i < frames; ++i)
        data.samples[2 * i] = data.samples[2 * i + 1] = value(random);
    return data;
}

Outputs::Outputs(int frames, int pairs)
    : buffers(size_t(2 * pairs), std::vector<float>(size_t(frames), 0.0f))
{
    for (auto& buffer : buffers)
        channels.push_back(buffer.data());
    main[0] = channels[0];
    main[1] = channels[1];
}

void Outputs::clear()
{
    for (auto& buffer : buffers)
        std::fill(buffer.begin(), buffer.end(), 0.0f);
}

DidiroFixture::DidiroFixture(const ConfigurationValues& overrides)
    : translators(new BrellixTranslatorFactory), map(new BrellixStateMap(translators.get())),
      factory(new FileTrackDataFactory), outputs(8192)
{
    QCoreApplication::instance()->setProperty("Version", QStringLiteral("1.4.2"));
    registerStateMapIoResources();
    QDir().mkpath(dir.filePath(QStringLiteral("State")));
    prepareMap(overrides);
}

void DidiroFixture::prepareMap(const ConfigurationValues& overrides)
{
    map->setIdleThread(QThread::currentThreadId());
    loadConfigurationText(QStringLiteral(":/Configuration.txt"), map.get(), QString());
    for (const auto& entry : overrides)
        setText("/Configuration/" + entry.first, entry.second);
    setText("/Client/Locations/StatePath", dir.filePath(QStringLiteral("State")));
    property("/Client/Quit")->setState(State::makeTwoState(false, false, "No", "Yes", false));
    property("/Client/SupportedFileTypes")
        ->setState(State::makeStringList(QStringList{".wav", ".mp3", ".flac"}));
    timer = zul::refptr<BrellixTimer>(new BrellixTimer(map.get(), 2));
}

void DidiroFixture::restart(const ConfigurationValues& overrides)
{
    release();
    timer.reset();
    map = zul::refptr<StateMap>(new BrellixStateMap(translators.get()));
    prepareMap(overrides);
}

DidiroFixture::~DidiroFixture()
{
    release();
    timer.reset();
    QCoreApplication::processEvents();
}

void DidiroFixture::build(int sampleRate, int blockSize)
{
    StateMap* m = map.get();
    audioInfo = BrellixAudioInfo(uint32_t(sampleRate), uint32_t(blockSize));
    didiro = zul::refptr<BrellixDidiro>(new BrellixDidiro(m, timer.get(), nullptr, nullptr));
    BrellixDidiro* node = didiro.get();
    const int decks = int(Configuration::numberOfDecks(m));

    didiro->controlStates =
        zul::refptr<RefcountedStateNode>(new RefcountedStateNode(node, "ControlStates", m));
    didiro->faderControlStates = zul::refptr<RefcountedStateNode>(
        new RefcountedStateNode(node, "ControlStatesForFaders", m));
    didiro->trackDataFactory = factory;
    didiro->mixerControl = zul::refptr<MixerControl>(new MixerControl(node, m, nullptr));
    didiro->mixer = didiro->mixerControl->getMixer();
    didiro->mixer->setSampleRate(float(didiro->sampleRate()));
    didiro->autoPlayControl = zul::refptr<AutoPlayControl>(new AutoPlayControl(node, m, nullptr));
    for (int k = 0; k < decks; ++k) {
        zul::refptr<DeckControl> deck(
            new DeckControl(factory, nullptr, didiro->mixerControl.get(),
                            zul::refptr<AutoPlayControlInterface>(didiro->autoPlayControl.get()),
                            node, k, m, timer.get(), nullptr));
        didiro->deckControls.push_back(deck);
        node->addChild(deck.get());
    }
    for (const auto& deck : didiro->deckControls) {
        deck->setOtherDecks(didiro->deckControls);
        deck->setAutoPlayControl(
            zul::refptr<AutoPlayControlInterface>(didiro->autoPlayControl.get()));
        deck->setSampleRate(didiro->sampleRate());
    }
    for (const auto& deck : didiro->deckControls)
        deck->listenToOtherDecks(didiro->deckControls);
    for (int k = 0; k < decks; ++k) {
        didiro->audibleTimeCalculators.push_back(zul::refptr<DeckAudibleTimeCalculator>(
            new DeckAudibleTimeCalculator(k, didiro->mixerControl.get(), didiro->deckControls)));
        didiro->audibleTimeCalculators.back()->setAudioFormat(float(didiro->sampleRate()), 512.0f);
    }
    didiro->setDecksReady(true);
    node->addChild(didiro->mixerControl.get());
    didiro->masterControl =
        zul::refptr<MasterControl>(new MasterControl(node, m, timer.get(), didiro->deckControls));
    node->addChild(didiro->masterControl.get());
    const double startTempo = didiro->masterControl->masterTempoValue();
    didiro->gigTimerControl = zul::refptr<GigTimerControl>(new GigTimerControl(node, m));
    node->addChild(didiro->gigTimerControl.get());
    didiro->mixerModeProperty = node->createProperty(
        "MixerMode", State::makeTwoState(true, true, "External", "Internal", false),
        StateNode::Persistent);
    didiro->saveStateProperty =
        node->createProperty("SaveState", State::makeActionTrigger("", ""), StateNode::Observe);
    didiro->detachSavedState();
    didiro->syncControl = zul::refptr<SyncControl>(
        new SyncControl(node, m, didiro->deckControls, didiro->audibleTimeCalculators));
    didiro->syncControl->createDeckSyncActions(didiro->syncUpdater(), timer.get(),
                                               didiro->mixerControl.get());
    didiro->deckDoubleControl = zul::refptr<DeckDoubleControl>(
        new DeckDoubleControl(node, m, didiro->syncControl.get(), didiro->deckControls));
    // Every deck channel plays its deck's current player.
    const auto& channels = didiro->mixerControl->channelControls();
    for (size_t c = 0; c < channels.size(); ++c) {
        auto type = property("/Didiro/Mixer/Channel" + std::to_string(c + 1) + "/DSPType")
                        ->translatorAs<StringListTranslator>();
        channels[c]->setDspType(type ? std::max(0, type->index()) : 0);
    }
    didiro->beatKeeperControl = zul::refptr<BeatKeeperControl>(
        new BeatKeeperControl(node, m, didiro->deckControls, didiro->syncControl.get()));
    for (const auto& deck : didiro->deckControls) {
        if (Deck* current = deck->currentDeck())
            current->completeStartup();
    }
    std::vector<zul::refptr<networkService::BeatInfoInterface>> beatInfo;
    for (const auto& deck : didiro->deckControls)
        beatInfo.push_back(zul::refptr<networkService::BeatInfoInterface>(deck.get()));
    didiro->deckCountProperty = node->createProperty(
        "DeckCount", State::createIntegerWithValue(decks, 1, std::max(1, decks)),
        StateNode::Persistent);
    for (const auto& deck : didiro->deckControls) {
        zul::refptr<InstantDoubleControl> doubling(new InstantDoubleControl(
            deck.get(), m, deck->deckIndex(), timer.get(), nullptr, nullptr, nullptr));
        doubling->setBeatInfoInterfaces(beatInfo);
        deck->setInstantDoubleControl(zul::refptr<DeckLoadListener>(doubling.get()));
        didiro->instantDoubleControls.push_back(doubling);
    }
    didiro->setInitialized(true);
    timer->setTaskStacksEnabled(true);
    property("/Didiro/Silent")
        ->requestState(State::makeTwoState(true, true, "Yes", "No", false), true);
    didiro->silenceControl = zul::refptr<SilenceControl>(new SilenceControl(m, decks));
    didiro->legacyControl = zul::refptr<LegacyControl>(new LegacyControl(node, m));
    didiro->masterControl->setMasterTempo(startTempo);
    didiro->setAudioInfo(audioInfo);
}

void DidiroFixture::release()
{
    if (!didiro)
        return;
    // The decks' last events complete before they go.
    idle();
    for (const auto& deck : didiro->deckControls)
        deck->detachFromParent(false);
    didiro.reset();
    QCoreApplication::processEvents();
}

bool DidiroFixture::isOn(const std::string& path) const
{
    auto t = property(path)->translatorAs<TwoStateTranslator>();
    return t && t->state();
}

void DidiroFixture::setOn(const std::string& path, bool on) const
{
    Property* p = property(path);
    if (!p->translatorAs<TwoStateTranslator>())
        p->setState(State::makeTwoState(false, false, "Off", "On", false));
    p->translatorAs<TwoStateTranslator>()->setState(on);
}

QString DidiroFixture::text(const std::string& path) const
{
    zul::refptr<Translator> t = property(path)->translator();
    return t ? t->toString() : QString();
}

void DidiroFixture::setText(const std::string& path, const QString& value) const
{
    Property* p = property(path);
    if (auto t = p->translatorAs<StringTranslator>())
        t->setString(value);
    else
        p->setState(State::makeString(value));
}

int DidiroFixture::integer(const std::string& path) const
{
    auto t = property(path)->translatorAs<IntegerTranslator>();
    return t ? t->unnormalizedValue() : -9999;
}

void DidiroFixture::setInteger(const std::string& path, int value) const
{
    if (auto t = property(path)->translatorAs<IntegerTranslator>())
        t->setUnnormalized(value);
}

void DidiroFixture::waitForDecodedAudio(int frames)
{
    // A real device asks for audio no faster than it plays; the test runs blocks back to back,
    // so it waits, as the device would, until each loaded deck's next frames are decoded.
    for (const auto& deck : didiro->deckControls) {
        zul::refptr<TrackDeckControl> control = deck->getTrackDeckControl();
        zul::refptr<TrackDeck> trackDeck = control ? control->getTrackDeck() : nullptr;
        if (!trackDeck || !trackDeck->isTrackLoaded())
            continue;
        const int64_t next = int64_t(trackDeck->lastSamplePosition()) + 2 * frames;
        if (next < 0 || next >= control->recordedLengthInSamples())
            continue;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!trackDeck->source().isAvailable(next) && std::chrono::steady_clock::now() < end)
            QThread::yieldCurrentThread();
    }
}

std::vector<float> DidiroFixture::block(int frames)
{
    if (didiro && didiro->isInitialized())
        waitForDecodedAudio(frames);
    outputs.clear();
    float* none[2] = {nullptr, nullptr};
    didiro->process(outputs.mainOut(), outputs.channelOuts(), none, none, none, none, none, frames);
    return std::vector<float>(outputs.buffers[0].begin(), outputs.buffers[0].begin() + frames);
}

std::vector<float> DidiroFixture::render(int frames, int blockSize)
{
    std::vector<float> left;
    while (int(left.size()) < frames) {
        const int n = std::min(blockSize, frames - int(left.size()));
        const std::vector<float> part = block(n);
        left.insert(left.end(), part.begin(), part.end());
    }
    return left;
}

void DidiroFixture::idle()
{
    if (didiro)
        didiro->idle();
    QCoreApplication::processEvents();
}

bool DidiroFixture::waitFor(const std::function<bool()>& condition, int seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        block(256);
        idle();
        QThread::yieldCurrentThread();
    }
    return true;
}

bool DidiroFixture::load(const QString& file, int deck)
{
    setOn(deckPath(deck, "Track/SongLoadingFailed"), false);
    setText(deckPath(deck, "Track/TrackName"), file);
    const bool ended = waitFor([&] {
        return (isOn(deckPath(deck, "Track/SongLoaded")) &&
                !isOn(deckPath(deck, "Track/SongLoading"))) ||
               isOn(deckPath(deck, "Track/SongLoadingFailed"));
    });
    for (int i = 0; i < 3; ++i) {
        block(256);
        idle();
    }
    return ended && !isOn(deckPath(deck, "Track/SongLoadingFailed"));
}

void DidiroFixture::pressPlayPause(int deck)
{
    setOn(deckPath(deck, "Track/PlayPause"), true);
    setOn(deckPath(deck, "Track/PlayPause"), false);
}

QString DidiroFixture::writeWav(const QString& name, const qbtest::WavData& data) const
{
    const QString file = dir.filePath(name);
    return qbtest::WavFile::write(file, data) ? file : QString();
}

} // namespace didirotest
