#include "didiro/deckparts/LoopControl.h"

#include "didiro/events/EventManager.h"
#include "didiro/events/LoopEvents.h"
#include "didiro/events/TimeStretchingEvents.h"
#include "didiro/trackdata/BeatGrid.h"
#include "didiro/trackdata/LoopData.h"
#include "didiro/transport/PlayCueControl.h"
#include "didiro/transport/TrackDeckControlInterface.h"
#include "statemap/translators/ExternalControllerTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"

#include <algorithm>
#include <cmath>
#include <vector>

LoopControl::LoopControl(StateNode* parent, StateMap* map, int deckIndex, EventManager& events)
    : RefcountedStateNode(parent, std::string(), map), m_events(events),
      m_trackDeckControl(dynamic_cast<TrackDeckControlInterface*>(parent)), m_deckIndex(deckIndex)
{
    incrementRefCount();
    const int force = Force;
    const int button = Observe | Force;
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
    if (map) {
        m_cueToLoopIn = zul::refptr<Property>(
            map->getProperty("/Client/Preferences/Profile/Application/CueToLoopIn"));
        m_loopOutMode = zul::refptr<Property>(
            map->getProperty("/Client/Preferences/Profile/Application/LoopOutMode"));
    }

    m_loopRegions = zul::make_ref<LoopRegionsControl>(parent, map, deckIndex);
    m_autoLoop = zul::make_ref<AutoLoopControl>(parent, map, deckIndex, &m_events, this);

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
}

void LoopControl::setPlayCueControl(const zul::refptr<PlayCueControl>& playCueControl)
{
    m_playCueControl = zul::weakptr<PlayCueControl>(playCueControl);
}

void LoopControl::setTrackData(const zul::refptr<ITrackData>& trackData)
{
    m_trackData = trackData;
    m_loopRegions->setTrackData(trackData);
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
    if (zul::refptr<TwoStateTranslator> state =
            m_loopInState ? m_loopInState->translatorAs<TwoStateTranslator>()
                          : zul::refptr<TwoStateTranslator>()) {
        if (state->state() != m_loopInPending)
            state->setState(m_loopInPending);
    }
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

void LoopControl::updateLoopEnable()
{
    // The loops that could be engaged: the active one and the stored ones of the track.
    std::vector<zulDj::LoopRegion> loops = collectStoredLoops();
    if (m_activeLoop.isComplete())
        loops.insert(loops.begin(), m_activeLoop);
    const double x = m_lastPosition;
    bool available = false;
    for (const zulDj::LoopRegion& r : loops) {
        available = m_playsBackwards == 0 ? r.end >= x : r.start <= x;
        if (available)
            break;
    }
    setEditable(m_loopEnable, available);
}

void LoopControl::updateLoopStateAtPosition(double position)
{
    m_lastPosition = position;
    m_loopInPending = m_playsBackwards == 0 ? (m_activeLoop.startSet && !m_activeLoop.endSet)
                                            : (m_activeLoop.endSet && !m_activeLoop.startSet);
    if (zul::refptr<TwoStateTranslator> state =
            m_loopInState ? m_loopInState->translatorAs<TwoStateTranslator>()
                          : zul::refptr<TwoStateTranslator>()) {
        if (state->state() != m_loopInPending)
            state->setState(m_loopInPending);
    }
    // A loop-out can be set only beyond a pending loop-in, in the playing direction.
    bool outAvailable = false;
    if (m_loopInPending)
        outAvailable =
            m_playsBackwards == 0 ? position > m_activeLoop.start : position < m_activeLoop.end;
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
    updateLoopEnable();
    setEditable(m_loopOut, true);
    if (r.isComplete()) {
        m_loopRegions->updateForActiveLoop(r);
    } else {
        const int creating = m_loopRegions->creationIndex();
        if (creating == -1)
            m_loopRegions->markEmptyRegions("loopregionout");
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
        m_loopRegions->cancelRegionCreation();
    m_loopRegions->updateForActiveLoop(r);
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
        m_loopRegions->markEmptyRegions("loopregionout");
    m_loopRegions->updateForActiveLoop(r);
}

void LoopControl::onDeleteDone(LoopEvents::Delete& event)
{
    // Deleting always leaves no loop, whatever region the event carries back.
    setActiveLoop(zulDj::LoopRegion());
    updateLoopStateAtPosition(m_lastPosition);
    if (m_loopRegions->creationIndex() == -1)
        m_loopRegions->markEmptyRegions("loopregionin");
    m_loopRegions->updateForActiveLoop(event.region);
    m_autoLoop->updateAutoLoopLeds(event.region);
}

void LoopControl::onDisableDone(LoopEvents::Disable& event)
{
    if (!event.accepted)
        return;
    const zulDj::LoopRegion& r = event.region;
    setEditable(m_loopOut, false);
    setActiveLoop(r);
    m_loopRegions->updateForActiveLoop(r);
    m_loopRegions->markEmptyRegions("loopregionin");
    m_autoLoop->updateAutoLoopLeds(r);
}

void LoopControl::onEnableClosestDone(LoopEvents::EnableClosest& event)
{
    if (!event.accepted)
        return;
    const zulDj::LoopRegion& r = event.region;
    setActiveLoop(r);
    m_loopRegions->updateForActiveLoop(r);
    m_autoLoop->updateAutoLoopLeds(r);
}

void LoopControl::onEnableDone(LoopEvents::Enable& event)
{
    if (!event.accepted)
        return;
    const zulDj::LoopRegion& r = event.region;
    setEditable(m_loopOut, true);
    setActiveLoop(r);
    m_loopRegions->updateForActiveLoop(r);
}

void LoopControl::onSetLoopOutDone(LoopEvents::SetLoopOut& event)
{
    adoptEditedLoop(event.region);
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

void LoopControl::onHalveLoopDeferredDone(LoopEvents::HalveLoopDeferred&)
{
    // The reader had one pass of the queue to buffer where the halved loop continues.
    m_events.postEvent(new LoopEvents::HalveLoop);
}

void LoopControl::adoptEditedLoop(const zulDj::LoopRegion& region)
{
    setActiveLoop(region);
    m_loopRegions->updateForActiveLoop(region);
    m_autoLoop->updateAutoLoopLeds(region);
    updateLoopEnable();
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
