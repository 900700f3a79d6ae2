#include "app/BrellixDidiroBuilder.h"

#include "app/QmlConstants.h"
#include "didiro/BrellixTimer.h"
#include "didiro/Configuration.h"
#include "didiro/mixer/CueChannelControl.h"
#include "didiro/LocationControl.h"
#include "didiro/mixer/Mixer.h"
#include "didiro/mixer/MixerChannelControl.h"
#include "didiro/mixer/MixerControl.h"
#include "didiro/core/AutoPlayControl.h"
#include "didiro/core/BeatInfoSender.h"
#include "didiro/core/BeatInfoSenderControl.h"
#include "didiro/core/BeatKeeperControl.h"
#include "didiro/core/BrellixDidiro.h"
#include "didiro/core/DeckDoubleControl.h"
#include "didiro/core/GigTimerControl.h"
#include "didiro/core/InstantDoubleControl.h"
#include "didiro/core/KeySyncControl.h"
#include "didiro/core/LegacyControl.h"
#include "didiro/core/MasterControl.h"
#include "didiro/core/NetworkTimeController.h"
#include "didiro/core/SilenceControl.h"
#include "didiro/core/SyncControl.h"
#include "didiro/core/SyncUpdater.h"
#include "didiro/deck/Deck.h"
#include "didiro/deck/DeckDeviceHost.h"
#include "didiro/deck/DeckLoadListener.h"
#include "didiro/deckcontrol/DeckAudibleTimeCalculator.h"
#include "didiro/deckcontrol/DeckControl.h"
#include "didiro/trackdata/ITrackDataFactory.h"
#include "didiro/transport/AutoPlayControlInterface.h"
#include "library/LibrarianController.h"
#include "statemap/bridges/FreezeDetectorController.h"
#include "network/exchange/NetworkExchangeHostEnumerator.h"
#include "statemap/translators/ActionTriggerTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/RedirectProperty.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"
#include "tables/LoggingCategories.h"

#include <QDebug>

#include <cstring>
#include <string>

namespace {

// Type code and payload of a ping.
constexpr int32_t kPingType = 9;

zul::refptr<Property> listProperty(StateMap* map, Property* given, const char* path)
{
    return zul::refptr<Property>(given ? given : map->getProperty(path));
}

// Selects `text` in a string-list property (an unknown text leaves the selection as it is).
void selectEntry(const zul::refptr<Property>& property, const QString& text)
{
    if (!property)
        return;
    if (auto list = property->translatorAs<StringListTranslator>())
        list->setString(text);
}

// A configuration value as an unsigned number, with whether the configuration has a value.
bool configuredNumber(StateMap* map, const char* key, uint32_t& value)
{
    const QVariant text = map->getValue(std::string("/Configuration/") + key);
    if (!text.isValid() || text.toString().trimmed().isEmpty())
        return false;
    value = text.toString().trimmed().toUInt();
    return true;
}

State pingState()
{
    uint8_t* bytes = nullptr;
    State state(kPingType, static_cast<int32_t>(sizeof(double)), bytes);
    const double zero = 0.0;
    std::memcpy(bytes, &zero, sizeof zero);
    return state;
}

} // namespace

BrellixDidiroBuilder::Result BrellixDidiroBuilder::build(const Inputs& in)
{
    Result result;
    StateMap* map = in.stateMap;
    if (!map)
        return result;
    BrellixAudioInfo localInfo;
    BrellixAudioInfo& audioInfo = in.audioInfo ? *in.audioInfo : localInfo;

    // 1. The didiro; its saved state is attached from here until step 19.
    zul::refptr<BrellixDidiro> didiro(
        new BrellixDidiro(map, in.timer, in.deviceManager, in.locationControl));
    BrellixDidiro* node = didiro.get();
    auto pump = [node] { node->idleAndProcessEvents(); };

    // 2. Audio rates from the device configuration.
    const zul::refptr<Property> sampleRates =
        listProperty(map, in.sampleRates, "/Host/AudioDeviceSampleRates");
    const zul::refptr<Property> upSampleRates =
        listProperty(map, in.upSampleRates, "/Host/AudioDeviceUpSampleRates");
    const zul::refptr<Property> bufferSizes =
        listProperty(map, in.bufferSizes, "/Host/AudioDeviceBufferSizes");
    uint32_t number = 0;
    if (configuredNumber(map, "SampleRate", number)) {
        selectEntry(sampleRates, QString::number(number));
        audioInfo.sampleRate = number;
    }
    const bool hasBufferSize = configuredNumber(map, "DefaultBufferSize", number);
    const uint32_t bufferSize = number;
    if (hasBufferSize)
        selectEntry(bufferSizes, QString::number(bufferSize));
    if (configuredNumber(map, "UpsamplingRate", number)) {
        selectEntry(upSampleRates, QString::number(number));
        if (hasBufferSize)
            selectEntry(bufferSizes, QString::number(bufferSize));
    }
    if (lcBrellix().isInfoEnabled()) {
        qCInfo(lcBrellix) << "Sample rate:" << audioInfo.sampleRate;
        auto ups = upSampleRates ? upSampleRates->translatorAs<StringListTranslator>()
                                 : zul::refptr<StringListTranslator>();
        qCInfo(lcBrellix) << "Upsampling rates:" << (ups ? ups->entries() : QStringList());
    }
    if (audioInfo.sampleRate == 0)
        audioInfo.sampleRate = kFallbackSampleRate;

    // 3. The deck-set file types of the sampler and pattern decks.
    pump();
    if (Configuration::isZULDJ(map)) {
        if (auto types = zul::refptr<Property>(map->getProperty("/Client/SupportedFileTypes"))
                             ->translatorAs<StringListTranslator>()) {
            for (QLatin1String type : {QmlConstants::kFileExtensionJsonClipDeckSet,
                                       QmlConstants::kFileExtensionClipDeckSet,
                                       QmlConstants::kFileExtensionJsonDrumDeckSet,
                                       QmlConstants::kFileExtensionDrumDeckSet})
                types->addEntry(type);
        }
    }

    // 4. Control-state nodes.
    pump();
    didiro->controlStates =
        zul::refptr<RefcountedStateNode>(new RefcountedStateNode(node, "ControlStates", map));
    didiro->faderControlStates = zul::refptr<RefcountedStateNode>(
        new RefcountedStateNode(node, "ControlStatesForFaders", map));

    // 5. Room for the decks; the number of quick cues.
    pump();
    const int numberOfDecks = static_cast<int>(Configuration::numberOfDecks(map));
    didiro->deckControls.reserve(static_cast<size_t>(numberOfDecks));
    didiro->numQuickCuesProperty =
        node->createProperty("NumQuickCues", State::createIntegerWithValue(8, 0, 8), 0);

    // 6. The track data factory.
    didiro->trackDataFactory = in.trackDataFactory;

    // 7. Mixer.
    didiro->mixerControl =
        zul::refptr<MixerControl>(new MixerControl(node, map, in.locationControl));
    didiro->mixer = didiro->mixerControl->mixer();
    didiro->mixer->setSampleRate(float(didiro->sampleRate()));

    // 8. Auto-play.
    didiro->autoPlayControl =
        zul::refptr<AutoPlayControl>(new AutoPlayControl(node, map, in.librarianController));
    // It follows the library's track list.
    if (in.librarianController)
        didiro->autoPlayControl->setLibraryController(
            in.librarianController->libraryControllerInterface());

    // 9. The decks.
    zul::refptr<ITrackDataFactory> trackDataFactory = in.trackDataFactory;
    const zul::refptr<AutoPlayControlInterface> autoPlay(didiro->autoPlayControl.get());
    for (int k = 0; k < numberOfDecks; ++k) {
        pump();
        zul::refptr<DeckControl> deck(
            new DeckControl(trackDataFactory, in.locationControl, didiro->mixerControl.get(),
                            autoPlay, node, k, map, in.timer, zul::refptr<DeckDeviceHost>()));
        didiro->deckControls.push_back(deck);
        node->addChild(deck.get());
    }

    // 10. The decks know each other and the auto-play control, and follow the sample rate.
    for (const auto& deck : didiro->deckControls) {
        deck->setOtherDecks(didiro->deckControls);
        deck->setAutoPlayControl(autoPlay);
        deck->setSampleRate(didiro->sampleRate());
    }
    for (const auto& deck : didiro->deckControls)
        deck->listenToOtherDecks(didiro->deckControls);

    // 11. Audible-time calculators.
    pump();
    for (int k = 0; k < numberOfDecks; ++k) {
        zul::refptr<DeckAudibleTimeCalculator> calculator(
            new DeckAudibleTimeCalculator(k, didiro->mixerControl.get(), didiro->deckControls));
        calculator->setAudioFormat(float(didiro->sampleRate()), float(didiro->largestBlock()));
        didiro->audibleTimeCalculators.push_back(calculator);
    }

    // 12.
    didiro->setDecksReady(true);
    node->addChild(didiro->mixerControl.get());

    // 13. Master section; its tempo is applied in step 34.
    didiro->masterControl =
        zul::refptr<MasterControl>(new MasterControl(node, map, in.timer, didiro->deckControls));
    node->addChild(didiro->masterControl.get());
    const double startTempo = didiro->masterControl->masterTempoValue();

    // 14. Gig timer.
    didiro->gigTimerControl = zul::refptr<GigTimerControl>(new GigTimerControl(node, map));
    node->addChild(didiro->gigTimerControl.get());

    // 15. The didiro's own properties.
    pump();
    didiro->mixerModeProperty = node->createProperty(
        "MixerMode", State::makeTwoState(true, true, "External", "Internal", false),
        StateNode::Persistent);
    didiro->saveStateProperty =
        node->createProperty("SaveState", State::makeActionTrigger("", ""), StateNode::Observe);

    // 16. A ping as a user request.
    pump();
    map->getProperty("/Ping")->requestState(pingState(), true);

    // 17. Known controllers are set up automatically when the preferences ask for it.
    pump();
    {
        zul::refptr<Property> autoSetup =
            map->findProperty("/Client/Preferences/AutoSetupKnownDevices");
        zul::refptr<Property> autoDetect =
            map->findProperty("/Didiro/ControllerDevicesControl/AutoDetect");
        auto setupOn = autoSetup ? autoSetup->translatorAs<TwoStateTranslator>()
                                 : zul::refptr<TwoStateTranslator>();
        if (setupOn && setupOn->state() && autoDetect && autoDetect->translator()) {
            if (auto trigger = autoDetect->translatorAs<TwoStateTranslator>())
                trigger->setState(true);
        }
    }

    // 18.-19. The saved state stops applying here.
    pump();
    didiro->detachSavedState();

    // 20. Sync.
    didiro->syncControl = zul::refptr<SyncControl>(
        new SyncControl(node, map, didiro->deckControls, didiro->audibleTimeCalculators));
    didiro->syncControl->setUp(didiro->syncUpdater(), in.timer, didiro->mixerControl.get());
    didiro->syncControl->keySyncControl()->setKeyTargets(
        {didiro->keyTargets[0], didiro->keyTargets[1]});

    // 21. Deck doubling.
    didiro->deckDoubleControl = zul::refptr<DeckDoubleControl>(
        new DeckDoubleControl(node, map, didiro->syncControl.get(), didiro->deckControls));

    // 22. The mixer follows the didiro's rate, the cue channel's metronome the global sync
    // group, and every deck channel plays its deck's current player.
    if (didiro->mixerControl->hasMixer()) {
        didiro->mixer->setSampleRate(float(didiro->sampleRate()));
        if (CueChannelControl* cue = didiro->mixerControl->cueControl())
            cue->attachSyncGroup(didiro->syncUpdater()->group(0).syncGroup());
        const auto& channels = didiro->mixerControl->channelControls();
        for (size_t c = 0; c < channels.size(); ++c) {
            auto type = zul::refptr<Property>(map->getProperty("/Didiro/Mixer/Channel" +
                                                               std::to_string(c + 1) + "/DSPType"))
                            ->translatorAs<StringListTranslator>();
            if (channels[c])
                channels[c]->setDspType(type ? std::max(0, type->index()) : 0);
        }
    }

    // 23. Beat keeper.
    didiro->beatKeeperControl = zul::refptr<BeatKeeperControl>(
        new BeatKeeperControl(node, map, didiro->deckControls, didiro->syncControl.get()));

    // 24. Every property is announced once; observers that must not act test the flag.
    map->setAnnouncingAll(true);
    for (const zul::refptr<Property>& property : map->properties())
        property->notifyStateChanged();
    map->setAnnouncingAll(false);

    // 25. The decks are started.
    for (const auto& deck : didiro->deckControls) {
        if (Deck* current = deck->currentDeck())
            current->completeStartup();
    }

    // 26. The decks' beat information.
    std::vector<zul::refptr<networkService::BeatInfoInterface>> beatInfo;
    for (const auto& deck : didiro->deckControls)
        beatInfo.push_back(zul::refptr<networkService::BeatInfoInterface>(deck.get()));

    // 27. The deck count, from its initial state.
    didiro->deckCountProperty = node->createProperty(
        "DeckCount",
        State::createIntegerWithValue(numberOfDecks, 1,
                                      std::max(1, static_cast<int>(didiro->deckControls.size()))),
        StateNode::Persistent);

    // 28. Network tempo and beat services.
    if (in.network) {
        didiro->networkTimeController = zul::refptr<networkService::NetworkTimeController>(
            new networkService::NetworkTimeController(in.network));
        didiro->beatInfoSender = zul::refptr<networkService::BeatInfoSender>(
            new networkService::BeatInfoSender(in.network));
        didiro->beatInfoSender->setBeatInfoInterfaces(beatInfo);
        didiro->beatInfoSender->resizeBeatRecords(beatInfo.size());
        didiro->beatInfoSenderControl = zul::refptr<BeatInfoSenderControl>(
            new BeatInfoSenderControl(node, map, didiro->beatInfoSender.get()));
        node->addChild(didiro->beatInfoSenderControl.get());
        if (zulNetworkExchange::HostEnumerator* enumerator =
                didiro->beatInfoSender->hostEnumerator())
            enumerator->start();
    }

    // 29. Network sync.
    if (didiro->syncControl)
        didiro->syncControl->setUpNetworkSync(in.network, didiro->networkTimeController.get());

    // 30. Instant doubling.
    for (const auto& deck : didiro->deckControls) {
        zul::refptr<InstantDoubleControl> instantDouble(
            new InstantDoubleControl(deck.get(), map, deck->deckIndex(), deck->timer(), in.network,
                                     in.deviceManager, didiro->beatInfoSenderControl.get()));
        instantDouble->setBeatInfoInterfaces(beatInfo);
        instantDouble->setNetworkTimeController(didiro->networkTimeController.get());
        deck->setInstantDoubleControl(zul::refptr<DeckLoadListener>(instantDouble.get()));
        didiro->instantDoubleControls.push_back(instantDouble);
    }

    // 31. The didiro runs: its audio blocks and idle ticks work from here on.
    didiro->startIdleTimer(BrellixDidiro::kIdleInterval);
    didiro->setInitialized(true);
    if (in.timer)
        in.timer->setEnabled(true);

    // 32. Silence detection.
    {
        zul::refptr<Property> silent(map->getProperty("/Didiro/Silent"));
        silent->requestState(State::makeTwoState(true, true, "Yes", "No", false), true);
        didiro->silenceControl =
            zul::refptr<SilenceControl>(new SilenceControl(map, numberOfDecks));
    }

    // 33. Older paths of the deck tempo.
    didiro->legacyControl = zul::refptr<LegacyControl>(new LegacyControl(node, map));
    didiro->legacyControl->redirectOlderPaths();

    // 34.-35.
    didiro->masterControl->setMasterTempo(startTempo);
    didiro->setAudioInfo(audioInfo);

    // 36.-37.
    result.didiro = didiro;
    result.audioProbe =
        zulFreezeDetector::Controller::instance()->createProbe(QStringLiteral("Audio"));
    return result;
}
