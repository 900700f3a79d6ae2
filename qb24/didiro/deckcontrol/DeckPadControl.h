// DeckPadControl: the node "/Didiro/Deck%1/Pads" (or "Pads2") of a deck's eight generic
// performance pads. It publishes the pad view "View" (the mode names of the deck type) and points
// each pad's redirects at the properties that the selected view assigns to it (the deck pad path
// sets), re-binding them whenever the deck type or the view changes. Entering or leaving the
// slicer views switches the slicer on or off and cancels what the view being left had pending;
// editing the beat grid or changing the pad lock returns to the first view. Built on the idle
// thread; reactions run on the thread that changes the observed property (the controls' state is
// kept in atomics). The slicer's and loop roll's own event hooks belong to those controls.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <atomic>
#include <string>
#include <vector>

class DeckPad;

class DeckPadControl : public RefcountedStateNode
{
public:
    // The node `name` under the deck node (not added to it: the deck control adds it), with its
    // pads and "View"; observes the deck's "Type" (`deckType`), "/GUI/TrackDeckEditBPM%1", the
    // pad-lock preference and the deck's slicer fixed flag. Observing "Type" applies the first
    // view of the current deck type at once.
    DeckPadControl(StateNode* deckNode, zul::refptr<Property> deckType, StateMap* stateMap,
                   int deckIndex, const std::string& name);
    ~DeckPadControl() override;

    void stateChanged(Property* property) override;

    int deckIndex() const { return m_deckIndex; }
    // The deck type and the view index currently applied (-1 before the first).
    int appliedDeckType() const { return m_deckType.load(); }
    int appliedViewIndex() const { return m_viewIndex.load(); }
    const std::vector<zul::refptr<DeckPad>>& pads() const { return m_pads; }
    zul::refptr<Property> viewProperty() const { return m_view; }

    bool isSlicerActive() const;
    void setSlicerActive(bool active);
    // Binds every pad to the view `viewIndex` of the applied deck type (no set: all unbound).
    void applyView();

private:
    void onDeckTypeChanged();
    void onViewChanged();
    void onBpmEditChanged();
    void onPadLockChanged();
    void onSlicerFixedChanged();
    void selectFirstView();
    QString viewName(int deckType, int viewIndex) const;
    zul::refptr<Property> deckTrackProperty(const char* suffix) const;

    std::vector<zul::refptr<DeckPad>> m_pads;
    zul::refptr<Property> m_view;
    zul::refptr<Property> m_deckTypeProperty;
    zul::refptr<Property> m_bpmEdit;
    zul::refptr<Property> m_padLock;
    zul::refptr<Property> m_slicerActive;
    zul::refptr<Property> m_slicerFixed;
    zul::refptr<Property> m_regionCancel;
    zul::refptr<Property> m_loopInState;
    zul::refptr<Property> m_deleteLoopIn;
    const int m_deckIndex;
    std::atomic<int> m_deckType{-1};
    std::atomic<int> m_viewIndex{-1};
    std::atomic<bool> m_padLockState{false};
};
