// SlicerControl: the slicer of a track deck, the node "Slicer" under the deck's "Track" node.
// While "Active" is on, the eight pads "Slice1" ... "Slice8" stand for the slices of the window
// the deck's slicer modifier lays near the play position: a held pad plays its slice, the most
// recently pressed held pad wins, releasing the last one stops slicing. "Halve", "Double" and
// "Fixed" go to the modifier; its notices (the slice under the play position, the slicer loop)
// come back on the idle thread as completions of the deck's event manager and mark the playing
// slice ("SliceActive<k>", "CurrentSlice...") and the waveform's static view. A beat jump, or a
// jump while the slicer loop runs, ends slicing. The pads refuse sets while the slicer is off.
// Built on the idle thread; reactions run on the thread that changed the property (idle or a
// controller's MIDI thread); the held-pad list is kept under the control's mutex.
#pragma once

#include "didiro/events/LoopEvents.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

class SimpleFilter;
class TrackDeck;
namespace SlicerEvents {
struct ActiveSliceChanged;
struct LoopChanged;
} // namespace SlicerEvents
namespace JumpEvents {
struct Jump;
struct JumpByBeats;
} // namespace JumpEvents

class SlicerControl : public RefcountedStateNode
{
public:
    static constexpr int SliceCount = 8;

    SlicerControl(StateNode* trackNode, StateMap* map, zul::refptr<TrackDeck> trackDeck,
                  int deckIndex);
    ~SlicerControl() override;

    void stateChanged(Property* property) override;

    zul::refptr<Property> active() const { return m_active; }
    // The pad of slice index 0..7.
    zul::refptr<Property> pad(int index) const { return m_pads.at(size_t(index)); }
    // The slice marked as playing (-1: none).
    int currentSlice() const { return m_currentSlice.load(); }
    // The held pads, in the order they went down.
    std::vector<int> heldPads() const;
    // The last slicer-loop report (idle thread).
    const zulDj::LoopRegion& slicerLoop() const { return m_loop; }

    // The unload step: "Active" off (deactivating), no current slice, no held pad, controller
    // feedback refreshed.
    void resetForUnload();
    // After a grid change: the slices are laid anew (current slice dropped, feedback refreshed).
    void resetSlices();
    // Re-announces the slicer's properties to controllers.
    void refreshControllerFeedback();
    // A track was loaded (true) or unloaded: the current slice and the held pads are dropped;
    // on unload the slicer is switched off. The pads are editable while a track is loaded and
    // the slicer is on.
    void setTrackLoaded(bool loaded);
    bool isTrackLoaded() const { return m_trackLoaded.load(); }

private:
    void activate();
    void deactivate();
    void padChanged(int index, bool down);
    void updatePadsEditable();
    void setLocked(bool locked);
    template <class E>
    void post();

    void onActiveSliceChanged(SlicerEvents::ActiveSliceChanged& event);
    void onLoopChanged(SlicerEvents::LoopChanged& event);
    void onJump(JumpEvents::Jump& event);
    void onJumpByBeats(JumpEvents::JumpByBeats& event);

    zul::refptr<TrackDeck> m_trackDeck;
    const int m_deckIndex;
    zul::refptr<SimpleFilter> m_padFilter;
    std::vector<zul::refptr<Property>> m_pads, m_sliceActive, m_sliceColor;
    zul::refptr<Property> m_active, m_halve, m_double, m_fixed, m_currentSliceActive,
        m_currentSliceLoopIn, m_currentSliceLoopOut, m_currentSliceIndex;
    // Other parts of the deck the slicer switches.
    zul::refptr<Property> m_padView, m_editBpm, m_staticViewStart, m_staticViewLength,
        m_staticViewActive, m_slipMode, m_direction, m_bleep;
    mutable std::mutex m_heldMutex;
    std::vector<int> m_held;
    std::atomic<int> m_currentSlice{-1};
    std::atomic<bool> m_trackLoaded{false};
    bool m_registered = false;
    // The last slicer-loop report (idle thread).
    zulDj::LoopRegion m_loop;
};
