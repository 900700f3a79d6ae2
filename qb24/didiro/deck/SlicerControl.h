// SlicerControl: the slicer of a track deck, the node "Slicer" under the deck's "Track" node with
// its "Active" switch. This is the least form the track deck control needs: the running flag, the
// current slice and its position, "Active", the controller-feedback refresh, the reset after a
// grid change and the track-loaded notice; the slicing itself comes later. Built on the idle
// thread; reactions run on the thread that changed the property.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <atomic>

class TrackDeck;

class SlicerControl : public RefcountedStateNode
{
public:
    SlicerControl(StateNode* trackNode, StateMap* map, zul::refptr<TrackDeck> trackDeck,
                  int deckIndex);
    ~SlicerControl() override;

    void stateChanged(Property* property) override;

    zul::refptr<Property> active() const { return m_active; }
    bool isRunning() const { return m_running.load(); }
    void setRunning(bool running) { m_running.store(running); }
    // The slice marked as playing (-1: none).
    int currentSlice() const { return m_currentSlice.load(); }
    void setCurrentSlice(int slice) { m_currentSlice.store(slice); }
    double slicePosition() const { return m_slicePosition.load(); }
    double slicePositionStart() const { return m_slicePositionStart; }
    void setSlicePosition(double position) { m_slicePosition.store(position); }

    // The unload step: not running, no current slice, the slice position back at its start
    // value, "Active" off, controller feedback refreshed.
    void resetForUnload();
    // After a grid change: the slices are laid anew (current slice dropped, feedback refreshed).
    void resetSlices();
    // Re-announces the slicer's properties to controllers.
    void refreshControllerFeedback();
    void setTrackLoaded(bool loaded);
    bool isTrackLoaded() const { return m_trackLoaded.load(); }

private:
    zul::refptr<TrackDeck> m_trackDeck;
    zul::refptr<Property> m_active;
    std::atomic<bool> m_running{false};
    std::atomic<int> m_currentSlice{-1};
    const double m_slicePositionStart = -1.0;
    std::atomic<double> m_slicePosition{-1.0};
    std::atomic<bool> m_trackLoaded{false};
    const int m_deckIndex;
};
