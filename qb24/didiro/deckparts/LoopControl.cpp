#include "didiro/deckparts/LoopControl.h"

#include "didiro/Configuration.h"
#include "didiro/FuzzyEqual.h"
#include "didiro/deckparts/DeckTypeChecker.h"
#include "didiro/events/BeatGridEvents.h"
#include "didiro/events/BeatQuantizer.h"
#include "didiro/events/EventManager.h"
#include "didiro/events/LoopEvents.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/StackEvents.h"
#include "didiro/events/TimeStretchingEvents.h"
#include "didiro/trackdata/BeatGrid.h"
#include "didiro/trackdata/LoopData.h"
#include "didiro/transport/PlayCueControl.h"
#include "didiro/transport/TrackDeckControlInterface.h"
#include "statemap/translators/ColorTranslator.h"
#include "statemap/translators/DoubleTranslator.h"
#include "statemap/translators/ExternalControllerTranslator.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

void setDoubleIfDifferent(const zul::refptr<Property>& p, double value)
{
    zul::refptr<DoubleTranslator> t =
        p ? p->translatorAs<DoubleTranslator>() : zul::refptr<DoubleTranslator>();
    if (t && std::isfinite(value) && !fuzzyEqual(t->value(), value))
        t->setValue(value);
}

void setFlagIfDifferent(const zul::refptr<Property>& p, bool on)
{
    zul::refptr<TwoStateTranslator> t =
        p ? p->translatorAs<TwoStateTranslator>() : zul::refptr<TwoStateTranslator>();
    if (t && t->state() != on)
        t->setState(on);
}

} // namespace

LoopControl::LoopControl(StateNode* parent, StateMap* map, int deckIndex, EventManager& events)
    : RefcountedStateNode(parent, std::string(), map),
      OtherStackListener(events, map ? int(Configuration::numberOfDecks(map)) : 0),
      m_events(events), m_trackDeckControl(dynamic_cast<TrackDeckControlInterface*>(parent)),
      m_deckIndex(deckIndex)
{
    incrementRefCount();
    const int force = Force;
    const int button = Observe | Force;
    for (const auto& label :
         {std::make_pair("LoopInLabel", "Loop In"), std::make_pair("LoopOutLabel", "Loop Out"),
          std::make_pair("LoopEnableLabel", "Loop Enable"),
          std::make_pair("ReloopLabel", "Re-Loop"), std::make_pair("HalveLoopLabel", "Halve Loop"),
          std::make_pair("DoubleLoopLabel", "Double Loop"),
          std::make_pair("ShiftLeftLabel", "Shift Left"),
          std::make_pair("ShiftRightLabel", "Shift Right")})
        createProperty(label.first, State::makeString(label.second), 0);
    m_loopEnableState = createProperty(
        "LoopEnableState", State::makeTwoState(false, false, "Off", "On", false), force);
    m_loopEnable = createProperty("LoopEnable", State::makeActionTrigger("Off", "On"), button);
    m_reloop = createProperty("Reloop", State::makeActionTrigger("Off", "On"), button);
    m_loopIn = createProperty("LoopIn", State::makeActionTrigger("Off", "On"), button);
    m_loopInState =
        createProperty("LoopInState", State::makeTwoState(false, false, "Off", "On", false), force);
    m_loopOut = createProperty("LoopOut", State::makeActionTrigger("Off", "On"), button);
    m_deleteLoopIn =
        createProperty("DeleteLoopIn", State::makeActionTrigger("Idle", "Action"), button);
    m_halveLoop = createProperty("HalveLoop", State::makeActionTrigger("Idle", "Action"), button);
    m_doubleLoop = createProperty("DoubleLoop", State::makeActionTrigger("Idle", "Action"), button);
    m_shiftLeft =
        createProperty("ShiftLoopLeft", State::makeActionTrigger("Idle", "Action"), button);
    m_shiftRight =
        createProperty("ShiftLoopRight", State::makeActionTrigger("Idle", "Action"), button);
    m_currentLoopStatus =
        createProperty("CurrentLoopStatus", State::createIntegerWithValue(0, 0, 4), 0);
    m_currentLoopIn = createProperty("CurrentLoopInPosition", State::makeDouble(-1.0), 0);
    m_currentLoopOut = createProperty("CurrentLoopOutPosition", State::makeDouble(-1.0), 0);
    m_currentLoopSize = createProperty("CurrentLoopSizeInBeats", State::makeDouble(0.0), 0);
    m_activeLoopColor =
        createProperty("ActiveLoopColor", State::createColor(QColor(0, 0, 0, 0)), 0);
    m_loopProgress = createProperty(
        "LoopProgress",
        State::createNormalizedFloatWithCurve("%.0f", 0, 0, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f), 0);
    if (map) {
        const std::string deck = std::to_string(deckIndex + 1);
        m_editLoopIn = zul::refptr<Property>(map->getProperty("/GUI/TrackDeckEditLoopIn" + deck));
        m_editLoopOut = zul::refptr<Property>(map->getProperty("/GUI/TrackDeckEditLoopOut" + deck));
        m_cueToLoopIn = zul::refptr<Property>(
            map->getProperty("/Client/Preferences/Profile/Application/CueToLoopIn"));
        m_loopOutMode = zul::refptr<Property>(
            map->getProperty("/Client/Preferences/Profile/Application/LoopOutMode"));
    }

    m_deckType = zul::make_ref<DeckTypeChecker>(map, deckIndex);
    m_loopRegions = zul::make_ref<LoopRegionsControl>(parent, map, deckIndex, &m_events, this);
    m_autoLoop = zul::make_ref<AutoLoopControl>(parent, map, deckIndex, &m_events, this);
    // Observed once the pads and auto loops exist: observing reports the current state at once.
    if (map) {
        const std::string deck = "/Didiro/Deck" + std::to_string(deckIndex + 1);
        m_padView = zul::refptr<Property>(map->getProperty(deck + "/Pads/View"));
        m_cuePosition = zul::refptr<Property>(map->getProperty(deck + "/Track/CuePosition"));
        for (const zul::refptr<Property>& observed : {m_padView, m_cuePosition}) {
            if (observed)
                observed->addObserver(this);
        }
    }

    m_events.addCompletionHandler(this, &LoopControl::onSetLoopInDone);
    m_events.addCompletionHandler(this, &LoopControl::onChangeAutoLoopDone);
    m_events.addCompletionHandler(this, &LoopControl::onCreateAutoLoopDone);
    m_events.addCompletionHandler(this, &LoopControl::onReloopDone);
    m_events.addCompletionHandler(this, &LoopControl::onDeleteLoopOutDone);
    m_events.addCompletionHandler(this, &LoopControl::onDeleteDone);
    m_events.addCompletionHandler(this, &LoopControl::onDisableDone);
    m_events.addCompletionHandler(this, &LoopControl::onEnableClosestDone);
    m_events.addCompletionHandler(this, &LoopControl::onEnableDone);
    m_events.addCompletionHandler(this, &LoopControl::onSetLoopOutDone);
    m_events.addCompletionHandler(this, &LoopControl::onHalveLoopDone);
    m_events.addCompletionHandler(this, &LoopControl::onDoubleLoopDone);
    m_events.addCompletionHandler(this, &LoopControl::onShiftLeftDone);
    m_events.addCompletionHandler(this, &LoopControl::onShiftRightDone);
    m_events.addCompletionHandler(this, &LoopControl::onCreateLoopAtDone);
    m_events.addCompletionHandler(this, &LoopControl::onHalveLoopDeferredDone);
    m_events.addCompletionHandler(this, &LoopControl::onBeatChanged);
    m_events.addCompletionHandler(this, &LoopControl::onDirectionChange);
    m_events.addHandler(this, &LoopControl::onActiveChanged);
    m_events.addCompletionHandler(this, &LoopControl::onBeatGridUpdated);
    setLoopInOutEnabled(false);
    m_loopRegions->setAllRegionsEnabled(false);
    m_autoLoop->setAutoLoopStates(false);
    updateEditButtons();
    decrementRefCount();
}

LoopControl::~LoopControl()
{
    m_events.removeCompletionHandler(this, &LoopControl::onSetLoopInDone);
    m_events.removeCompletionHandler(this, &LoopControl::onChangeAutoLoopDone);
    m_events.removeCompletionHandler(this, &LoopControl::onCreateAutoLoopDone);
    m_events.removeCompletionHandler(this, &LoopControl::onReloopDone);
    m_events.removeCompletionHandler(this, &LoopControl::onDeleteLoopOutDone);
    m_events.removeCompletionHandler(this, &LoopControl::onDeleteDone);
    m_events.removeCompletionHandler(this, &LoopControl::onDisableDone);
    m_events.removeCompletionHandler(this, &LoopControl::onEnableClosestDone);
    m_events.removeCompletionHandler(this, &LoopControl::onEnableDone);
    m_events.removeCompletionHandler(this, &LoopControl::onSetLoopOutDone);
    m_events.removeCompletionHandler(this, &LoopControl::onHalveLoopDone);
    m_events.removeCompletionHandler(this, &LoopControl::onDoubleLoopDone);
    m_events.removeCompletionHandler(this, &LoopControl::onShiftLeftDone);
    m_events.removeCompletionHandler(this, &LoopControl::onShiftRightDone);
    m_events.removeCompletionHandler(this, &LoopControl::onCreateLoopAtDone);
    m_events.removeCompletionHandler(this, &LoopControl::onHalveLoopDeferredDone);
    m_events.removeCompletionHandler(this, &LoopControl::onBeatChanged);
    m_events.removeCompletionHandler(this, &LoopControl::onDirectionChange);
    m_events.removeHandler(this, &LoopControl::onActiveChanged);
    m_events.removeCompletionHandler(this, &LoopControl::onBeatGridUpdated);
    for (const zul::refptr<Property>& observed : {m_padView, m_cuePosition}) {
        if (observed)
            observed->removeObserver(this);
    }
}

void LoopControl::setPlayCueControl(const zul::refptr<PlayCueControl>& playCueControl)
{
    m_playCueControl = zul::weakptr<PlayCueControl>(playCueControl);
}

void LoopControl::setTrackData(const zul::refptr<ITrackData>& trackData)
{
    m_trackData = trackData;
    m_loopRegions->setTrackData(trackData);
    if (trackData) {
        m_autoLoop->applyDefaultLoopSize();
        setEditable(m_loopIn, true);
        m_autoLoop->setAutoLoopStates(true);
    }
    updateEditButtons();
    updatePositionProperties();
}

// ---- Helpers ------------------------------------------------------------------------------------

void LoopControl::setEditable(const zul::refptr<Property>& property, bool editable)
{
    if (!property)
        return;
    zul::refptr<Translator> t = property->translator();
    if (auto* ext = dynamic_cast<ExternalControllerTranslator*>(t.get())) {
        if (ext->editable() != editable)
            ext->setEditable(editable);
    }
}

bool LoopControl::isOn(const zul::refptr<Property>& property) const
{
    zul::refptr<TwoStateTranslator> t =
        property ? property->translatorAs<TwoStateTranslator>() : zul::refptr<TwoStateTranslator>();
    return t && t->state();
}

zul::refptr<BeatGrid> LoopControl::beatGrid() const
{
    if (m_trackDeckControl)
        return m_trackDeckControl->beatGridControlGrid();
    return {};
}

// ---- Operations ---------------------------------------------------------------------------------

void LoopControl::setActiveLoop(const zulDj::LoopRegion& region)
{
    const double oldStart = m_activeLoop.start;
    m_activeLoop.start = region.start;
    m_activeLoop.end = region.end;
    m_activeLoop.startSet = region.startSet;
    m_activeLoop.endSet = region.endSet;
    m_activeLoop.active = region.active;

    // A new loop-in (or a moved start) is where playback may soon jump to.
    if ((region.startSet && (!region.endSet || !m_loopInPending)) || region.start != oldStart) {
        TimeStretchingEvents::CreatePreBufferAt prebuffer(region.start, LoopPrebufferPurpose);
        m_events.sendEvent(prebuffer, EventManager::Registry::Completion);
    }
    m_loopInPending = m_playsBackwards == 0 ? (region.startSet && !region.endSet)
                                            : (region.endSet && !region.startSet);
    setFlagIfDifferent(m_loopInState, m_loopInPending);
    updateEditButtons();
    updatePositionProperties();
    updateLoopProgress();
}

void LoopControl::updateEditButtons()
{
    const zulDj::LoopRegion& loop = m_activeLoop;
    const double d = loop.startSet && loop.endSet ? loop.end - loop.start : 0.0;
    double first = 0.0, last = 0.0;
    const bool range = beatRange(first, last);
    const double doubled = m_playsBackwards == 0 ? loop.end + d : loop.start - d;
    setEditable(m_halveLoop, loop.startSet && loop.endSet && d > 0.0 && d * 0.5 >= 0.03125);
    setEditable(m_doubleLoop, d > 0.0 && range && first <= doubled && doubled <= last);
    setEditable(m_shiftLeft, d > 0.0 && range && loop.start - d >= first);
    setEditable(m_shiftRight, d > 0.0 && range && loop.end + d <= last);
    setEditable(m_reloop, loop.startSet && loop.endSet && d > 0.0);
}

void LoopControl::updatePositionProperties()
{
    if (zul::refptr<IntegerTranslator> status =
            m_currentLoopStatus ? m_currentLoopStatus->translatorAs<IntegerTranslator>()
                                : zul::refptr<IntegerTranslator>()) {
        const int value = (m_activeLoop.startSet ? 1 : 0) + (m_activeLoop.endSet ? 2 : 0);
        if (status->unnormalizedValue() != value)
            status->setUnnormalized(value);
    }
    zul::refptr<BeatGrid> grid = beatGrid();
    if (!grid)
        return;
    // Unset points report their stored value's position all the same.
    setDoubleIfDifferent(m_currentLoopIn,
                         grid->getSamplePositionForBeatPosition(m_activeLoop.start));
    setDoubleIfDifferent(m_currentLoopOut,
                         grid->getSamplePositionForBeatPosition(m_activeLoop.end));
    const bool wasEngaged = isOn(m_loopEnableState);
    setFlagIfDifferent(m_loopEnableState, m_activeLoop.active);
    if (wasEngaged && !m_activeLoop.active)
        clearEditModes();
    setDoubleIfDifferent(m_currentLoopSize, m_activeLoop.end - m_activeLoop.start);
}

void LoopControl::updateLoopProgress()
{
    const zulDj::LoopRegion& loop = m_activeLoop;
    const bool inside = loop.active && loop.isComplete() && loop.end > loop.start &&
                        loop.containsPosition(m_lastPosition, m_playsBackwards);
    setEditable(m_loopProgress, inside);
    if (!inside)
        return;
    if (zul::refptr<NormalizedFloatTranslator> progress =
            m_loopProgress ? m_loopProgress->translatorAs<NormalizedFloatTranslator>()
                           : zul::refptr<NormalizedFloatTranslator>())
        progress->setValue(float((m_lastPosition - loop.start) / (loop.end - loop.start)), 0, 0);
}

bool LoopControl::beatRange(double& first, double& last) const
{
    zul::refptr<BeatGrid> grid = beatGrid();
    if (!grid && m_trackData)
        grid = m_trackData->beatGrid();
    const int64_t length = m_trackData ? m_trackData->lengthInSamples() : 0;
    if (!grid || length <= 0)
        return false;
    first = grid->getBeatPositionForSamplePosition(0.0);
    last = grid->getBeatPositionForSamplePosition(double(length));
    return std::isfinite(first) && std::isfinite(last) && first <= last;
}

bool LoopControl::isNearTrackEnd(double position) const
{
    double first = 0.0, last = 0.0;
    if (!beatRange(first, last))
        return false;
    const double q = m_quantizer ? std::trunc(m_quantizer->value.load()) : 0.0;
    const double zone = q * 1.5 * 0.25;
    return m_playsBackwards == 0 ? position > last - zone : position < zone;
}

void LoopControl::setLoopInOutEnabled(bool enabled)
{
    setEditable(m_loopIn, enabled);
    if (!enabled)
        setEditable(m_loopOut, false);
    updatePositionProperties();
}

void LoopControl::clearEditModes()
{
    for (const zul::refptr<Property>& mode : {m_editLoopIn, m_editLoopOut}) {
        if (isOn(mode))
            setFlagIfDifferent(mode, false);
    }
}

void LoopControl::unloadReset()
{
    setLoopInOutEnabled(false);
    m_loopRegions->setAllRegionsEnabled(false);
    m_autoLoop->setAutoLoopStates(false);
    setActiveLoop(zulDj::LoopRegion());
    m_audioActive.store(false, std::memory_order_release);
    m_loopRegions->resetRegions();
    updateLoopEnableAvailability();
}

std::vector<zulDj::LoopRegion> LoopControl::collectStoredLoops() const
{
    std::vector<zulDj::LoopRegion> loops;
    if (!m_trackData)
        return loops;
    zul::refptr<LoopData> stored = m_trackData->loopData();
    zul::refptr<BeatGrid> grid = m_trackData->beatGrid();
    if (!stored || !grid)
        return loops;
    for (uint32_t i = 0; i < stored->count(); ++i) {
        if (!stored->isValidLoopRegion(i))
            continue;
        zulDj::LoopRegion r;
        r.start = grid->getBeatPositionForSamplePosition(stored->loopIn(i));
        r.end = grid->getBeatPositionForSamplePosition(stored->loopOut(i));
        r.startSet = r.endSet = true;
        if (r.validate())
            loops.push_back(r);
    }
    return loops;
}

void LoopControl::updateLoopEnableAvailability()
{
    const zulDj::LoopRegion& loop = m_activeLoop;
    const double p = m_lastPosition;
    const bool forward = m_playsBackwards == 0;
    auto aheadOrAround = [&](const zulDj::LoopRegion& r) {
        if (!r.isComplete())
            return false;
        return forward ? (p < r.start || (r.start <= p && p < r.end))
                       : (p > r.end || (r.start < p && p <= r.end));
    };
    bool available = false;
    if (loop.active || aheadOrAround(loop)) {
        available = true;
    } else if (!(forward ? loop.startSet && !loop.endSet : loop.endSet && !loop.startSet)) {
        // Only the loop-in pending in the play direction: nothing to engage yet.
        for (const zulDj::LoopRegion& r : collectStoredLoops()) {
            const bool ahead = forward ? (r.startSet && p <= r.start) : (r.endSet && p >= r.end);
            if (ahead || aheadOrAround(r)) {
                available = true;
                break;
            }
        }
    }
    setEditable(m_loopEnable, available);
}

void LoopControl::updateLoopInOut(double position)
{
    m_lastPosition = position;
    const bool forward = m_playsBackwards == 0;
    const zulDj::LoopRegion& loop = m_activeLoop;
    const double boundary = forward ? loop.start : loop.end;
    const double q = m_quantizer ? std::trunc(m_quantizer->value.load()) : 0.0;
    const double grace = q * 0.25 * 0.5;
    bool outAvailable = false;
    if ((forward ? position < boundary : position > boundary) &&
        std::fabs(boundary - position) > grace && m_loopInPending) {
        // Playback went back before the pending loop-in: it no longer makes a loop.
        m_loopInPending = false;
    } else if ((forward ? loop.startSet && !loop.endSet : loop.endSet && !loop.startSet) &&
               (forward ? position > loop.start : position < loop.end)) {
        m_loopInPending = true;
        outAvailable = true;
    } else if (loop.active && loop.isComplete() &&
               loop.containsPosition(position, m_playsBackwards)) {
        outAvailable = true;
    } else {
        // Without a pending loop-in a loop-out closes a loop from the cue point.
        outAvailable = m_loopInPending || (forward && m_trackReady && position > m_cueBeatPosition);
    }
    setFlagIfDifferent(m_loopInState, m_loopInPending);
    setEditable(m_loopOut, outAvailable);
}

void LoopControl::cueToLoopIn()
{
    if (!isOn(m_cueToLoopIn) || !m_activeLoop.startSet)
        return;
    zul::refptr<PlayCueControl> playCue = m_playCueControl.lock();
    zul::refptr<BeatGrid> grid = beatGrid();
    if (!playCue || !grid)
        return;
    const double x = grid->getSamplePositionForBeatPosition(m_activeLoop.start);
    if (std::isfinite(x))
        playCue->applyCuePoint(true, x);
}

// ---- Completions --------------------------------------------------------------------------------

void LoopControl::onSetLoopInDone(LoopEvents::SetLoopIn& event)
{
    if (!event.accepted)
        return;
    const zulDj::LoopRegion& r = event.region;
    setActiveLoop(r);
    updateLoopEnableAvailability();
    setEditable(m_loopOut, true);
    if (r.isComplete()) {
        m_loopRegions->onActiveLoopChanged(r);
    } else {
        const int creating = m_loopRegions->creationIndex();
        if (creating == -1)
            m_loopRegions->setEmptyRegionIcons("loopregionout");
        else
            m_loopRegions->setIcon(creating, "loopregionout");
    }
    m_autoLoop->updateAutoLoopLeds(r);
    cueToLoopIn();
}

void LoopControl::onChangeAutoLoopDone(LoopEvents::ChangeAutoLoop& event)
{
    setActiveLoop(event.region);
    m_autoLoop->updateAutoLoopLeds(event.region);
}

void LoopControl::onCreateAutoLoopDone(LoopEvents::CreateAutoLoop& event)
{
    if (!event.accepted)
        return;
    const zulDj::LoopRegion& r = event.region;
    setActiveLoop(r);
    if (m_loopRegions->creationIndex() != -1)
        m_loopRegions->endRegionCreation();
    m_loopRegions->onActiveLoopChanged(r);
    m_autoLoop->updateAutoLoopLeds(r);
    cueToLoopIn();
}

void LoopControl::onReloopDone(LoopEvents::Reloop& event)
{
    if (!event.accepted)
        return;
    setActiveLoop(event.region);
}

void LoopControl::onDeleteLoopOutDone(LoopEvents::DeleteLoopOut& event)
{
    if (!event.accepted)
        return;
    const zulDj::LoopRegion& r = event.region;
    setActiveLoop(r);
    const bool pointSet = m_playsBackwards != 0 ? r.endSet : r.startSet;
    if (pointSet)
        m_loopRegions->setEmptyRegionIcons("loopregionout");
    m_loopRegions->onActiveLoopChanged(r);
}

void LoopControl::onDeleteDone(LoopEvents::Delete& event)
{
    // Deleting always leaves no loop, whatever region the event carries back.
    setActiveLoop(zulDj::LoopRegion());
    updateLoopInOut(m_lastPosition);
    if (m_loopRegions->creationIndex() == -1)
        m_loopRegions->setEmptyRegionIcons("loopregionin");
    m_loopRegions->onActiveLoopChanged(event.region);
    m_autoLoop->updateAutoLoopLeds(event.region);
}

void LoopControl::onDisableDone(LoopEvents::Disable& event)
{
    if (!event.accepted)
        return;
    const zulDj::LoopRegion& r = event.region;
    setEditable(m_loopOut, false);
    setActiveLoop(r);
    m_loopRegions->onActiveLoopChanged(r);
    m_loopRegions->setEmptyRegionIcons("loopregionin");
    m_autoLoop->updateAutoLoopLeds(r);
}

void LoopControl::onEnableClosestDone(LoopEvents::EnableClosest& event)
{
    if (!event.accepted)
        return;
    const zulDj::LoopRegion& r = event.region;
    setActiveLoop(r);
    m_loopRegions->onActiveLoopChanged(r);
    m_autoLoop->updateAutoLoopLeds(r);
}

void LoopControl::onEnableDone(LoopEvents::Enable& event)
{
    if (!event.accepted)
        return;
    const zulDj::LoopRegion& r = event.region;
    setEditable(m_loopOut, true);
    setActiveLoop(r);
    m_loopRegions->onActiveLoopChanged(r);
}

void LoopControl::onSetLoopOutDone(LoopEvents::SetLoopOut& event)
{
    if (!event.accepted)
        return;
    const zulDj::LoopRegion& r = event.region;
    setActiveLoop(r);
    updateLoopEnableAvailability();
    const int creating = m_loopRegions->creationIndex();
    if (creating == -1) {
        m_loopRegions->onActiveLoopChanged(r);
    } else if (r.isComplete()) {
        // The loop completes the stored region being created.
        if (r.active)
            m_loopRegions->storeRegion(creating, r.start, r.end);
        m_loopRegions->selectRegion(creating);
        m_loopRegions->setCurrentRegionActive(r.active);
        m_loopRegions->pointRegionStateAt(creating, m_loopRegions->filledPath(creating));
        if (zul::refptr<ColorTranslator> color =
                m_activeLoopColor ? m_activeLoopColor->translatorAs<ColorTranslator>()
                                  : zul::refptr<ColorTranslator>())
            color->setColor(QColor(0, 0, 0, 0));
        m_loopRegions->setCreationIndex(-1);
        m_loopRegions->setEmptyRegionIcons("loopregionin");
    }
    m_autoLoop->updateAutoLoopLeds(r);
    cueToLoopIn();
}

void LoopControl::onHalveLoopDone(LoopEvents::HalveLoop& event)
{
    if (event.accepted)
        adoptEditedLoop(event.region);
}

void LoopControl::onDoubleLoopDone(LoopEvents::DoubleLoop& event)
{
    if (event.accepted)
        adoptEditedLoop(event.region);
}

void LoopControl::onShiftLeftDone(LoopEvents::ShiftLeft& event)
{
    if (event.accepted)
        adoptEditedLoop(event.region);
}

void LoopControl::onShiftRightDone(LoopEvents::ShiftRight& event)
{
    if (event.accepted)
        adoptEditedLoop(event.region);
}

void LoopControl::onCreateLoopAtDone(LoopEvents::CreateLoopAt& event)
{
    adoptEditedLoop(event.region);
}

void LoopControl::onHalveLoopDeferredDone(LoopEvents::HalveLoopDeferred& event)
{
    if (event.value) {
        // One more pass of the queue before the halving is asked for.
        auto* again = new LoopEvents::HalveLoopDeferred;
        again->value = false;
        m_events.postEvent(again);
        return;
    }
    // The reader had one pass of the queue to buffer where the halved loop continues.
    m_events.postEvent(new LoopEvents::HalveLoop);
}

void LoopControl::adoptEditedLoop(const zulDj::LoopRegion& region)
{
    setActiveLoop(region);
    m_loopRegions->onActiveLoopChanged(region);
    m_autoLoop->updateAutoLoopLeds(region);
    updateLoopEnableAvailability();
}

void LoopControl::onActiveChanged(LoopEvents::ActiveChangedEvent& event)
{
    m_audioActive.store(event.value, std::memory_order_release);
}

void LoopControl::onBeatChanged(StackEvents::BeatChanged& event)
{
    const double x = event.value;
    const bool engaged = m_audioActive.load(std::memory_order_acquire);
    if (engaged != m_activeLoop.active) {
        if (!engaged)
            m_activeLoop.active = false;
        else if (m_activeLoop.isComplete())
            m_activeLoop.active = true;
        m_autoLoop->updateAutoLoopLeds(m_activeLoop);
        m_loopRegions->onActiveLoopChanged(m_activeLoop);
    }
    const bool wasNearEnd = isNearTrackEnd(m_lastPosition);
    const bool nearEnd = isNearTrackEnd(x);
    if (wasNearEnd != nearEnd) {
        setEditable(m_loopIn, !nearEnd);
        m_loopRegions->setEmptyRegionsEnabled(!nearEnd);
    }
    m_lastPosition = x;
    updateLoopInOut(x);
    updatePositionProperties();
    updateLoopEnableAvailability();
    updateLoopProgress();
    m_loopRegions->updateCreationIcon();
}

void LoopControl::startListeningToCompletions(EventManager& other)
{
    if (&other != &m_events)
        other.addCompletionHandler(this, &LoopControl::onBeatGridUpdated);
}

void LoopControl::stopListeningToCompletions(EventManager& other)
{
    if (&other != &m_events)
        other.removeCompletionHandler(this, &LoopControl::onBeatGridUpdated);
}

void LoopControl::onBeatGridUpdated(BeatGridEvents::BeatGridUpdated& event)
{
    if (event.deckIndex != m_deckIndex && !isListeningTo(event.deckIndex))
        return;
    const zul::refptr<BeatGrid> oldGrid =
        event.previousPostedGrid ? event.previousPostedGrid : event.replacedGrid;
    if (m_activeLoop.isComplete() && !(event.options & 4u) && event.newGrid && oldGrid) {
        zulDj::LoopRegion moved = m_activeLoop;
        if (moved.remapToGrid(*event.newGrid, *oldGrid))
            setActiveLoop(moved);
    }
    m_autoLoop->updateAutoLoopLeds(m_activeLoop);
}

void LoopControl::onDirectionChange(PlaybackEvents::DirectionChange& event)
{
    const uint32_t direction = event.direction != 0 ? 1u : 0u;
    const bool changed = direction != m_playsBackwards;
    m_playsBackwards = direction;
    if (m_activeLoop.startSet != m_activeLoop.endSet || changed) {
        updateLoopInOut(m_lastPosition);
        setActiveLoop(m_activeLoop);
    } else {
        updateEditButtons();
    }
    const bool nearEnd = isNearTrackEnd(m_lastPosition);
    setEditable(m_loopIn, !nearEnd);
    m_loopRegions->setEmptyRegionsEnabled(!nearEnd);
    m_loopRegions->updateCreationIcon();
}

// ---- Buttons ------------------------------------------------------------------------------------

void LoopControl::release(const zul::refptr<Property>& property)
{
    if (zul::refptr<TwoStateTranslator> t = property ? property->translatorAs<TwoStateTranslator>()
                                                     : zul::refptr<TwoStateTranslator>())
        t->setState(false);
}

bool LoopControl::isPresentationChange(Property* property)
{
    zul::refptr<Translator> translator = property ? property->translator() : nullptr;
    auto* external = dynamic_cast<ExternalControllerTranslator*>(translator.get());
    return external && external->lastChangeType() > 4;
}

void LoopControl::stateChanged(Property* property)
{
    // Presentation only (editable, labels, flashing): never a press.
    if (!property || isPresentationChange(property))
        return;
    if (m_deckType && !m_deckType->isDeckType(0))
        return;
    if (property == m_padView.get()) {
        onPadViewChanged();
        return;
    }
    if (property == m_cuePosition.get()) {
        onCuePositionChanged();
        return;
    }
    auto pressed = [&](const zul::refptr<Property>& button) {
        return button.get() == property && isOn(button);
    };
    if (pressed(m_deleteLoopIn)) {
        if (m_loopInPending)
            m_events.postEvent(new LoopEvents::Delete);
        release(m_deleteLoopIn);
    } else if (pressed(m_loopEnable)) {
        if (m_activeLoop.active) {
            m_events.postEvent(new LoopEvents::Disable);
        } else {
            auto* closest = new LoopEvents::EnableClosest;
            closest->loops = collectStoredLoops();
            m_events.postEvent(closest);
        }
        release(m_loopEnable);
    } else if (pressed(m_reloop)) {
        m_events.postEvent(new LoopEvents::Reloop);
        release(m_reloop);
    } else if (pressed(m_halveLoop)) {
        // The reader buffers where playback continues while the request passes the queue once.
        TimeStretchingEvents::CreatePreBufferAt prebuffer(halvedPlayPosition(),
                                                          HalvePrebufferPurpose);
        m_events.sendEvent(prebuffer, EventManager::Registry::Completion);
        m_events.postEvent(new LoopEvents::HalveLoopDeferred);
        release(m_halveLoop);
    } else if (pressed(m_doubleLoop)) {
        m_events.postEvent(new LoopEvents::DoubleLoop);
        release(m_doubleLoop);
    } else if (pressed(m_shiftLeft)) {
        m_events.postEvent(new LoopEvents::ShiftLeft);
        release(m_shiftLeft);
    } else if (pressed(m_shiftRight)) {
        m_events.postEvent(new LoopEvents::ShiftRight);
        release(m_shiftRight);
    } else if (pressed(m_loopIn)) {
        m_loopRegions->endRegionCreation();
        if (m_activeLoop.active) {
            const bool before = m_playsBackwards == 0 ? m_lastPosition < m_activeLoop.start
                                                      : m_lastPosition > m_activeLoop.end;
            if (before)
                restartLoopIn();
            else
                m_events.postEvent(new LoopEvents::SetLoopIn);
        } else {
            restartLoopIn();
        }
        release(m_loopIn);
    } else if (pressed(m_loopOut)) {
        if (m_activeLoop.active)
            m_events.postEvent(new LoopEvents::Disable);
        else
            closeLoopAtPlayPosition();
        release(m_loopOut);
    }
}

void LoopControl::onPadViewChanged()
{
    zul::refptr<Translator> t = m_padView ? m_padView->translator() : zul::refptr<Translator>();
    const QString view = t ? t->toString() : QString();
    const bool loopsAllowed = view != QLatin1String("SLICER") && view != QLatin1String("FIXED");
    if (!loopsAllowed) {
        setLoopInOutEnabled(false);
        m_loopRegions->setAllRegionsEnabled(false);
        m_autoLoop->setAutoLoopStates(false);
        if (isOn(m_loopEnableState))
            m_events.postEvent(new LoopEvents::Disable); // the loop is still engaged
        setActiveLoop(zulDj::LoopRegion());
        updateLoopEnableAvailability();
    } else {
        setLoopInOutEnabled(true);
        if (m_trackReady) {
            m_loopRegions->setAllRegionsEnabled(true);
            m_autoLoop->setAutoLoopStates(true);
        }
    }
    setEditable(m_loopEnable, loopsAllowed);
    setEditable(m_loopEnableState, loopsAllowed);
}

void LoopControl::onCuePositionChanged()
{
    zul::refptr<BeatGrid> grid = beatGrid();
    zul::refptr<DoubleTranslator> cue = m_cuePosition
                                            ? m_cuePosition->translatorAs<DoubleTranslator>()
                                            : zul::refptr<DoubleTranslator>();
    double beat = 0.0;
    if (grid && grid->isValid() && cue) {
        beat = grid->getBeatPositionForSamplePosition(cue->value());
        if (!std::isfinite(beat))
            beat = 0.0;
    }
    m_cueBeatPosition = beat;
}

void LoopControl::closeLoopAtPlayPosition()
{
    if (!m_loopInPending && m_playsBackwards == 0) {
        auto* in = new LoopEvents::SetLoopIn;
        in->region.start = m_cueBeatPosition;
        in->region.startSet = true;
        in->region.validate();
        m_events.postEvent(in);
    }
    bool smart = false;
    if (zul::refptr<StringListTranslator> mode =
            m_loopOutMode ? m_loopOutMode->translatorAs<StringListTranslator>()
                          : zul::refptr<StringListTranslator>())
        smart = mode->index() == 1;
    auto* out = new LoopEvents::SetLoopOut;
    out->smartMode() = smart;
    m_events.postEvent(out);
}

void LoopControl::restartLoopIn()
{
    m_events.postEvent(new LoopEvents::Delete);
    m_events.postEvent(new LoopEvents::SetLoopIn);
}

void LoopControl::disableLoop()
{
    m_events.postEvent(new LoopEvents::Disable);
}

void LoopControl::deleteLoop()
{
    m_events.postEvent(new LoopEvents::Delete);
}

bool LoopControl::createLoop(double in, double out, bool jump)
{
    if (!std::isfinite(in) || !std::isfinite(out) || !(in < out))
        return false;
    auto* at = new LoopEvents::CreateLoopAt;
    at->region.start = in;
    at->region.end = out;
    at->region.startSet = at->region.endSet = true;
    at->jump() = jump;
    m_events.postEvent(at);
    return true;
}

double LoopControl::halvedPlayPosition() const
{
    zulDj::LoopRegion copy = m_activeLoop;
    const double half = copy.startSet && copy.endSet ? (copy.end - copy.start) * 0.5 : 0.0;
    if (m_playsBackwards == 0) {
        copy.end = copy.start + half;
        copy.endSet = true;
    } else {
        copy.start = copy.end - half;
        copy.startSet = true;
    }
    copy.validate();
    if (copy.startSet && copy.endSet && copy.containsPosition(m_lastPosition, m_playsBackwards))
        return m_lastPosition;
    return m_playsBackwards == 0 ? m_lastPosition - copy.end + copy.start
                                 : copy.end - (copy.start - m_lastPosition);
}
