// SlicerModifier: turns an 8-beat window of the track into eight one-beat slices played from the
// pads. While active it keeps the window (the slicer loop), announces it and keeps the slice
// starts ready in the reader; a slice request lets the playing beat cell finish, then repeats the
// chosen slice (the active slice loop, shortened to 1/2, 1/4 or 1/8 beat on request) until another
// is chosen or slicing stops. Fixed, playback wraps inside the window; otherwise the window moves
// on by 8 beats and, while a slice repeats, a second window follows the slip-mode shadow.
// Audio thread; `idle` (the announcements to the slicer control, never calls from the audio
// thread) on the idle thread, which reads the window through a sequence-checked copy.
#pragma once

#include "didiro/events/LoopRegion.h"
#include "didiro/events/PlayDirectionObserver.h"
#include "didiro/events/PositionModifierBase.h"
#include "statemap/base/refptr.h"

#include <atomic>
#include <cstdint>

namespace SlicerEvents {
struct Activate;
struct Deactivate;
struct PlaySlice;
struct StopSlicing;
struct Double;
struct Halve;
struct Fixed;
} // namespace SlicerEvents
namespace PlaybackEvents {
struct Play;
struct Stop;
struct StopImmediately;
} // namespace PlaybackEvents

class SlicerModifier : public PositionModifierBase
{
public:
    // Reader keep-ready slots: the slice starts from FirstSliceSlot, the slice loop's start.
    static constexpr int FirstSliceSlot = 29;
    static constexpr int SliceLoopSlot = 45;

    explicit SlicerModifier(PositionModifierStack* stack);
    ~SlicerModifier() override;

    void process(const double& position) override;
    void idle() override;
    void reset() override;

    // Audio thread (tests read between blocks).
    const zulDj::LoopRegion& slicerLoop() const { return m_slicerLoop; }
    const zulDj::LoopRegion& sliceLoop() const { return m_sliceLoop; }
    bool isSlicerActive() const { return m_slicerActive; }
    bool isSlicing() const { return m_slicing; }
    double sliceLength() const { return m_sliceLength; }
    double targetSliceLength() const { return m_targetSliceLength; }
    // Idle thread: the slice last announced (1 to 8, 0 for none).
    int32_t announcedSlice() const { return m_announcedSlice; }

private:
    uint32_t direction() const { return m_directionObserver->effectiveDirection(); }
    void publishWindow(const zulDj::LoopRegion& window);
    bool advanceWindow(zulDj::LoopRegion& window);
    // Raises the request to fix the window when the next one would leave the track.
    void checkNextWindow();
    bool inPlayableRange(double beat) const;
    void sendSliceLoop();
    void storeForIdle();

    void onActivate(SlicerEvents::Activate& event);
    void onDeactivate(SlicerEvents::Deactivate& event);
    void onPlaySlice(SlicerEvents::PlaySlice& event);
    void onStopSlicing(SlicerEvents::StopSlicing& event);
    void onDouble(SlicerEvents::Double& event);
    void onHalve(SlicerEvents::Halve& event);
    void onFixed(SlicerEvents::Fixed& event);
    void onPlay(PlaybackEvents::Play& event);
    void onStop(PlaybackEvents::Stop& event);
    void onStopImmediately(PlaybackEvents::StopImmediately& event);

    zul::refptr<PlayDirectionObserver> m_directionObserver;
    zulDj::LoopRegion m_sliceLoop;
    zulDj::LoopRegion m_followWindow;
    zulDj::LoopRegion m_slicerLoop;
    zulDj::LoopRegion m_announcedSlicerLoop;
    uint32_t m_currentSlice = 0;
    uint32_t m_requestedSlice = 0;
    bool m_slicing = false;
    double m_sliceLength = 1.0;
    double m_targetSliceLength = 1.0;
    bool m_slicerActive = false;
    int32_t m_announcedSlice = 0;
    bool m_playing = false;
    bool m_fixed = false;

    // The window for the idle side: written under an odd sequence number.
    std::atomic<uint32_t> m_windowSequence{0};
    std::atomic<double> m_windowStart{0.0};
    std::atomic<double> m_windowEnd{0.0};
    std::atomic<uint32_t> m_windowFlags{0};
    std::atomic<bool> m_playingForIdle{false};
    // The windows are about to run off the track: the idle step asks the slicer control to fix.
    std::atomic<bool> m_forceToFixedPending{false};
};
