// LoopModifier: the position modifier that plays the deck's current loop. It owns the loop as a
// zulDj::LoopRegion, wraps the play position back into it whenever playback crosses the far
// boundary, jumps into a loop at once or, while the deck plays, at the next grid point that keeps
// the beat phase (the deferred jump), and carries out the loop controls' LoopEvents requests:
// enable, disable, delete, reloop, the closest saved loop, loop in and out (with the smart loop
// out), auto loops, halving, doubling, shifting and loops at a given place. Every change is told
// to the other modifiers (LoopEvents::LoopChanged, LoopEvents::ActiveChangedEvent) and written back
// into the request. Audio thread; nothing here allocates, locks or throws.
#pragma once

#include "didiro/events/DeferredJumpAspect.h"
#include "didiro/events/LoopRegion.h"
#include "didiro/events/PlayDirectionObserver.h"
#include "didiro/events/PositionModifierBase.h"
#include "statemap/base/refptr.h"

namespace LoopEvents {
struct LoopAspect;
struct Enable;
struct Disable;
struct Delete;
struct DeleteLoopOut;
struct Reloop;
struct EnableClosest;
struct SetLoopIn;
struct SetLoopOut;
struct CreateAutoLoop;
struct ChangeAutoLoopLength;
struct ChangeAutoLoop;
struct CreateLoopAt;
struct HalveLoop;
struct DoubleLoop;
struct HalveAutoLoop;
struct DoubleAutoLoop;
struct ShiftLeft;
struct ShiftRight;
} // namespace LoopEvents
namespace PlaybackEvents {
struct DirectionChange;
struct PlayStateChanged;
} // namespace PlaybackEvents
namespace LoopRollEvents {
struct ActiveChanged;
}
namespace SeekEvents {
struct SeekStart;
struct SeekStop;
} // namespace SeekEvents
namespace SlicerEvents {
struct Activate;
struct Deactivate;
} // namespace SlicerEvents
namespace BeatGridEvents {
struct Analyzed;
}

class LoopModifier : public PositionModifierBase, public DeferredJumpAspect
{
public:
    // Shortest loop that editing makes (beats).
    static constexpr double MinimumLength = 0.03125;

    explicit LoopModifier(PositionModifierStack* stack);
    ~LoopModifier() override;

    void process(const double& position) override;
    void reset() override;
    // The stack's new grid: the loop stays on its audio.
    void beatGridChanged(const zul::refptr<BeatGrid>& previous) override;
    // Before every jump of the stack: an armed jump is dropped; a jump of the quick-cue, cue,
    // jump or seek modifier out of an enabled loop disables it.
    void prepareJump(const double& target, const PositionModifierBase& source) override;

    bool jumpAtOnce(double, uint32_t) override { return true; }
    // Dropping an armed jump into a loop leaves the loop.
    void cancelDeferredJump() override { exitLoop(); }

    void remapLoopToGrid(const BeatGrid& newGrid, const BeatGrid& oldGrid);
    // Arms or makes the jump into the loop's entry boundary (at once, or on the grid).
    void jumpIntoLoop();
    void setLength(double length);
    void growLength(double length);
    void shiftLoop(double offset);

    // Audio thread (tests read between blocks).
    const zulDj::LoopRegion& region() const { return m_region; }
    bool isEnabled() const { return m_enabled; }
    bool isPlaying() const { return m_playing; }
    uint32_t playDirection() const { return m_directionObserver->playDirection(); }

private:
    void updateActive();
    void publishLoop(LoopEvents::LoopAspect* event);
    void exitLoop();
    void clearRegion();
    void resetWrapAtPosition();
    // The slip position: where the track would be without loops and jumps.
    double slipPosition() const;
    double quantisedPosition() const;
    bool inTrack(double beat) const;
    // Makes [start, end] the engaged loop and the event's region (the requests that install a
    // loop); nothing unless start < end.
    void installLoop(double start, double end, LoopEvents::LoopAspect& event);
    void halveOrDouble(double wanted, bool halve, bool exact, LoopEvents::LoopAspect& event,
                       bool& accepted);

    void onEnable(LoopEvents::Enable& event);
    void onDisable(LoopEvents::Disable& event);
    void onDelete(LoopEvents::Delete& event);
    void onDeleteLoopOut(LoopEvents::DeleteLoopOut& event);
    void onReloop(LoopEvents::Reloop& event);
    void onEnableClosest(LoopEvents::EnableClosest& event);
    void onDirectionChange(PlaybackEvents::DirectionChange& event);
    void onPlayStateChanged(PlaybackEvents::PlayStateChanged& event);
    void onLoopRollActiveChanged(LoopRollEvents::ActiveChanged& event);
    void onSeekStart(SeekEvents::SeekStart& event);
    void onSeekStop(SeekEvents::SeekStop& event);
    void onSlicerActivate(SlicerEvents::Activate& event);
    void onSlicerDeactivate(SlicerEvents::Deactivate& event);
    void onAnalyzed(BeatGridEvents::Analyzed& event);
    void onSetLoopIn(LoopEvents::SetLoopIn& event);
    void onSetLoopOut(LoopEvents::SetLoopOut& event);
    void onCreateAutoLoop(LoopEvents::CreateAutoLoop& event);
    void onChangeAutoLoopLength(LoopEvents::ChangeAutoLoopLength& event);
    void onCreateLoopAt(LoopEvents::CreateLoopAt& event);
    void onChangeAutoLoop(LoopEvents::ChangeAutoLoop& event);
    void onHalveLoop(LoopEvents::HalveLoop& event);
    void onDoubleLoop(LoopEvents::DoubleLoop& event);
    void onHalveAutoLoop(LoopEvents::HalveAutoLoop& event);
    void onDoubleAutoLoop(LoopEvents::DoubleAutoLoop& event);
    void onShiftLeft(LoopEvents::ShiftLeft& event);
    void onShiftRight(LoopEvents::ShiftRight& event);

    zul::refptr<PlayDirectionObserver> m_directionObserver;
    zulDj::LoopRegion m_region;
    bool m_playing = false;
    bool m_loopRollActive = false;
    bool m_seeking = false;
    bool m_slicerActive = false;
    bool m_enabled = false;
    bool m_beatGridAnalyzed = false;
};
