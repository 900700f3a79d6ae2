#include "didiro/transport/PlayCueControl.h"

#include "didiro/events/BeatAudioReaderBase.h"
#include "didiro/events/BeatGridEvents.h"
#include "didiro/events/CueEvents.h"
#include "didiro/events/EventManager.h"
#include "didiro/events/JumpEvents.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/TimeStretchingEvents.h"
#include "didiro/events/TrackDeckEvents.h"
#include "didiro/trackdata/BeatGrid.h"
#include "didiro/trackdata/CueData.h"
#include "didiro/trackdata/ITrackData.h"
#include "didiro/transport/AutoPlayControlInterface.h"
#include "didiro/transport/DeckSyncInterface.h"
#include "didiro/transport/ScratchControlAudioInterface.h"
#include "didiro/transport/TrackDeckControlInterface.h"
#include "didiro/transport/TrackDeckInterface.h"
#include "didiro/transport/TrackSkipFilter.h"
#include "statemap/translators/DoubleTranslator.h"
#include "statemap/translators/ExternalControllerTranslator.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>

using namespace PlayPauseCueStutterMachine;

namespace {

ExternalControllerTranslator* external(const zul::refptr<Translator>& translator)
{
    return dynamic_cast<ExternalControllerTranslator*>(translator.get());
}

bool isOn(const zul::refptr<Property>& property)
{
    if (!property)
        return false;
    zul::refptr<Translator> translator = property->translator();
    if (auto* twoState = dynamic_cast<TwoStateTranslator*>(translator.get()))
        return twoState->state();
    ExternalControllerTranslator* ext = external(translator);
    return ext && ext->value() > 0.5f;
}

QString text(const zul::refptr<Property>& property)
{
    if (!property)
        return QString();
    ExternalControllerTranslator* ext = external(property->translator());
    return ext ? ext->string() : QString();
}

void setOn(const zul::refptr<Property>& property, bool on)
{
    if (!property)
        return;
    zul::refptr<Translator> translator = property->translator();
    if (auto* twoState = dynamic_cast<TwoStateTranslator*>(translator.get()))
        twoState->setState(on);
}

void setEditable(const zul::refptr<Property>& property, bool editable)
{
    if (!property)
        return;
    if (ExternalControllerTranslator* ext = external(property->translator()))
        ext->setEditable(editable);
}

void setDouble(const zul::refptr<Property>& property, double value)
{
    if (!property)
        return;
    if (zul::refptr<DoubleTranslator> d = property->translatorAs<DoubleTranslator>())
        d->setValue(value);
}

float normalizedValue(const zul::refptr<Property>& property)
{
    if (!property)
        return 0.0f;
    ExternalControllerTranslator* ext = external(property->translator());
    return ext ? ext->value() : 0.0f;
}

State holdButton(const char* off, const char* on)
{
    return State::createHoldButton(false, false, off, on, false);
}

State twoState(const char* off, const char* on)
{
    return State::makeTwoState(false, false, off, on, false);
}

State position()
{
    return State::makeNormalizedFloat("%.2f %%", 0, nullptr, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
}

// Equal within 2^-52 absolutely or 1e-5 relative to the larger magnitude.
bool fuzzyEqual(double a, double b)
{
    const double diff = std::fabs(a - b);
    if (diff < 2.220446049250313e-16)
        return true;
    const double larger = std::max(std::fabs(a), std::fabs(b));
    return larger == 0.0 ? a == b : diff / larger <= 1e-5;
}

} // namespace

PlayCueControl::PlayCueControl(StateNode* parent, StateMap* map, int deckIndex,
                               zul::refptr<TrackDeckInterface> trackDeck,
                               zul::refptr<AutoPlayControlInterface> autoPlayControl)
    : QObject(nullptr), RefcountedStateNode(parent, std::string(), map),
      m_trackDeck(std::move(trackDeck)), m_deckIndex(deckIndex),
      m_trackDeckControl(dynamic_cast<TrackDeckControlInterface*>(parent)),
      m_autoPlayControl(autoPlayControl)
{
    // Observers of the properties made below hold this control for the length of a notification;
    // a count held through construction keeps that from deleting the control before it exists.
    incrementRefCount();
    m_machine = std::make_shared<TransportStateMachine>();

    const int observe = Observe, force = Force, persistent = Persistent;
    m_playPause = own("PlayPause", holdButton("Down", "Up"), observe | force | persistent);
    m_playPauseLed = own("PlayPauseLEDState", twoState("On", "Off"), force | persistent);
    m_playStutter = own("PlayStutter", holdButton("Up", "Down"), observe | force | persistent);
    m_playStutterLed =
        own("PlayStutterLEDState", twoState("Up", "Down"), observe | force | persistent);
    m_pause = own("Pause", holdButton("Down", "Up"), observe | force | persistent);
    m_pauseLed = own("PauseLEDState", twoState("Down", "Up"), observe | force | persistent);
    m_cueAction =
        own("CueAction", holdButton("Button Released", "Button Pressed"), observe | force);
    m_cueLed = own("CueLEDState", twoState("Off", "On"), observe | force);
    m_setCuePoint = own("SetCuePoint", holdButton("Off", "On"), observe | force);
    const std::string deck = "/Didiro/Deck" + std::to_string(deckIndex + 1);
    m_sync = watched(deck + "/Sync");
    m_syncLed = watched(deck + "/SyncLEDState");
    m_cuePosition = own("CuePosition", State::makeDouble(0.0), force);
    m_playPauseImmediately =
        own("PlayPauseImmediately", State::makeActionTrigger("On", "Off"), observe);
    m_setSongPosition = own("SetSongPosition", position(), observe | force);
    m_playPosition = own("PlayPosition", position(), force);
    m_trackWasPlayed = own("TrackWasPlayed", twoState("No", "Yes"), 0);
    m_nextTrack = own("NextTrack", State::makeActionTrigger("Off", "On"), observe);
    m_previousTrack = own("PreviousTrack", State::makeActionTrigger("Off", "On"), observe);
    m_trackEndReached = own("TrackEndReached", twoState("No", "Yes"), 0);

    m_trackSkipFilter = zul::make_ref<TrackSkipFilter>(m_autoPlayControl, deckIndex);
    if (m_nextTrack)
        m_nextTrack->addFilter(m_trackSkipFilter.get());
    if (m_previousTrack)
        m_previousTrack->addFilter(m_trackSkipFilter.get());

    const std::string track = getPath();
    m_slipModeActive = watched(track + "/SlipModeActive", true);
    m_direction = watched(track + "/Direction");
    m_songLoading = watched(deck + "/Track/SongLoading");
    m_loadButtonPressed = watched(deck + "/Track/LoadButtonPressed");
    m_lockPlayingDeck = watched("/Client/Preferences/Profile/Application/LockPlayingDeck");
    m_pausedHotCueBehaviour =
        watched("/Client/Preferences/Profile/Application/PausedHotCueBehaviour");
    m_deckPlay = watched(deck + "/Play");

    m_machine->setControl(this);
    {
        m_machineMutex.lock();
        MachineDispatch dispatch(*this);
        dispatch.machine->start();
    }
    m_ready = true;

    EventManager& manager = events();
    manager.addCompletionHandler(this, &PlayCueControl::onRequestCueDone);
    manager.addCompletionHandler(this, &PlayCueControl::onTriggerQuickCueDone);
    manager.addCompletionHandler(this, &PlayCueControl::onPlayDone);
    manager.addCompletionHandler(this, &PlayCueControl::onStopDone);
    manager.addCompletionHandler(this, &PlayCueControl::onStopImmediatelyDone);
    manager.addCompletionHandler(this, &PlayCueControl::onUnloadDone);
    manager.addCompletionHandler(this, &PlayCueControl::onLoadDone);
    manager.addCompletionHandler(this, &PlayCueControl::onCueStateChanged);

    m_playedTimer.setInterval(30000);
    m_playedTimer.setSingleShot(true);
    connect(&m_playedTimer, &QTimer::timeout, this, &PlayCueControl::onPlayedTimerTimeout);
    decrementRefCount();
}

PlayCueControl::~PlayCueControl()
{
    EventManager& manager = events();
    manager.removeCompletionHandler(this, &PlayCueControl::onRequestCueDone);
    manager.removeCompletionHandler(this, &PlayCueControl::onTriggerQuickCueDone);
    manager.removeCompletionHandler(this, &PlayCueControl::onPlayDone);
    manager.removeCompletionHandler(this, &PlayCueControl::onStopDone);
    manager.removeCompletionHandler(this, &PlayCueControl::onStopImmediatelyDone);
    manager.removeCompletionHandler(this, &PlayCueControl::onUnloadDone);
    manager.removeCompletionHandler(this, &PlayCueControl::onLoadDone);
    manager.removeCompletionHandler(this, &PlayCueControl::onCueStateChanged);
    m_ready = false;
    if (m_trackData)
        disconnect(m_trackData.get(), nullptr, this, nullptr);
    if (m_trackData && m_trackData->cueData())
        disconnect(m_trackData->cueData().get(), nullptr, this, nullptr);
}

zul::refptr<Property> PlayCueControl::own(const char* name, const State& initial, int flags)
{
    return createProperty(name, initial, flags);
}

zul::refptr<Property> PlayCueControl::watched(const std::string& path, bool observe)
{
    zul::refptr<StateMap> map = stateMap();
    if (!map)
        return {};
    zul::refptr<Property> property(map->getProperty(path));
    if (property && observe)
        property->addObserver(this);
    return property;
}

EventManager& PlayCueControl::events()
{
    return m_trackDeck->eventManager();
}

void PlayCueControl::post(Event* event)
{
    events().postEvent(event);
}

// ---- Property reactions -------------------------------------------------------------------------

void PlayCueControl::stateChanged(Property* p)
{
    if (!m_ready || !p)
        return;
    zul::refptr<Translator> translator = p->translator();
    if (ExternalControllerTranslator* ext = external(translator)) {
        // Requests that changed no value (flashing, editable, texts) are not presses.
        if (ext->lastChangeType() > 4)
            return;
    }
    zul::refptr<Property> property(p);
    const bool on = isOn(property);
    if (property == m_playPause) {
        if (on)
            processEventOnStateMachine(PlayPauseCueStutterMachine::PlayPause());
    } else if (property == m_playPauseImmediately) {
        if (on)
            processEventOnStateMachine(PlayPauseCueStutterMachine::PlayPauseImmediately());
    } else if (property == m_cueAction) {
        if (m_cueActive)
            processEventOnStateMachine(PlayPauseCueStutterMachine::SetCuePoint());
        else if (on)
            processEventOnStateMachine(PlayPauseCueStutterMachine::CueDown());
        else
            processEventOnStateMachine(PlayPauseCueStutterMachine::CueUp());
    } else if (property == m_setCuePoint) {
        if (on)
            processEventOnStateMachine(PlayPauseCueStutterMachine::SetCuePoint());
    } else if (property == m_playStutter) {
        if (on) {
            processEventOnStateMachine(PlayPauseCueStutterMachine::PlayStutter());
            if (isRunning())
                setOn(m_trackWasPlayed, true);
        }
    } else if (property == m_pause) {
        if (on)
            processEventOnStateMachine(PlayPauseCueStutterMachine::Pause());
    } else if (property == m_setSongPosition) {
        needleSearch(normalizedValue(property));
    } else if (property == m_nextTrack) {
        if (on)
            nextTrack();
    } else if (property == m_previousTrack) {
        if (on)
            previousTrack();
    } else if (property == m_slipModeActive) {
        updateDeckPlayState();
    }
}

PlayCueControl::MachineDispatch::MachineDispatch(PlayCueControl& c)
    : control(c), machine(c.m_machine)
{
    control.m_dispatchThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

PlayCueControl::MachineDispatch::~MachineDispatch()
{
    control.publishMachineState();
    control.m_dispatchThread.store(std::thread::id(), std::memory_order_relaxed);
    control.m_machineMutex.unlock();
}

void PlayCueControl::publishMachineState()
{
    const TransportStateMachine& machine = *m_machine;
    m_publishedState.store(machine.currentState(), std::memory_order_release);
    m_publishedRunning.store(machine.isRunning(), std::memory_order_release);
}

void PlayCueControl::afterMachineEvent()
{
    updateDeckPlayState();
    if (zul::refptr<DeckSyncInterface> sync = m_deckSyncControl.lock()) {
        if (sync->hasSyncControl())
            sync->updateSpeedSliderEnabled();
    }
}

void PlayCueControl::updateDeckPlayState()
{
    int state = StateStopped;
    switch (currentMachineState()) {
    case PlayingId: state = StatePlaying; break;
    case CueingId: state = StateCueing; break;
    case PausedOnCuePointId: state = StateStopped; break;
    default: {
        zul::refptr<TrackDeckControlInterface> control = m_trackDeckControl.lock();
        state = control && control->isSlipModeOn() ? StateSlip : StateStopped;
        break;
    }
    }
    if (m_lastPlayState.exchange(state) == state)
        return;
    if (ScratchControlAudioInterface* scratch = m_trackDeck->scratchControlAudioInterface())
        scratch->setTransportState(state);
}

int PlayCueControl::currentMachineState() const
{
    if (onDispatchThread())
        return m_machine->currentState();
    return m_publishedState.load(std::memory_order_acquire);
}

bool PlayCueControl::isMachineStarting() const
{
    return std::atomic_load(&m_machine)->isStarting();
}

bool PlayCueControl::isMachineStopping() const
{
    return std::atomic_load(&m_machine)->isStopping();
}

void PlayCueControl::needleSearch(double value)
{
    zul::refptr<TrackDeckControlInterface> control = m_trackDeckControl.lock();
    zul::refptr<BeatGrid> grid = control ? control->beatGridControlGrid() : zul::refptr<BeatGrid>();
    if (!grid)
        return;
    leavePadSlicerView();
    const double sample = static_cast<double>(m_trackLengthSamples) * value;
    const double beat = grid->getBeatPositionForSamplePosition(sample);
    if (std::shared_ptr<BeatAudioReaderBase> reader = m_trackDeck->beatReader())
        reader->prepareAtBeat(47, beat);
    post(new JumpEvents::Jump(beat));
}

void PlayCueControl::nextTrack()
{
    setOn(m_nextTrack, false);
    zul::refptr<AutoPlayControlInterface> autoPlay = m_autoPlayControl.lock();
    if (!autoPlay)
        return;
    const bool wasReverse = cancelReverse();
    autoPlay->refreshSource();
    if (autoPlay->isSourceSingleTrackCollection() && !autoPlay->isAutoPlayActive(m_deckIndex)) {
        jumpToTrackStart();
        if (wasReverse)
            pressPlayIfStopped();
        return;
    }
    autoPlay->advance(m_deckIndex, true, false);
}

void PlayCueControl::previousTrack()
{
    setOn(m_previousTrack, false);
    zul::refptr<AutoPlayControlInterface> autoPlay = m_autoPlayControl.lock();
    if (!autoPlay || autoPlay->isAutoPlayActive(m_deckIndex))
        return;
    const auto played = static_cast<int64_t>(normalizedValue(m_playPosition) *
                                             static_cast<double>(m_trackLengthSamples));
    const float rate = static_cast<float>(m_sampleRate);
    const bool restart = static_cast<float>(played) / rate > 0.5f &&
                         static_cast<float>(m_trackLengthSamples) / rate > 0.5f;
    const bool wasReverse = cancelReverse();
    if (restart) {
        jumpToTrackStart();
        if (wasReverse)
            pressPlayIfStopped();
    } else {
        autoPlay->advance(m_deckIndex, false, false);
    }
}

bool PlayCueControl::cancelReverse()
{
    if (!isOn(m_direction))
        return false;
    if (isRunning())
        setOn(m_playPause, true);
    setOn(m_direction, false);
    return true;
}

void PlayCueControl::pressPlayIfStopped()
{
    if (!isRunning())
        setOn(m_playPause, true);
}

// ---- Track and cue point ------------------------------------------------------------------------

void PlayCueControl::onTrackLoaded(zul::refptr<ITrackData> trackData)
{
    setDouble(m_cuePosition, 0.0);
    processEventOnStateMachine(PlayPauseCueStutterMachine::LoadTrack());
    zul::refptr<AutoPlayControlInterface> autoPlay = m_autoPlayControl.lock();
    if (autoPlay && m_trackData) {
        const QString path = m_trackData->path();
        const int deck = m_deckIndex;
        zul::weakptr<AutoPlayControlInterface> weak(autoPlay);
        QMetaObject::invokeMethod(
            this,
            [weak, deck, path]() {
                if (zul::refptr<AutoPlayControlInterface> target = weak.lock())
                    target->fileLoaded(deck, path);
            },
            Qt::QueuedConnection);
        qCInfo(lcBrellixDidiroPlaycue)
            << "[ Deck" << (m_deckIndex + 1) << "] Done loading:" << path;
    } else {
        qCCritical(lcBrellixDidiroPlaycue)
            << "A track finished loading but we are missing the track data";
    }
    if (trackData) {
        m_trackLengthSamples = trackData->lengthInSamples();
        if (trackData->sampleRate() > 0.0)
            m_sampleRate = trackData->sampleRate();
    }
    if (trackData && m_trackData == trackData && trackData->isAnalyzed())
        onTrackDataDetectionFinished();
}

void PlayCueControl::onTrackLoadFailed(bool trackKept)
{
    PlayPauseCueStutterMachine::LoadFailed event;
    event.trackKept = trackKept;
    processEventOnStateMachine(event);
}

void PlayCueControl::onTrackUnloaded()
{
    reconnectTrackData(zul::refptr<ITrackData>());
    m_trackLengthSamples = 0;
    processEventOnStateMachine(PlayPauseCueStutterMachine::UnloadTrack());
}

void PlayCueControl::reconnectTrackData(zul::refptr<ITrackData> trackData)
{
    if (m_trackData) {
        disconnect(m_trackData.get(), &ITrackData::detectionFinished, this,
                   &PlayCueControl::onTrackDataDetectionFinished);
        if (m_trackData->isAnalyzed()) {
            if (zul::refptr<CueData> cues = m_trackData->cueData()) {
                disconnect(cues.get(), &CueData::mainCueChanged, this,
                           &PlayCueControl::onCueDataChanged);
                disconnect(cues.get(), &CueData::changedRemotely, this,
                           &PlayCueControl::onCueChangedRemotely);
            }
        }
    }
    m_trackData = trackData;
    if (!m_trackData)
        return;
    if (m_trackData->isAnalyzed())
        onTrackDataDetectionFinished();
    else
        connect(m_trackData.get(), &ITrackData::detectionFinished, this,
                &PlayCueControl::onTrackDataDetectionFinished);
}

void PlayCueControl::onTrackDataDetectionFinished()
{
    if (!m_trackData || !m_trackData->beatGrid())
        return;
    if (zul::refptr<CueData> cues = m_trackData->cueData()) {
        connect(cues.get(), &CueData::mainCueChanged, this, &PlayCueControl::onCueDataChanged,
                Qt::UniqueConnection);
        connect(cues.get(), &CueData::changedRemotely, this, &PlayCueControl::onCueChangedRemotely,
                Qt::UniqueConnection);
    }
    initialiseCuePoint();
    post(new BeatGridEvents::Analyzed());
    processEventOnStateMachine(PlayPauseCueStutterMachine::AnalysisFinished());
}

void PlayCueControl::initialiseCuePoint()
{
    if (!m_trackData)
        return;
    zul::refptr<BeatGrid> grid = m_trackData->beatGrid();
    zul::refptr<CueData> cues = m_trackData->cueData();
    if (!grid || !cues)
        return;
    if (cues->mainCuePosition() == -1.0 || !cues->mainCueSetByUser()) {
        const double cue = grid->getSamplePositionForBeatPosition(0.0);
        applyCuePoint(false, cue);
        cues->setDefaultMainCuePosition(cue);
        cues->setMainCueSetByUser(false);
    } else {
        applyCuePoint(false, cues->mainCuePosition());
    }
}

void PlayCueControl::applyCuePoint(bool setByUser, double x)
{
    if (m_trackData) {
        if (zul::refptr<CueData> cues = m_trackData->cueData()) {
            if (!fuzzyEqual(x, cues->mainCuePosition()))
                cues->setMainCuePosition(x, m_deckIndex);
            if (setByUser)
                cues->setMainCueSetByUser(true);
        }
    }
    zul::refptr<TrackDeckControlInterface> control = m_trackDeckControl.lock();
    if (!control)
        return;
    if (zul::refptr<BeatGrid> grid = control->beatGridControlGrid()) {
        TimeStretchingEvents::CreatePreBufferAt prebuffer(grid->getBeatPositionForSamplePosition(x),
                                                          3);
        events().sendEvent(prebuffer, EventManager::Registry::Completion);
    }
    setDouble(m_cuePosition, cuePointSamplePosition());
}

double PlayCueControl::cuePointSamplePosition() const
{
    if (!m_trackData)
        return 0.0;
    zul::refptr<CueData> cues = m_trackData->cueData();
    return cues ? cues->mainCuePosition() : 0.0;
}

double PlayCueControl::cuePointBeatPosition() const
{
    if (!m_trackData)
        return 0.0;
    zul::refptr<BeatGrid> grid = m_trackData->beatGrid();
    return grid ? grid->getBeatPositionForSamplePosition(cuePointSamplePosition()) : 0.0;
}

void PlayCueControl::onCueDataChanged(int sourceIndex)
{
    if (!m_trackData)
        return;
    zul::refptr<CueData> cues = m_trackData->cueData();
    if (!cues)
        return;
    const double x = cues->mainCuePosition();
    if (sourceIndex == m_deckIndex) {
        if (x == -1.0)
            initialiseCuePoint();
        else
            applyCuePoint(false, x);
        return;
    }
    processEventOnStateMachine(PlayPauseCueStutterMachine::NewCuePointFromOtherDeck());
    setDouble(m_cuePosition, x);
}

void PlayCueControl::onCueChangedRemotely()
{
    onCueDataChanged(-1);
}

void PlayCueControl::setDeckSyncControl(zul::refptr<DeckSyncInterface> deckSyncControl)
{
    m_deckSyncControl = deckSyncControl;
}

// ---- Completions
// -----------------------------------------------------------------------------------

bool PlayCueControl::pausedHotCueIgnoresStoppedDeck() const
{
    zul::refptr<TrackDeckControlInterface> control = m_trackDeckControl.lock();
    const bool slipMode = control && control->isSlipModeOn();
    return isOn(m_pausedHotCueBehaviour) && !slipMode;
}

void PlayCueControl::onRequestCueDone(CueEvents::RequestCue& event)
{
    if (!m_trackData || !m_trackData->cueData())
        return;
    zul::refptr<TrackDeckControlInterface> control = m_trackDeckControl.lock();
    zul::refptr<BeatGrid> grid = control ? control->beatGridControlGrid() : zul::refptr<BeatGrid>();
    if (!grid)
        grid = m_trackData->beatGrid();
    if (!grid)
        return;
    applyCuePoint(true, grid->getSamplePositionForBeatPosition(event.position));
    if (!isCuePositionDefault() && !m_scratching)
        post(new CueEvents::TriggerCue(cuePointBeatPosition()));
}

void PlayCueControl::onTriggerQuickCueDone(CueEvents::TriggerQuickCue&)
{
    if (!isOn(m_deckPlay) && pausedHotCueIgnoresStoppedDeck()) {
        setOn(m_deckPlay, true);
        m_audible = m_playing || m_cueActive;
    }
}

void PlayCueControl::onPlayDone(PlaybackEvents::Play&)
{
    m_playedTimer.start();
    m_playing = true;
    m_audible = true;
}

void PlayCueControl::transportStopped()
{
    m_playedTimer.stop();
    m_playing = false;
    zul::refptr<TrackDeckControlInterface> control = m_trackDeckControl.lock();
    if (control && !control->isSlipModePaused()) {
        zul::refptr<DeckSyncInterface> sync = m_deckSyncControl.lock();
        if (sync && sync->hasNetworkSync())
            sync->onTransportChanged();
    }
    m_audible = m_cueActive;
}

void PlayCueControl::onStopDone(PlaybackEvents::Stop&)
{
    transportStopped();
}

void PlayCueControl::onStopImmediatelyDone(PlaybackEvents::StopImmediately&)
{
    transportStopped();
}

void PlayCueControl::onUnloadDone(TrackDeckEvents::UnLoad&)
{
    m_playedTimer.stop();
    m_scratching = false;
    m_cueActive = false;
}

void PlayCueControl::onLoadDone(TrackDeckEvents::Load&)
{
    m_playedTimer.stop();
}

void PlayCueControl::onCueStateChanged(CueEvents::StateChanged& event)
{
    if (!m_playing && pausedHotCueIgnoresStoppedDeck())
        return;
    m_cueActive = event.value;
    m_audible = m_playing || m_cueActive;
}

void PlayCueControl::onPlayedTimerTimeout()
{
    setOn(m_trackWasPlayed, true);
}

// ---- Machine operations
// ---------------------------------------------------------------------------

void PlayCueControl::startPlayback(bool playEventAlreadySent)
{
    if (!playEventAlreadySent)
        post(new PlaybackEvents::Play());
    if (zul::refptr<DeckSyncInterface> sync = m_deckSyncControl.lock()) {
        sync->updateAnyOtherSyncedDeckPlaying();
        if (sync->hasNetworkSync())
            sync->updateNetworkPlayState();
    }
}

void PlayCueControl::startPlaybackInSync(bool playEventAlreadySent)
{
    zul::refptr<DeckSyncInterface> sync = m_deckSyncControl.lock();
    if (sync && sync->isAnyOtherSyncedDeckPlaying())
        sync->alignToSyncedDeck();
    startPlayback(playEventAlreadySent);
}

void PlayCueControl::stopPlayback(bool immediately)
{
    std::shared_ptr<TransportStateMachine> machine = m_machine;
    machine->setStopping(true);
    if (immediately) {
        post(new PlaybackEvents::StopImmediately());
        if (ScratchControlAudioInterface* scratch = m_trackDeck->scratchControlAudioInterface())
            scratch->setTransportState(StateStoppedImmediately);
    } else {
        post(new PlaybackEvents::Stop());
    }
    if (zul::refptr<DeckSyncInterface> sync = m_deckSyncControl.lock())
        sync->updateAnyOtherSyncedDeckPlaying();
    machine->setStopping(false);
}

void PlayCueControl::jumpToTrackStart()
{
    zul::refptr<BeatGrid> grid = m_trackData ? m_trackData->beatGrid() : zul::refptr<BeatGrid>();
    const double beat = grid ? grid->getBeatPositionForSamplePosition(0.0) : 0.0;
    if (std::shared_ptr<BeatAudioReaderBase> reader = m_trackDeck->beatReader())
        reader->prepareAtBeat(47, beat);
    post(new JumpEvents::Jump(beat));
}

void PlayCueControl::triggerCue(bool stutter)
{
    double beat = cuePointBeatPosition();
    zul::refptr<DeckSyncInterface> sync = m_deckSyncControl.lock();
    if (sync && sync->syncMode() == 2 && !sync->isAnyOtherSyncedDeckPlaying())
        beat = m_trackDeck->syncAdjustedCuePosition(beat);
    leavePadSlicerView();
    if (stutter)
        post(new CueEvents::PlayStutter(beat));
    else
        post(new CueEvents::TriggerCue(beat));
}

void PlayCueControl::syncOnPlay()
{
    zul::refptr<DeckSyncInterface> sync = m_deckSyncControl.lock();
    if (!sync)
        return;
    const bool otherPlaying = sync->isAnyOtherSyncedDeckPlaying();
    if (!otherPlaying && sync->syncState() != 4)
        return;
    if (!sync->isSyncOn())
        return;
    if (sync->isSyncAllowed()) {
        sync->enableSync();
    } else if (otherPlaying) {
        sync->refreshSync();
        sync->alignToSyncedDeck();
    }
}

void PlayCueControl::stutterRestart()
{
    syncOnPlay();
    triggerCue(true);
}

void PlayCueControl::returnToCue()
{
    stopPlayback(true);
    triggerCue(false);
    post(new CueEvents::ReleaseCue());
}

void PlayCueControl::stutterPlay()
{
    triggerCue(true);
    startPlayback(false);
    syncOnPlay();
}

void PlayCueControl::stopAndReleaseQuickCue(int, double position)
{
    stopPlayback(true);
    post(new CueEvents::ReleaseQuickCue(position));
}

void PlayCueControl::triggerQuickCue(int, double position)
{
    leavePadSlicerView();
    post(new CueEvents::TriggerQuickCue(position));
}

void PlayCueControl::releaseQuickCue(int, double position)
{
    post(new CueEvents::ReleaseQuickCue(position));
}

void PlayCueControl::requestCue()
{
    post(new CueEvents::RequestCue());
}

void PlayCueControl::setTransportEditable(bool editable)
{
    for (const zul::refptr<Property>& p :
         {m_playPause, m_playStutter, m_pause, m_sync, m_cueAction})
        setEditable(p, editable);
}

void PlayCueControl::clearLEDs()
{
    for (const zul::refptr<Property>& p :
         {m_playPauseLed, m_playStutterLed, m_pauseLed, m_syncLed, m_cueLed})
        setOn(p, false);
}

void PlayCueControl::setPlayStutterLED(bool on)
{
    setOn(m_playStutterLed, on);
}

void PlayCueControl::setPauseLED(bool on)
{
    setOn(m_pauseLed, on);
}

void PlayCueControl::setPlayLED(bool on)
{
    setOn(m_playPauseLed, on);
    setOn(m_playStutterLed, on);
}

void PlayCueControl::setCueLED(bool on)
{
    setOn(m_cueLed, on);
}

void PlayCueControl::setCueLEDFlashing(bool flashing)
{
    if (!m_cueLed)
        return;
    if (ExternalControllerTranslator* ext = external(m_cueLed->translator()))
        ext->setFlashing(flashing);
}

void PlayCueControl::enableSyncIfAlone()
{
    zul::refptr<DeckSyncInterface> sync = m_deckSyncControl.lock();
    if (sync && sync->isSyncOn() && !sync->isAnyOtherSyncedDeckPlaying())
        sync->enableSync();
}

bool PlayCueControl::isCuePositionDefault()
{
    if (m_scratching)
        return false;
    zul::refptr<StateMap> map = stateMap();
    if (!map)
        return false;
    return text(map->findProperty(
               "/Client/Preferences/Profile/Application/DefaultPlayBackPosition")) ==
           QLatin1String("Cue Position");
}

bool PlayCueControl::isRunning()
{
    if (onDispatchThread())
        return m_machine->isRunning();
    return m_publishedRunning.load(std::memory_order_acquire);
}

bool PlayCueControl::isLoadPending()
{
    if (isOn(m_songLoading))
        return true;
    if (!isOn(m_loadButtonPressed))
        return false;
    if (text(m_lockPlayingDeck) == QLatin1String("On"))
        return !isRunning();
    return true;
}

void PlayCueControl::triggerQuickCueAgain(int index, double position)
{
    triggerQuickCue(index, position);
}

void PlayCueControl::leaveSlicerAndReleaseQuickCue(int, double position)
{
    leavePadSlicerView();
    post(new CueEvents::ReleaseQuickCue(position));
}

void PlayCueControl::leavePadSlicerView()
{
    zul::refptr<StateMap> map = stateMap();
    if (!map)
        return;
    zul::refptr<Property> view =
        map->findProperty("/Didiro/Deck" + std::to_string(m_deckIndex + 1) + "/Pads/View");
    if (!view)
        return;
    zul::refptr<StringListTranslator> list = view->translatorAs<StringListTranslator>();
    if (!list)
        return;
    const QString value = list->string();
    if (value == QLatin1String("SLICER") || value == QLatin1String("FIXED"))
        list->setIndex(0);
}
