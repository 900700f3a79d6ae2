#include "didiro/deckcontrol/DeckControl.h"

#include "didiro/BrellixTimer.h"
#include "didiro/Configuration.h"
#include "didiro/DidiroConstants.h"
#include "didiro/mixer/MixerChannelControl.h"
#include "didiro/mixer/Mixer.h"
#include "didiro/mixer/MixerControl.h"
#include "didiro/deck/BeatGridControl.h"
#include "didiro/deck/BeatJumpControl.h"
#include "didiro/deck/DeckDeviceHost.h"
#include "didiro/deck/DeckLoadListener.h"
#include "didiro/deck/TrackDeck.h"
#include "didiro/deck/TrackDeckControl.h"
#include "didiro/deck/TrackDeckControlInjection.h"
#include "didiro/deck/LoopRollControl.h"
#include "didiro/deck/SlicerControl.h"
#include "didiro/deck/TimeDisplayControl.h"
#include "didiro/deckparts/LoopControl.h"
#include "didiro/deckparts/QuickCueControl.h"
#include "didiro/events/EventManager.h"
#include "didiro/events/OtherStackListener.h"
#include "didiro/events/PositionModifierStack.h"
#include "didiro/trackdata/ITrackData.h"
#include "didiro/trackdata/ITrackDataFactory.h"
#include "didiro/deckcontrol/ConstructionHold.h"
#include "didiro/deckcontrol/DeckPadControl.h"
#include "didiro/deckcontrol/DeckScratchReceiver.h"
#include "didiro/deckcontrol/DeckSubMixControl.h"
#include "didiro/deckparts/JogWheelScratchControl.h"
#include "didiro/deckparts/MotorizedPlatterScratchControl.h"
#include "didiro/deckparts/MouseScratchControl.h"
#include "didiro/deckparts/ScratchControl.h"
#include "didiro/deckparts/SpeedSliderControl.h"
#include "didiro/transport/AutoPlayControlInterface.h"
#include "didiro/transport/DeckSyncInterface.h"
#include "didiro/transport/PlayCueControl.h"
#include "didiro/transport/PlayPauseCueStutterMachine.h"
#include "didiro/deck/DeckProperties.h"
#include "statemap/translators/ActionHoldTranslator.h"
#include "statemap/translators/ActionTriggerTranslator.h"
#include "statemap/translators/ByteArrayTranslator.h"
#include "statemap/translators/ColorTranslator.h"
#include "statemap/translators/ExternalControllerTranslator.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/PlatterMidiTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/RedirectProperty.h"
#include "statemap/tree/SimpleFilter.h"
#include "statemap/base/TaskQueue.h"
#include "statemap/tree/StateMap.h"
#include "tables/LoggingCategories.h"

#include <QColor>
#include <QFileInfo>
#include <QThread>

namespace {

using deckprops::isOn;
using deckprops::setOn;

// The platter colour while the deck is faded out on a linked mixer in on-air mode.
const QColor kFadedOutJogColor(215, 215, 215, 255);
// Below this level on the linked mixer the deck counts as faded out.
constexpr float kFadedOutLevel = 0.1f;
// "TrackLoadSource" of a load through the deck control.
constexpr int kLoadSourceDeckControl = 1;

enum Flags : int {
    Observe = StateNode::Observe,
    Force = StateNode::Force,
    Persistent = StateNode::Persistent,
    Listed = StateNode::Listed,
    Second = StateNode::SecondAttribute,
};

bool hasTwoState(const zul::refptr<Property>& property)
{
    return property && property->translatorAs<TwoStateTranslator>();
}

QString textOf(const zul::refptr<Property>& property)
{
    if (!property)
        return QString();
    zul::refptr<Translator> t = property->translator();
    return t ? t->toString() : QString();
}

State colourState()
{
    return State::createColor(QColor(Qt::white));
}

State normalizedLevel()
{
    return State::makeNormalizedFloat("%f", 0, nullptr, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f);
}

} // namespace

// ---- Statics
// ---------------------------------------------------------------------------------------

const QStringList& DeckControl::deckTypeNames()
{
    static const QStringList names{QStringLiteral("Track Deck"), QStringLiteral("Clip Deck"),
                                   QStringLiteral("BPC Deck")};
    return names;
}

QString DeckControl::deckTypeNameForPath(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    if (!suffix.isEmpty()) {
        const QString extension = QLatin1Char('.') + suffix;
        if (extension == QLatin1String(".jdrumset") || extension == QLatin1String(".drumset"))
            return deckTypeNames().at(PatternDeckType);
        if (extension == QLatin1String(".jclipset") || extension == QLatin1String(".clipset"))
            return deckTypeNames().at(SamplerDeckType);
    }
    return deckTypeNames().at(TrackDeckType);
}

// ---- Construction
// ----------------------------------------------------------------------------------

DeckControl::DeckControl(zul::refptr<ITrackDataFactory> trackDataFactory, LocationControl*,
                         MixerControl* mixerControl, zul::refptr<AutoPlayControlInterface> autoPlay,
                         StateNode* parent, int deckIndex, StateMap* stateMap, BrellixTimer* timer,
                         zul::refptr<DeckDeviceHost> deviceHost)
    : QObject(nullptr),
      RefcountedStateNode(parent, DidiroConstants::makeIndexedName("Deck", deckIndex), stateMap),
      m_deckIndex(deckIndex), m_mixerControl(mixerControl), m_timer(timer),
      m_loadTasks(std::make_unique<zul::TaskQueue>())
{
    const ConstructionHold hold(*this);
    // 2. The tempo slider (its properties lie directly under the deck node).
    m_speedSlider =
        zul::refptr<SpeedSliderControl>(new SpeedSliderControl(this, stateMap, deckIndex));

    // 3.-5. Sync and colour properties, the current-colour redirect, the on-air preference.
    createSyncAndColourProperties(stateMap);

    // 6.-10. The track deck control (the active player), the scratch group, activation and the
    // registration of the players with the mixer channel.
    createTrackDeckAndScratchGroup(trackDataFactory, autoPlay, deviceHost, stateMap);

    // 11. The sub-mix control.
    m_subMix = zul::refptr<DeckSubMixControl>(new DeckSubMixControl(this, stateMap, deckIndex));
    addChild(m_subMix.get());

    // 12.-16. and 18., 20., 21.: the deck type, loading, playing and remote properties.
    createLoadAndPlayProperties(stateMap);

    // 22.-23. Mirrored levels of the mixer channel and the linked mixer.
    if (stateMap && Configuration::channelVolumeControl(stateMap)) {
        const std::string channel = "/Didiro/Mixer/Channel" + std::to_string(deckIndex + 1);
        m_channelVolume = lookUp(stateMap, channel + "/Volume/Level");
        m_postCrossfadeLevel = lookUp(stateMap, channel + "/Crossfader/PostCrossfadeLevel");
        m_channelVolume->addObserver(this);
        m_postCrossfadeLevel->addObserver(this);
    }
    m_mixerUuid = lookUp(stateMap, "/Client/KorvelConnect/MixerUuid", true);
}

std::string DeckControl::deckPath(const char* suffix) const
{
    return "/Didiro/Deck" + std::to_string(m_deckIndex + 1) + suffix;
}

zul::refptr<Property> DeckControl::lookUp(StateMap* map, const std::string& path, bool observe)
{
    if (!map)
        return zul::refptr<Property>();
    zul::refptr<Property> property(map->getProperty(path));
    if (observe)
        property->addObserver(this);
    return property;
}

void DeckControl::createSyncAndColourProperties(StateMap* map)
{
    m_sync = createProperty("Sync", State::makeActionTrigger("Off", "On"),
                            Force | Persistent | Listed | Second);
    m_unSync = createProperty("UnSync", State::makeActionTrigger("No Action", "Trigger Action"),
                              Force | Persistent | Listed);
    m_syncMode = createProperty(
        "SyncMode",
        State::makeStringList(QStringList{QStringLiteral("Off"), QStringLiteral("TempoSync"),
                                          QStringLiteral("BeatOrBarSync")}),
        Observe | Force | Persistent | Listed | Second);
    createProperty("SyncLEDState", State::makeTwoState(false, false, "Off", "On", false),
                   Force | Second);
    m_deckIsMaster =
        createProperty("DeckIsMaster", State::makeTwoState(false, false, "Off", "On", false),
                       Force | Persistent | Second);
    m_setDeckToSyncMaster = createProperty("SetDeckToSyncMaster",
                                           State::makeActionTrigger("No Action", "Trigger Action"),
                                           Force | Persistent | Listed);

    // The file types the deck accepts: the client's list, and the set files of the sampler and
    // pattern decks unless the deck type is locked.
    QStringList types;
    if (map) {
        if (zul::refptr<Property> client = map->findProperty("/Client/SupportedFileTypes")) {
            if (auto list = client->translatorAs<StringListTranslator>())
                types = list->entries();
        }
        if (!Configuration::lockDeckType(map)) {
            types << QStringLiteral(".jdrumset") << QStringLiteral(".drumset")
                  << QStringLiteral(".jclipset") << QStringLiteral(".clipset");
        }
    }
    m_supportedFileTypes = createProperty("SupportedFileTypes", State::makeStringList(types), 0);
    m_deckFaderVolume = createProperty("DeckFaderVolume", normalizedLevel(), Listed | Second);
    m_externalMixerVolume =
        createProperty("ExternalMixerVolume", normalizedLevel(), Observe | Force | Listed | Second);
    m_color = createProperty("Color", colourState(), Observe | Force | Second);
    m_jogColor = createProperty("JogColor", colourState(), Force | Second);

    // 4. The current colour of the platter display on the units that show it.
    if (map) {
        const QString name = Configuration::name(map);
        if (name == QLatin1String("QB21") || name == QLatin1String("QB24")) {
            m_currentColor = zul::refptr<RedirectProperty>(
                map->getRedirectProperty(getPath() + "/CurrentColor"));
            m_currentColor->redirect(m_jogColor->path());
        }
    }

    // 5. The on-air preference (reported at once: sets the jog colour).
    m_onAirMode = lookUp(map, "/Client/Preferences/Profile/Application/OnAirMode", true);
}

void DeckControl::createTrackDeckAndScratchGroup(zul::refptr<ITrackDataFactory> trackDataFactory,
                                                 zul::refptr<AutoPlayControlInterface> autoPlay,
                                                 zul::refptr<DeckDeviceHost> deviceHost,
                                                 StateMap* map)
{
    MixerChannelControl* channel =
        m_mixerControl ? m_mixerControl->channelControl(static_cast<unsigned>(m_deckIndex))
                       : nullptr;

    // 6. The track deck control becomes the active player.
    m_trackDeckControl = zul::refptr<TrackDeckControl>(
        new TrackDeckControl(trackDataFactory, this, m_deckIndex, map, m_timer.get(), m_speedSlider,
                             zul::refptr<MixerChannelControl>(channel), autoPlay, deviceHost));
    m_activePlayer.store(m_trackDeckControl.get(), std::memory_order_release);
    // The tempo slider applies its tempo changes to the track deck.
    if (m_speedSlider)
        m_speedSlider->setTrackDeckControl(
            zul::refptr<SpeedSliderTrackDeckInterface>(m_trackDeckControl.get()));

    // 7. The scratch group: a nameless node whose members' properties lie under the deck node. It
    // is not one of the deck node's children.
    m_scratchGroup = zul::refptr<ScratchControl>(new ScratchControl(this, map, this));
    createScratchMembers(map);
    addChild(m_trackDeckControl.get());
    // The group drives the track deck's audio, and the track deck control receives the gestures
    // of the member holding the deck's scratch connection.
    m_scratchGroup->setContent(zul::refptr<ScratchReceiver>(m_trackDeckControl.get()));
    if (m_scratchRegistry) {
        m_scratchRegistry->setReceiver(zul::refptr<ScratchReceiver>(new DeckScratchReceiver(
            zul::refptr<TrackDeckControlInjection>(m_trackDeckControl.get()))));
    }

    // 8. The sampler and pattern players of the "ZULDJ" configuration come later; without them
    // the deck refuses those deck types.

    // 9. Activate the active player.
    m_trackDeckControl->setActive(true);

    // 10. The players' DSP objects feed the deck's mixer channel.
    if (channel) {
        if (zul::refptr<TrackDeck> trackDeck = m_trackDeckControl->getTrackDeck())
            channel->registerDeckDsp(TrackDeckType, trackDeck.get());
    }
}

void DeckControl::createScratchMembers(StateMap* map)
{
    m_scratchRegistry = zul::refptr<ScratchConnectionRegistry>(new ScratchConnectionRegistry());
    const auto add = [this](const zul::refptr<ScratchControlBase>& member) {
        m_scratchGroup->addScratchMode(member);
        m_scratchMembers.push_back(member);
    };
    const State released = State::makeTwoState(false, false, "Wheel Released", "Wheel Held", false);

    // The jog wheel, always.
    zul::refptr<JogWheelScratchControl> jog(new JogWheelScratchControl(map, m_scratchRegistry));
    add(jog);
    createProperty("ExternalScratchWheelMove", State::makeDeltaAction(), 0);
    createProperty("ExternalScratchWheelPhaseMove", State::makeDeltaAction(), 0);
    createProperty("ExternalScratchWheelLoopInMove", State::makeDeltaAction(), 0);
    createProperty("ExternalScratchWheelLoopOutMove", State::makeDeltaAction(), 0);
    createProperty("ExternalScratchWheelTouch", released, 0);
    createProperty("ExternalScratchWheelScratchEnable",
                   State::makeTwoState(false, false, "Disabled", "Enabled", false), Persistent);
    if (map)
        jog->observeDeck(getPath());

    // The mouse, unless the unit is a player or a console.
    if (!map || !Configuration::isPlayerOrConsole(map)) {
        zul::refptr<MouseScratchControl> mouse(new MouseScratchControl(map, m_scratchRegistry));
        add(mouse);
        createProperty("MouseScratchOrNudge", State::makeDeltaAction(), 0);
        createProperty("MouseScratchTouch",
                       State::makeTwoState(false, false, "Mouse Released", "Mouse Held", false), 0);
        if (map)
            mouse->observeDeck(getPath());
    }

    // The motorised platter, when the unit has one.
    if (map && Configuration::flag(map, "MotorizedPlatters")) {
        zul::refptr<MotorizedPlatterScratchControl> platter(
            new MotorizedPlatterScratchControl(map, m_scratchRegistry));
        add(platter);
        const State off = State::makeTwoState(false, false, "", "", false);
        createProperty("MotorizedPlatterMove", PlatterMidiTranslator::makeState(0.0, 0.0, 0.0), 0);
        createProperty("ExternalPlatterCorruptData", off, 0);
        createProperty("ExternalPlatterSpeedOutOfRange", off, 0);
        createProperty("ExternalPlatterStopImmediately", State::makeActionTrigger("", ""), 0);
        createProperty(
            "ExternalPlatterMotorSpeed",
            State::makeNormalizedFloat("%.0f%%", 0, nullptr, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f), 0);
        createProperty("ExternalPlatterMotorOn", off, 0);
        createProperty("ExternalPlatterLayerActive", off, 0);
        createProperty("PlatterUserAction", off, 0);
        createProperty("MotorizedPlatterScratch", off, 0);
        createProperty("ExternalPlatterIgnoreNextRamp", State::makeActionTrigger("", ""), 0);
        platter->observeDeck(getPath());
    }
}

void DeckControl::createLoadAndPlayProperties(StateMap* map)
{
    const bool locked = map && Configuration::lockDeckType(map);

    // 12. The deck type; a locked type starts as "Track Deck" and refuses every request.
    m_type = createProperty("Type", State::makeStringList(deckTypeNames()),
                            locked ? (Observe | Force | Persistent | Listed | Second)
                                   : (Observe | Persistent | Listed | Second));
    if (locked && m_type) {
        m_typeFilter = zul::refptr<SimpleFilter>(new SimpleFilter(false));
        m_type->addFilter(m_typeFilter.get());
    }

    // 13.-14.
    m_dspType = lookUp(map, "/Didiro/Mixer/Channel" + std::to_string(m_deckIndex + 1) + "/DSPType");
    m_loadToDeck = createProperty("LoadToDeck", State::createEmptyString(), Observe | Force);
    m_unload = createProperty("Unload", State::makeActionTrigger("Off", "On"), Observe);
    m_trackUnload = lookUp(map, deckPath("/Track/Unload"));
    m_bpcClearDeck = lookUp(map, deckPath("/BPC/ClearDeck"));
    m_samplerClearDeck = lookUp(map, deckPath("/Sampler/ClearDeck"));
    m_trackName = lookUp(map, getPath() + "/Track/TrackName");
    m_albumArt = createProperty("AlbumArt", ByteArrayTranslator::makeState(QByteArray()), 0);
    m_trackPlayPause = lookUp(map, deckPath("/Track/PlayPause"));
    m_trackPlayPauseLed = lookUp(map, deckPath("/Track/PlayPauseLEDState"));
    {
        std::lock_guard<std::mutex> lock(m_playStateMutex);
        m_currentPlayState = m_trackPlayPauseLed;
    }
    m_samplerGlobalPlay = lookUp(map, deckPath("/Sampler/GlobalPlay"));
    m_bpcPlay = lookUp(map, deckPath("/BPC/Play"));
    m_autoPflDeckIndex = lookUp(map, "/Didiro/Mixer/AutoPFLDeckIndex");

    // 15. Play and its mirror; the remote requests, filtered until the preference allows them.
    m_play = createProperty("Play", State::makeTwoState(false, false, "Pause", "Play", false),
                            Observe | Force | Listed);
    m_playState = createProperty(
        "PlayState", State::makeTwoState(false, false, "Pause", "Play", false), Force | Second);
    m_remoteFilter = zul::refptr<SimpleFilter>(new SimpleFilter(false));
    m_remoteStart = createProperty("RemoteStart", State::makeActionTrigger("", ""), Observe);
    m_remoteStop = createProperty("RemoteStop", State::makeActionTrigger("", ""), Observe);
    if (m_remoteStart)
        m_remoteStart->addFilter(m_remoteFilter.get());
    if (m_remoteStop)
        m_remoteStop->addFilter(m_remoteFilter.get());
    m_remoteStartStop =
        lookUp(map, "/Client/Preferences/Profile/Application/RemoteStartStop", true);

    // 16. The active player's play state, and its path.
    m_rejectedContentFlash = createProperty("RejectedContentFlash",
                                            State::makeActionTrigger("Off", "On"), Force | Second);
    m_playStatePath = createProperty(
        "PlayStatePath",
        State::makeString(m_trackPlayPauseLed ? m_trackPlayPauseLed->path() : std::string()),
        Observe | Force | Second);
    if (zul::refptr<Property> current = currentPlayState())
        current->addObserver(this);

    // 17. The pads.
    m_pads =
        zul::refptr<DeckPadControl>(new DeckPadControl(this, m_type, map, m_deckIndex, "Pads"));
    addChild(m_pads.get());

    // 18. Streaming download state (set by others).
    createProperty("PreparingDownload", State::makeTwoState(false, false, "No", "Yes", false), 0);
    createProperty("Downloading", State::makeTwoState(false, false, "No", "Yes", false), 0);
    createProperty("DownloadProgress", State::createIntegerWithValue(0, 0, 100), Force);
    createProperty("PlayAfterDownload", State::makeTwoState(false, false, "No", "Yes", false), 0);

    // 19. A second row of pads on the units that have one.
    if (map && (Configuration::isRV14(map) || Configuration::isZidedaZiz(map))) {
        m_pads2 = zul::refptr<DeckPadControl>(
            new DeckPadControl(this, m_type, map, m_deckIndex, "Pads2"));
        addChild(m_pads2.get());
    }

    // 20.-21.
    m_bpcLoadAll = lookUp(map, deckPath("/BPC/LoadAll"));
    m_samplerLoadAll = lookUp(map, deckPath("/Sampler/LoadAll"));
    m_beatNumber = createProperty("BeatNumber", State::createIntegerWithValue(0, -1, 3), Force);
    m_onBeatWithOtherDecks = createProperty(
        "OnBeatWithOtherDecks", State::makeTwoState(false, false, "No", "Yes", false), Force);
}

DeckControl::~DeckControl()
{
    // Stop hearing changes before the members go.
    for (const zul::refptr<Property>& property : observedProperties())
        property->removeObserver(this);
    if (m_remoteStop && m_remoteFilter)
        m_remoteStop->removeFilter(m_remoteFilter.get());
    if (m_remoteStart && m_remoteFilter)
        m_remoteStart->removeFilter(m_remoteFilter.get());
    if (m_type && m_typeFilter)
        m_type->removeFilter(m_typeFilter.get());
    m_activePlayer.store(nullptr);
    // The track deck goes back to its own placeholder scratch interface.
    if (m_scratchGroup)
        m_scratchGroup->setContent(zul::refptr<ScratchReceiver>());
    if (m_scratchRegistry)
        m_scratchRegistry->setReceiver(zul::refptr<ScratchReceiver>());

    // The members in the reverse of their order: the remote filter first, the track deck
    // control last.
    m_loadTasks.reset();
    m_remoteFilter.reset();
    m_timer.reset();
    m_mixerUuid.reset();
    m_postCrossfadeLevel.reset();
    m_channelVolume.reset();
    m_deckFaderVolume.reset();
    m_externalMixerVolume.reset();
    m_onAirMode.reset();
    m_currentColor.reset();
    m_jogColor.reset();
    m_color.reset();
    m_rejectedContentFlash.reset();
    m_samplerLoadAll.reset();
    m_bpcLoadAll.reset();
    m_setDeckToSyncMaster.reset();
    m_deckIsMaster.reset();
    m_syncMode.reset();
    m_unSync.reset();
    m_sync.reset();
    m_typeFilter.reset();
    m_onBeatWithOtherDecks.reset();
    m_beatNumber.reset();
    m_autoPflDeckIndex.reset();
    m_bpcPlay.reset();
    m_samplerGlobalPlay.reset();
    m_trackPlayPauseLed.reset();
    m_trackPlayPause.reset();
    m_playStatePath.reset();
    {
        std::lock_guard<std::mutex> lock(m_playStateMutex);
        m_currentPlayState.reset();
    }
    m_remoteStartStop.reset();
    m_remoteStop.reset();
    m_remoteStart.reset();
    m_playState.reset();
    m_play.reset();
    m_supportedFileTypes.reset();
    m_albumArt.reset();
    m_trackName.reset();
    m_samplerClearDeck.reset();
    m_bpcClearDeck.reset();
    m_trackUnload.reset();
    m_unload.reset();
    m_loadToDeck.reset();
    m_dspType.reset();
    m_type.reset();
    m_instantDouble.reset();
    m_subMix.reset();
    m_scratchMembers.clear();
    m_scratchRegistry.reset();
    m_scratchGroup.reset();
    m_speedSlider.reset();
    m_mixerControl.reset();
    m_pads2.reset();
    m_pads.reset();
    m_trackDeckControl.reset();
}

// ---- Accessors and wiring
// ----------------------------------------------------------------------------

zul::refptr<TrackDeckControl> DeckControl::getTrackDeckControl() const
{
    return m_trackDeckControl;
}

bool DeckControl::hasPlayerForType(int type) const
{
    // Only the track deck exists so far; the sampler and pattern players come later.
    return type == TrackDeckType && m_trackDeckControl;
}

MixerControl* DeckControl::mixerControl() const
{
    return m_mixerControl.get();
}

BrellixTimer* DeckControl::timer() const
{
    return m_timer.get();
}

zul::refptr<SpeedSliderControl> DeckControl::speedSliderControl() const
{
    return m_speedSlider;
}

zul::refptr<ScratchControl> DeckControl::scratchControl() const
{
    return m_scratchGroup;
}

zul::refptr<DeckSubMixControl> DeckControl::subMixControl() const
{
    return m_subMix;
}

zul::refptr<DeckPadControl> DeckControl::padControl() const
{
    return m_pads;
}

zul::refptr<DeckPadControl> DeckControl::secondPadControl() const
{
    return m_pads2;
}

zul::refptr<DeckLoadListener> DeckControl::instantDoubleControl() const
{
    return m_instantDouble;
}

std::vector<zul::refptr<ScratchControlBase>> DeckControl::scratchMembers() const
{
    return m_scratchMembers;
}

void DeckControl::setOtherDecks(const std::vector<zul::refptr<DeckControl>>& decks)
{
    std::vector<zul::weakptr<Deck>> others;
    others.reserve(decks.size());
    for (const zul::refptr<DeckControl>& deck : decks) {
        zul::refptr<TrackDeckControl> track = deck ? deck->getTrackDeckControl() : nullptr;
        others.emplace_back(track ? zul::weakptr<Deck>(static_cast<Deck*>(track.get()))
                                  : zul::weakptr<Deck>());
    }
    if (m_trackDeckControl)
        m_trackDeckControl->setOtherDecks(others);
}

std::vector<OtherStackListener*> DeckControl::otherStackListeners() const
{
    std::vector<OtherStackListener*> listeners;
    if (!m_trackDeckControl)
        return listeners;
    if (auto* beatGrid =
            dynamic_cast<OtherStackListener*>(m_trackDeckControl->beatGridControl().get()))
        listeners.push_back(beatGrid);
    if (auto* loops = dynamic_cast<OtherStackListener*>(m_trackDeckControl->loopControl().get()))
        listeners.push_back(loops);
    if (zul::refptr<TrackDeck> deck = m_trackDeckControl->getTrackDeck()) {
        for (OtherStackListener* modifier : deck->stack().otherStackListeners())
            listeners.push_back(modifier);
    }
    return listeners;
}

namespace {

// The event queue of a deck's track deck, or null.
EventManager* deckEventQueue(const zul::refptr<DeckControl>& deck)
{
    zul::refptr<TrackDeckControl> control = deck ? deck->getTrackDeckControl() : nullptr;
    zul::refptr<TrackDeck> trackDeck = control ? control->getTrackDeck() : nullptr;
    return trackDeck ? &trackDeck->eventManager() : nullptr;
}

} // namespace

void DeckControl::listenToOtherDecks(const std::vector<zul::refptr<DeckControl>>& decks)
{
    const int count = int(Configuration::numberOfDecks(stateMap().get()));
    if (count <= 0)
        return;
    m_listenedDecks.clear();
    for (int i = 0; i < count; ++i)
        m_listenedDecks.push_back(size_t(i) < decks.size() ? decks[size_t(i)]
                                                           : zul::refptr<DeckControl>());
    const std::vector<OtherStackListener*> listeners = otherStackListeners();
    for (int j = 0; j < count; ++j) {
        if (j == m_deckIndex)
            continue;
        EventManager* queue = deckEventQueue(m_listenedDecks[size_t(j)]);
        if (!queue) {
            qCWarning(lcBrellixDidiro).nospace()
                << "Deck " << (m_deckIndex + 1) << " cannot listen to deck " << (j + 1)
                << ": it is not a live deck control";
            continue;
        }
        for (OtherStackListener* listener : listeners) {
            listener->startListening(*queue);
            listener->startListeningToCompletions(*queue);
        }
    }
}

void DeckControl::stopListeningToOtherDecks()
{
    const std::vector<OtherStackListener*> listeners = otherStackListeners();
    for (size_t j = 0; j < m_listenedDecks.size(); ++j) {
        if (int(j) == m_deckIndex)
            continue;
        EventManager* queue = deckEventQueue(m_listenedDecks[j]);
        if (!queue)
            continue;
        for (OtherStackListener* listener : listeners) {
            listener->stopListening(*queue);
            listener->stopListeningToCompletions(*queue);
        }
    }
    m_listenedDecks.clear();
}

std::vector<zul::refptr<DeckControl>> DeckControl::listenedDecks() const
{
    return m_listenedDecks;
}

void DeckControl::setAutoPlayControl(const zul::refptr<AutoPlayControlInterface>& control)
{
    if (m_trackDeckControl)
        m_trackDeckControl->setAutoPlayControl(control);
}

void DeckControl::setSyncControl(const zul::refptr<DeckSyncInterface>& syncControl)
{
    m_syncControl = zul::weakptr<DeckSyncInterface>(syncControl);
}

void DeckControl::setInstantDoubleControl(const zul::refptr<DeckLoadListener>& control)
{
    m_instantDouble = control;
    if (m_trackDeckControl)
        m_trackDeckControl->setInstantDoubleControl(control);
}

void DeckControl::setSampleRate(double sampleRate)
{
    for (const zul::refptr<ScratchControlBase>& member : m_scratchMembers)
        member->setSampleRate(sampleRate);
}

networkService::BeatInfoRecord DeckControl::beatInfo() const
{
    // The players live as long as the deck control; the pointer is only swapped.
    const Deck* player = m_activePlayer.load(std::memory_order_acquire);
    return player ? player->beatInfo() : networkService::BeatInfoRecord{};
}

void DeckControl::handTempoToCurrentContent(double tempo)
{
    Deck* player = m_activePlayer.load(std::memory_order_acquire);
    if (player && player != m_trackDeckControl.get())
        player->setSpeedFromTempo(tempo);
}

void DeckControl::reportTempoToSync(double tempo)
{
    if (QThread::currentThread() != thread()) {
        if (m_timer) {
            zul::weakptr<DeckControl> weak(this);
            m_timer->pushDeferredTask([weak, tempo]() {
                if (zul::refptr<DeckControl> self = weak.lock())
                    self->reportTempoToSync(tempo);
            });
        }
        return;
    }
    if (zul::refptr<DeckSyncInterface> sync = m_syncControl.lock())
        sync->reportDeckTempo(tempo);
}

zul::refptr<Property> DeckControl::currentPlayState() const
{
    std::lock_guard<std::mutex> lock(m_playStateMutex);
    return m_currentPlayState;
}

// ---- Reactions
// ---------------------------------------------------------------------------------------

void DeckControl::stateChanged(Property* property)
{
    if (!property)
        return;
    // Presentation-only changes (editable, labels, flashing) of controller-driven values.
    if (zul::refptr<Translator> translator = property->translator()) {
        if (auto* external = dynamic_cast<ExternalControllerTranslator*>(translator.get())) {
            if (external->lastChangeType() > 4)
                return;
        }
    }
    zul::refptr<Property> current = currentPlayState();
    if (property == m_type.get()) {
        if (auto type = m_type->translatorAs<StringListTranslator>())
            setDeckType(type->index());
    } else if (property == m_playStatePath.get()) {
        onPlayStatePathChanged();
    } else if (current && property == current.get()) {
        onCurrentPlayStateChanged(property);
    } else if (property == m_loadToDeck.get()) {
        onLoadToDeck();
    } else if (property == m_unload.get()) {
        onUnload();
    } else if (property == m_play.get() && !m_ownChange.load()) {
        onPlay();
    } else if (property == m_remoteStart.get()) {
        onRemoteStart();
    } else if (property == m_remoteStop.get()) {
        onRemoteStop();
    } else if (property == m_remoteStartStop.get()) {
        if (m_remoteFilter)
            m_remoteFilter->setAnswer(isOn(m_remoteStartStop));
    } else if (property == m_color.get() || property == m_externalMixerVolume.get() ||
               property == m_onAirMode.get()) {
        updateJogColor();
    } else if (property == m_channelVolume.get()) {
        auto level = m_channelVolume->translatorAs<IntegerTranslator>();
        auto fader = m_deckFaderVolume
                         ? m_deckFaderVolume->translatorAs<NormalizedFloatTranslator>()
                         : zul::refptr<NormalizedFloatTranslator>();
        if (level && fader)
            fader->setValue(level->value(), 0, 0);
    } else if (property == m_postCrossfadeLevel.get()) {
        auto level = m_postCrossfadeLevel->translatorAs<NormalizedFloatTranslator>();
        auto external = m_externalMixerVolume
                            ? m_externalMixerVolume->translatorAs<NormalizedFloatTranslator>()
                            : zul::refptr<NormalizedFloatTranslator>();
        if (level && external)
            external->setValue(level->value(), 0, 0);
    } else if (property == m_mixerUuid.get()) {
        if (textOf(m_mixerUuid).isEmpty()) {
            if (auto external =
                    m_externalMixerVolume
                        ? m_externalMixerVolume->translatorAs<NormalizedFloatTranslator>()
                        : zul::refptr<NormalizedFloatTranslator>())
                external->setValueToDefault();
        }
    }
}

void DeckControl::onPlayStatePathChanged()
{
    auto path = m_playStatePath->translatorAs<StringTranslator>();
    zul::refptr<StateMap> map = stateMap();
    if (!path || !map)
        return;
    zul::refptr<Property> next(map->getProperty(path->toString().toStdString()));
    zul::refptr<Property> previous;
    {
        std::lock_guard<std::mutex> lock(m_playStateMutex);
        previous = m_currentPlayState;
        m_currentPlayState = next;
    }
    if (previous == next)
        return;
    if (previous)
        previous->removeObserver(this);
    // Observing reports the state at once: "Play" and "PlayState" follow the new player.
    next->addObserver(this);
}

void DeckControl::onCurrentPlayStateChanged(Property* property)
{
    zul::refptr<Property> changed(property);
    if (!m_playState || !hasTwoState(m_playState) || !hasTwoState(changed))
        return;
    const bool s = isOn(changed);
    if (m_play && isOn(m_play) != s) {
        m_mirror.store(true);
        setOn(m_play, s);
        m_mirror.store(false);
    }
    setOn(m_playState, s);
}

void DeckControl::onLoadToDeck()
{
    zul::refptr<StateMap> map = stateMap();
    if (!map)
        return;
    zul::refptr<Property> lockPlayingDeck(
        map->getProperty("/Client/Preferences/Profile/Application/LockPlayingDeck"));
    if (isOn(m_playState) && textOf(lockPlayingDeck) == QLatin1String("On"))
        return; // refused: the deck plays and playing decks are locked
    const QString path = textOf(m_loadToDeck);
    if (path.isEmpty())
        return;

    if (!Configuration::lockDeckType(map.get())) {
        const QString typeName = deckTypeNameForPath(path);
        if (auto type = m_type ? m_type->translatorAs<StringListTranslator>()
                               : zul::refptr<StringListTranslator>()) {
            if (type->toString() != typeName)
                type->setString(typeName);
        }
    }

    switch (m_deckType.load()) {
    case PatternDeckType:
        if (auto loadAll = m_bpcLoadAll ? m_bpcLoadAll->translatorAs<StringTranslator>()
                                        : zul::refptr<StringTranslator>())
            loadAll->setString(path);
        break;
    case SamplerDeckType:
        if (auto loadAll = m_samplerLoadAll ? m_samplerLoadAll->translatorAs<StringTranslator>()
                                            : zul::refptr<StringTranslator>())
            loadAll->setString(path);
        break;
    case TrackDeckType: queueLoadTask(path); break;
    default: break;
    }
}

void DeckControl::queueLoadTask(const QString& path)
{
    if (!m_trackDeckControl || !m_loadTasks)
        return;
    zul::refptr<DeckControl> self(this);
    m_loadTasks->enqueue(this, [self, path]() { self->runLoadTask(path); });
}

void DeckControl::runLoadTask(const QString& path)
{
    zul::refptr<StateMap> map = stateMap();
    if (!map)
        return;
    zul::refptr<Property> source(map->getProperty(deckPath("/Track/TrackLoadSource")));
    if (auto integer = source->translatorAs<IntegerTranslator>())
        integer->setUnnormalized(kLoadSourceDeckControl);
    if (auto name = m_trackName ? m_trackName->translatorAs<StringTranslator>()
                                : zul::refptr<StringTranslator>())
        name->setString(path);
    if (!path.isEmpty()) {
        zul::refptr<Property> autoPfl(map->getProperty("/Client/Preferences/EnableAutoPFLSelect"));
        if (isOn(autoPfl)) {
            if (auto index = m_autoPflDeckIndex
                                 ? m_autoPflDeckIndex->translatorAs<IntegerTranslator>()
                                 : zul::refptr<IntegerTranslator>())
                index->setUnnormalized(m_deckIndex);
        }
    }
}

void DeckControl::onUnload()
{
    if (!isOn(m_unload))
        return;
    switch (m_deckType.load()) {
    case PatternDeckType: setOn(m_bpcClearDeck, true); break;
    case SamplerDeckType: setOn(m_samplerClearDeck, true); break;
    case TrackDeckType: setOn(m_trackUnload, true); break;
    default: break;
    }
    setOn(m_unload, false);
}

void DeckControl::onPlay()
{
    // A write that only mirrors the player's state is not a press.
    if (m_mirror.load())
        return;
    zul::refptr<StateMap> map = stateMap();
    if (!map)
        return;
    zul::refptr<Property> downloading(map->getProperty(deckPath("/Downloading")));
    zul::refptr<Property> preparing(map->getProperty(deckPath("/PreparingDownload")));
    zul::refptr<Property> playAfter(map->getProperty(deckPath("/PlayAfterDownload")));
    if (isOn(downloading) || isOn(preparing)) {
        // While a streamed track is fetched the button only arms or disarms playing afterwards.
        setOn(playAfter, !isOn(playAfter));
        m_ownChange.store(true);
        setOn(m_play, !isOn(m_play));
        m_ownChange.store(false);
        return;
    }
    const int type = m_deckType.load();
    applyPlay(type, isOn(m_play));

    auto statePath = m_playStatePath ? m_playStatePath->translatorAs<StringTranslator>()
                                     : zul::refptr<StringTranslator>();
    if (statePath && !statePath->toString().isEmpty()) {
        zul::refptr<Property> playerState(map->getProperty(statePath->toString().toStdString()));
        if (hasTwoState(playerState) && hasTwoState(m_play) && isOn(playerState) != isOn(m_play)) {
            m_ownChange.store(true);
            applyPlay(type, isOn(playerState));
            m_ownChange.store(false);
        }
    }
}

void DeckControl::applyPlay(int type, bool play)
{
    if (m_mirror.load())
        return;
    switch (type) {
    case TrackDeckType: {
        if (!m_trackPlayPause || !m_trackPlayPause->translatorAs<ActionHoldTranslator>() ||
            !m_trackDeckControl)
            return;
        zul::refptr<PlayCueControl> transport = m_trackDeckControl->playCueControl();
        if (!transport)
            return;
        const bool playing = transport->isRunning();
        const bool primed =
            transport->currentMachineState() == PlayPauseCueStutterMachine::PrimedId;
        if (play != playing && !primed) {
            setOn(m_trackPlayPause, true);
            setOn(m_trackPlayPause, false);
        }
        break;
    }
    case SamplerDeckType:
    case PatternDeckType:
        // The sampler's "GlobalPlay" and the pattern deck's "Play" belong to players that come
        // later; without a player there is nothing to press.
        break;
    default: break;
    }
}

void DeckControl::onRemoteStart()
{
    if (!isOn(m_remoteStart))
        return;
    if (!isOn(m_playState))
        setOn(m_play, true);
    setOn(m_remoteStart, false);
}

void DeckControl::onRemoteStop()
{
    if (!isOn(m_remoteStop))
        return;
    if (isOn(m_playState)) {
        setOn(m_play, false);
        if (m_deckType.load() == TrackDeckType && m_trackDeckControl) {
            if (zul::refptr<PlayCueControl> transport = m_trackDeckControl->playCueControl())
                transport->processEventOnStateMachine(PlayPauseCueStutterMachine::CueDown());
        }
    }
    setOn(m_remoteStop, false);
}

void DeckControl::updateJogColor()
{
    if (!m_color || !m_jogColor)
        return;
    auto colour = m_color->translatorAs<ColorTranslator>();
    auto jog = m_jogColor->translatorAs<ColorTranslator>();
    if (!colour || !jog)
        return;
    QColor next = colour->color();
    if (isOn(m_onAirMode) && m_externalMixerVolume) {
        if (auto level = m_externalMixerVolume->translatorAs<NormalizedFloatTranslator>()) {
            if (level->value() < kFadedOutLevel)
                next = kFadedOutJogColor;
        }
    }
    jog->setColor(next);
}

// ---- Deck type
// -------------------------------------------------------------------------------------

void DeckControl::setDeckType(int type)
{
    // 1. The switch completes on the idle thread.
    if (QThread::currentThread() != thread() && m_timer) {
        zul::refptr<DeckControl> self(this);
        m_timer->pushDeferredTask([self, type]() { self->setDeckType(type); });
        return;
    }
    // A type without a player is refused; "Type" shows the current type again.
    if (!hasPlayerForType(type)) {
        refuseDeckType(type);
        return;
    }

    // 2. The sub-mix follows the new type.
    if (m_subMix) {
        m_subMix->setDeckType(type);
        m_subMix->updateRedirects();
    }

    // 3.-4. The mixer channel plays the new type.
    const int previous = m_deckType.load();
    auto dspType = m_dspType ? m_dspType->translatorAs<StringListTranslator>()
                             : zul::refptr<StringListTranslator>();
    if (type == previous || !dspType)
        return;
    dspType->setIndex(type);

    // 5.-6. The new active player; "Play" off and its play state followed.
    Deck* oldPlayer = m_activePlayer.load();
    m_deckType.store(type);
    Deck* newPlayer = oldPlayer;
    QString statePath;
    switch (type) {
    case TrackDeckType:
        newPlayer = m_trackDeckControl.get();
        setOn(m_play, false);
        statePath =
            m_trackPlayPauseLed ? QString::fromStdString(m_trackPlayPauseLed->path()) : QString();
        break;
    default:
        // Only types with a player reach this point.
        break;
    }
    m_activePlayer.store(newPlayer, std::memory_order_release);
    setPlayStatePath(statePath);

    // 7. Deactivate the old player, activate the new one.
    if (oldPlayer && oldPlayer != newPlayer)
        oldPlayer->setActive(false);
    if (newPlayer)
        newPlayer->setActive(true);

    // 8. The tempo slider may have to follow.
    if (zul::refptr<DeckSyncInterface> sync = m_syncControl.lock())
        sync->updateSpeedSliderEnabled();
}

void DeckControl::refuseDeckType(int type)
{
    qCInfo(lcBrellixDidiro) << "Deck" << (m_deckIndex + 1) << "has no player for deck type" << type
                            << "- the type is refused";
    if (!m_type)
        return;
    auto list = m_type->translatorAs<StringListTranslator>();
    const int current = m_deckType.load();
    if (list && list->index() != current)
        list->setIndex(current);
}

void DeckControl::setPlayStatePath(const QString& path)
{
    if (!m_playStatePath)
        return;
    if (auto text = m_playStatePath->translatorAs<StringTranslator>())
        text->setString(path);
}
