#include "didiro/deckparts/LoopControl.h"

#include "didiro/events/EventManager.h"
#include "didiro/events/LoopEvents.h"
#include "didiro/events/TimeStretchingEvents.h"
#include "didiro/trackdata/BeatGrid.h"
#include "didiro/trackdata/LoopData.h"
#include "didiro/transport/PlayCueControl.h"
#include "didiro/transport/TrackDeckControlInterface.h"
#include "statemap/translators/ExternalControllerTranslator.h"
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
    m_loopIn = createProperty("LoopIn", State::makeActionTrigger("Off", "On"), force);
    m_loopOut = createProperty("LoopOut", State::makeActionTrigger("Off", "On"), force);
    m_loopInState =
        createProperty("LoopInState", State::makeTwoState(false, false, "Off", "On", false), force);
    m_loopEnable = createProperty("LoopEnable", State::makeActionTrigger("Off", "On"), force);
    if (map)
        m_cueToLoopIn = zul::refptr<Property>(
            map->getProperty("/Client/Preferences/Profile/Application/CueToLoopIn"));

    m_loopRegions = zul::make_ref<LoopRegionsControl>(parent, map, deckIndex);
    m_autoLoop = zul::make_ref<AutoLoopControl>(parent, map, deckIndex);

    m_events.addCompletionHandler(this, &LoopControl::onSetLoopInDone);
    m_events.addCompletionHandler(this, &LoopControl::onChangeAutoLoopDone);
    m_events.addCompletionHandler(this, &LoopControl::onCreateAutoLoopDone);
    m_events.addCompletionHandler(this, &LoopControl::onReloopDone);
    m_events.addCompletionHandler(this, &LoopControl::onDeleteLoopOutDone);
    m_events.addCompletionHandler(this, &LoopControl::onDeleteDone);
    m_events.addCompletionHandler(this, &LoopControl::onDisableDone);
    m_events.addCompletionHandler(this, &LoopControl::onEnableClosestDone);
    m_events.addCompletionHandler(this, &LoopControl::onEnableDone);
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

void LoopControl::updateLoopEnable()
{
    // The loops that could be engaged: the active one and the stored ones of the track.
    std::vector<zulDj::LoopRegion> loops;
    if (m_activeLoop.isComplete())
        loops.push_back(m_activeLoop);
    if (m_trackData) {
        zul::refptr<LoopData> stored = m_trackData->loopData();
        zul::refptr<BeatGrid> grid = m_trackData->beatGrid();
        if (stored && grid) {
            for (uint32_t i = 0; i < stored->count(); ++i) {
                if (!stored->isValidLoopRegion(i))
                    continue;
                zulDj::LoopRegion r;
                r.start = grid->getBeatPositionForSamplePosition(stored->loopIn(i));
                r.end = grid->getBeatPositionForSamplePosition(stored->loopOut(i));
                r.startSet = r.endSet = true;
                loops.push_back(r);
            }
        }
    }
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
