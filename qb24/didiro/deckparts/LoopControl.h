// LoopControl: the loop control of a track deck, a nameless node under the deck's track node
// ("LoopIn", "LoopOut", "LoopInState", "LoopEnable"). It posts loop requests to the deck's event
// manager and, when the audio side has carried them out, takes the loop each event carries back
// into its active loop and brings the loop properties, the stored-loop pads (LoopRegionsControl)
// and the auto-loop lamps (AutoLoopControl, both created here) up to date. This class holds the
// completions and the operations they use and the loop buttons' reactions ("LoopIn", "LoopOut",
// "LoopEnable", "Reloop", "DeleteLoopIn", "HalveLoop", "DoubleLoop", "ShiftLoopLeft",
// "ShiftLoopRight"), and the loop views that follow the audio side: loop status, in and out
// positions, size, progress, the buttons' availability, the play position and direction, and
// the reset when the track is unloaded. Built on the idle thread; completions run on the idle
// thread inside the event manager's completion step; a button's reaction runs on the thread that
// pressed it (posting is safe from any thread). The loop modifier's engaged-state notice arrives
// on the audio thread and only stores an atomic flag.
#pragma once

#include "didiro/deckparts/AutoLoopControl.h"
#include "didiro/deckparts/LoopRegionsControl.h"
#include "didiro/events/LoopRegion.h"
#include "didiro/events/OtherStackListener.h"
#include "didiro/trackdata/ITrackData.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <atomic>
#include <cstdint>
#include <vector>

class BeatGrid;
class BeatQuantizer;
class DeckTypeChecker;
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
struct SetLoopOut;
struct HalveLoop;
struct DoubleLoop;
struct ShiftLeft;
struct ShiftRight;
struct CreateLoopAt;
struct HalveLoopDeferred;
struct ActiveChangedEvent;
} // namespace LoopEvents
namespace StackEvents {
struct BeatChanged;
}
namespace PlaybackEvents {
struct DirectionChange;
}
namespace BeatGridEvents {
struct BeatGridUpdated;
}

class LoopControl : public RefcountedStateNode, public OtherStackListener
{
public:
    // Prebuffer purpose of a loop start.
    static const int LoopPrebufferPurpose = 12;
    // Prebuffer purpose of where playback continues after halving the loop.
    static const int HalvePrebufferPurpose = 1;

    // `parent` is the deck's track node (its TrackDeckControlInterface, when it has one, gives the
    // beat grid); `events` is the deck's event manager, which must outlive the control.
    LoopControl(StateNode* parent, StateMap* map, int deckIndex, EventManager& events);
    ~LoopControl() override;

    void setPlayCueControl(const zul::refptr<PlayCueControl>& playCueControl);
    // The deck stack's quantiser (it outlives the control), for the end zone of the track.
    void setQuantizer(const BeatQuantizer* quantizer) { m_quantizer = quantizer; }
    void setTrackData(const zul::refptr<ITrackData>& trackData);

    // ---- Operations the completions use ---------------------------------------------------------
    // Copies the region into the active loop and updates the loop properties; asks the deck to
    // pre-buffer the loop start when a new loop-in was set or the start moved.
    void setActiveLoop(const zulDj::LoopRegion& region);
    const zulDj::LoopRegion& activeLoop() const { return m_activeLoop; }
    // The track's stored loops in beats (the loop-regions' in and out points on its grid).
    std::vector<zulDj::LoopRegion> collectStoredLoops() const;
    // "LoopEnable" editable := a loop can be engaged now: the engaged one, the complete active
    // loop ahead of or around the play position, or else a stored loop ahead or around.
    void updateLoopEnableAvailability();
    // "LoopInState" and "LoopOut" for the position and the active loop (direction-aware).
    void updateLoopInOut(double position);
    // "HalveLoop", "DoubleLoop", "ShiftLoopLeft", "ShiftLoopRight", "Reloop" editable as the
    // active loop and the track's beat range allow.
    void updateEditButtons();
    // "CurrentLoopInPosition"/"CurrentLoopOutPosition" (samples on the deck's grid),
    // "LoopEnableState" and "CurrentLoopSizeInBeats".
    void updatePositionProperties();
    // "LoopProgress": editable and the position inside the engaged loop while playback is in it.
    void updateLoopProgress();
    // Whether the position lies in the last beats of the track, where no loop-in is taken.
    bool isNearTrackEnd(double position) const;
    // "LoopIn" editable := enabled ("LoopOut" too when disabled).
    void setLoopInOutEnabled(bool enabled);
    // Switches the user interface's loop-in and loop-out edit modes off.
    void clearEditModes();
    // The deck's track was unloaded: no loop, pads and auto loops disabled, regions reset.
    void unloadReset();
    // The loop modifier's engaged state as last reported by the audio side.
    bool audioActive() const { return m_audioActive.load(std::memory_order_acquire); }
    // Puts the main cue on the active loop's in point when "CueToLoopIn" is on.
    void cueToLoopIn();

    // ---- Requests
    // --------------------------------------------------------------------------------- A loop-out
    // with no engaged loop: in forward play without a pending loop-in the loop starts at the cue
    // point; smart when "LoopOutMode" selects "On".
    void closeLoopAtPlayPosition();
    // Drops the loop and sets a fresh loop-in at the (quantised) play position.
    void restartLoopIn();
    void disableLoop();
    void deleteLoop();
    // Installs [in, out] (beats) as the engaged loop, jumping into it when asked; false when the
    // loop is empty or reversed (nothing is posted).
    bool createLoop(double in, double out, bool jump);
    // Where playback continues once the active loop is halved.
    double halvedPlayPosition() const;
    // The deck's cue point in beats (0 without an analysed grid).
    void setCueBeatPosition(double beat) { m_cueBeatPosition = beat; }
    double cueBeatPosition() const { return m_cueBeatPosition; }
    // The loaded track's beat data is ready (set by the track deck control once the track is
    // analysed, cleared on unload): from then on a pad view that allows loops enables the stored
    // loop pads and auto loops, and a loop-out may close a loop from the cue point.
    void setTrackReady(bool ready) { m_trackReady = ready; }
    bool isTrackReady() const { return m_trackReady; }

    // The play position (beats) and direction (0 forward, 1 reverse) the control works with.
    double playbackPosition() const { return m_lastPosition; }
    void setPlaybackPosition(double position) { m_lastPosition = position; }
    uint32_t playsBackwards() const { return m_playsBackwards; }
    void setPlaysBackwards(uint32_t reverse) { m_playsBackwards = reverse; }

    zul::refptr<LoopRegionsControl> loopRegionsControl() const { return m_loopRegions; }
    zul::refptr<AutoLoopControl> autoLoopControl() const { return m_autoLoop; }
    // A controller-driven property whose last change only touched a presentation attribute
    // (editable, labels, flashing): never a press.
    static bool isPresentationChange(Property* property);
    // The deck's loop after an edit the modifier accepted: active loop, regions, lamps, enable.
    void adoptEditedLoop(const zulDj::LoopRegion& region);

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
    void onSetLoopOutDone(LoopEvents::SetLoopOut& event);
    void onHalveLoopDone(LoopEvents::HalveLoop& event);
    void onDoubleLoopDone(LoopEvents::DoubleLoop& event);
    void onShiftLeftDone(LoopEvents::ShiftLeft& event);
    void onShiftRightDone(LoopEvents::ShiftRight& event);
    void onCreateLoopAtDone(LoopEvents::CreateLoopAt& event);
    void onHalveLoopDeferredDone(LoopEvents::HalveLoopDeferred& event);
    void onBeatChanged(StackEvents::BeatChanged& event);
    void onDirectionChange(PlaybackEvents::DirectionChange& event);
    // Audio thread, inside the loop modifier's send: stores the flag and nothing else.
    void onActiveChanged(LoopEvents::ActiveChangedEvent& event);
    // A new grid on this deck or a followed one moves a complete loop onto the same audio.
    void onBeatGridUpdated(BeatGridEvents::BeatGridUpdated& event);

    // ---- OtherStackListener: the grid updates of the decks this deck follows
    void startListeningToCompletions(EventManager& other) override;
    void stopListeningToCompletions(EventManager& other) override;

protected:
    // The buttons' reactions.
    void stateChanged(Property* property) override;

private:
    void setEditable(const zul::refptr<Property>& property, bool editable);
    // Sets a pressed button off again.
    void release(const zul::refptr<Property>& property);
    // "/Didiro/Deck%1/Pads/View": the slicer and fixed pad modes take the loop controls away.
    void onPadViewChanged();
    // "/Didiro/Deck%1/Track/CuePosition": the cue point on the track's own grid, in beats.
    void onCuePositionChanged();
    bool isOn(const zul::refptr<Property>& property) const;
    zul::refptr<BeatGrid> beatGrid() const;
    // The loaded track's first and last beat; false without a track length and grid.
    bool beatRange(double& first, double& last) const;

    EventManager& m_events;
    zul::refptr<Property> m_loopIn, m_loopOut, m_loopInState, m_loopEnable, m_cueToLoopIn;
    zul::refptr<Property> m_reloop, m_deleteLoopIn, m_halveLoop, m_doubleLoop, m_shiftLeft,
        m_shiftRight, m_loopOutMode;
    zul::refptr<Property> m_loopEnableState, m_currentLoopStatus, m_currentLoopIn, m_currentLoopOut,
        m_currentLoopSize, m_activeLoopColor, m_loopProgress, m_editLoopIn, m_editLoopOut;
    zul::refptr<Property> m_padView, m_cuePosition;
    zul::refptr<DeckTypeChecker> m_deckType;
    zul::refptr<LoopRegionsControl> m_loopRegions;
    zul::refptr<AutoLoopControl> m_autoLoop;
    zul::weakptr<PlayCueControl> m_playCueControl;
    TrackDeckControlInterface* m_trackDeckControl; // the parent node, when it is one
    const BeatQuantizer* m_quantizer = nullptr;
    zul::refptr<ITrackData> m_trackData;
    zulDj::LoopRegion m_activeLoop;
    bool m_loopInPending = false;
    std::atomic<bool> m_audioActive{false};
    uint32_t m_playsBackwards = 0;
    double m_lastPosition = 0.0;
    double m_cueBeatPosition = 0.0;
    double m_outRevealPosition = 0.0;
    bool m_outRevealEnabled = false;
    bool m_trackReady = false;
    const int m_deckIndex;
};
