// BeatGridModifier: the position modifier that keeps a deck consistent with its beat grid. It
// watches the play position cross the grid's anchors (each crossing re-arms the watch and sends
// BeatGridDiscontinuity, on which the playback tempo is recomputed), and when a new grid is
// announced for the deck (BeatGridUpdated, from the deck's beat-grid control) it installs the
// grid in the stack so that the same audio keeps playing at its new beat position, and sets the
// deck's playback tempo from the new grid. Decks that follow this deck adopt its grid too.
// Audio thread (handlers and process), built on the thread that builds the stack.
#pragma once

#include "didiro/events/OtherStackListener.h"
#include "didiro/events/PositionModifierBase.h"
#include "didiro/events/PositionModifierSet.h"
#include "didiro/trackdata/BeatGrid.h"

#include <cstdint>
#include <functional>

class EventManager;
namespace BeatGridEvents {
struct BeatGridUpdated;
struct Analyzed;
struct InsertAnchorAtPlayPosition;
struct DeleteAnchorAtPlayPosition;
} // namespace BeatGridEvents
namespace ScratchEvents {
struct Stop;
}
namespace PlaybackEvents {
struct DirectionChange;
}

class BeatGridModifier : public PositionModifierBase, public OtherStackListener
{
public:
    // Option bits of BeatGridUpdated that choose the new playback tempo.
    enum Options : uint32_t {
        KeepTempoRatio = 2, // the deck keeps the ratio of its tempo to the grid's (its pitch)
        UseSpeedFactor = 4, // the grid's tempo times the event's speed factor; not for followers
    };

    BeatGridModifier(PositionModifierStack* stack, int numberOfDecks);
    ~BeatGridModifier() override;

    // The factory for the stack's beat-grid place (PositionModifierSet::set(BeatGridPlace, ...)).
    static PositionModifierSet::Factory factory();

    void process(const double& position) override;
    void reset() override;
    void beatGridChanged(const zul::refptr<BeatGrid>& previous) override;
    void prepareJump(const double& target, const PositionModifierBase& source) override;

    void startListening(EventManager& other) override;
    void stopListening(EventManager& other) override;

    // Re-arms the anchor watch for the current grid from position x and sends
    // BeatGridDiscontinuity to the deck's dispatch handlers.
    void updateGridDiscontinuityChecker(double x);

private:
    EventManager& events() const;
    // The play position (beats) and whether it lies within the track; the answer of the anchor
    // insertion and deletion requests.
    bool playPositionInTrack(double& position) const;
    void onBeatGridUpdated(BeatGridEvents::BeatGridUpdated& event);
    void onInsertAnchorAtPlayPosition(BeatGridEvents::InsertAnchorAtPlayPosition& event);
    void onDeleteAnchorAtPlayPosition(BeatGridEvents::DeleteAnchorAtPlayPosition& event);
    void onScratchStop(ScratchEvents::Stop& event);
    void onDirectionChange(PlaybackEvents::DirectionChange& event);
    void onAnalyzed(BeatGridEvents::Analyzed& event);

    BeatSegmentPredicate m_discontinuityChecker;
    uint32_t m_direction = 0;
    zul::refptr<BeatGrid> m_checkerGrid;
};
