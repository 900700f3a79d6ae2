// LoopControl: the loop control of a track deck, a nameless node under the deck's track node
// ("LoopIn", "LoopOut", "LoopInState", "LoopEnable"). It posts loop requests to the deck's event
// manager and, when the audio side has carried them out, takes the loop each event carries back
// into its active loop and brings the loop properties, the stored-loop pads (LoopRegionsControl)
// and the auto-loop lamps (AutoLoopControl, both created here) up to date. This class holds the
// completions and the operations they use; the loop buttons' reactions and the position handling
// come later. Built on the idle thread; completions run on the idle thread inside the event
// manager's completion step.
#pragma once

#include "didiro/deckparts/AutoLoopControl.h"
#include "didiro/deckparts/LoopRegionsControl.h"
#include "didiro/events/LoopRegion.h"
#include "didiro/trackdata/ITrackData.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <cstdint>

class BeatGrid;
class EventManager;
class PlayCueControl;
class TrackDeckControlInterface;
namespace LoopEvents {
struct SetLoopIn;
struct ChangeAutoLoop;
struct CreateAutoLoop;
struct Reloop;
struct DeleteLoopOut;
struct Delete;
struct Disable;
struct EnableClosest;
struct Enable;
} // namespace LoopEvents

class LoopControl : public RefcountedStateNode
{
public:
    // Prebuffer purpose of a loop start.
    static const int LoopPrebufferPurpose = 12;

    // `parent` is the deck's track node (its TrackDeckControlInterface, when it has one, gives the
    // beat grid); `events` is the deck's event manager, which must outlive the control.
    LoopControl(StateNode* parent, StateMap* map, int deckIndex, EventManager& events);
    ~LoopControl() override;

    void setPlayCueControl(const zul::refptr<PlayCueControl>& playCueControl);
    void setTrackData(const zul::refptr<ITrackData>& trackData);

    // ---- Operations the completions use ---------------------------------------------------------
    // Copies the region into the active loop and updates the loop properties; asks the deck to
    // pre-buffer the loop start when a new loop-in was set or the start moved.
    void setActiveLoop(const zulDj::LoopRegion& region);
    const zulDj::LoopRegion& activeLoop() const { return m_activeLoop; }
    // "LoopEnable" editable := a loop (active or stored) lies at or ahead of the play position.
    void updateLoopEnable();
    // "LoopInState" and "LoopOut" for the position and the active loop (direction-aware).
    void updateLoopStateAtPosition(double position);
    // Puts the main cue on the active loop's in point when "CueToLoopIn" is on.
    void cueToLoopIn();

    // The play position (beats) and direction (0 forward, 1 reverse) the control works with.
    double playbackPosition() const { return m_lastPosition; }
    void setPlaybackPosition(double position) { m_lastPosition = position; }
    uint32_t playsBackwards() const { return m_playsBackwards; }
    void setPlaysBackwards(uint32_t reverse) { m_playsBackwards = reverse; }

    zul::refptr<LoopRegionsControl> loopRegionsControl() const { return m_loopRegions; }
    zul::refptr<AutoLoopControl> autoLoopControl() const { return m_autoLoop; }

    // ---- Completions of the loop events ---------------------------------------------------------
    void onSetLoopInDone(LoopEvents::SetLoopIn& event);
    void onChangeAutoLoopDone(LoopEvents::ChangeAutoLoop& event);
    void onCreateAutoLoopDone(LoopEvents::CreateAutoLoop& event);
    void onReloopDone(LoopEvents::Reloop& event);
    void onDeleteLoopOutDone(LoopEvents::DeleteLoopOut& event);
    void onDeleteDone(LoopEvents::Delete& event);
    void onDisableDone(LoopEvents::Disable& event);
    void onEnableClosestDone(LoopEvents::EnableClosest& event);
    void onEnableDone(LoopEvents::Enable& event);

private:
    void setEditable(const zul::refptr<Property>& property, bool editable);
    bool isOn(const zul::refptr<Property>& property) const;
    zul::refptr<BeatGrid> beatGrid() const;

    EventManager& m_events;
    zul::refptr<Property> m_loopIn, m_loopOut, m_loopInState, m_loopEnable, m_cueToLoopIn;
    zul::refptr<LoopRegionsControl> m_loopRegions;
    zul::refptr<AutoLoopControl> m_autoLoop;
    zul::weakptr<PlayCueControl> m_playCueControl;
    TrackDeckControlInterface* m_trackDeckControl; // the parent node, when it is one
    zul::refptr<ITrackData> m_trackData;
    zulDj::LoopRegion m_activeLoop;
    bool m_loopInPending = false;
    uint32_t m_playsBackwards = 0;
    double m_lastPosition = 0.0;
    double m_outRevealPosition = 0.0;
    bool m_outRevealEnabled = false;
    const int m_deckIndex;
};
