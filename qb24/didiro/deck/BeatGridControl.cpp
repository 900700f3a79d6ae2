#include "didiro/deck/BeatGridControl.h"

#include "didiro/BrellixTimer.h"
#include "didiro/events/BeatGridEvents.h"
#include "didiro/trackdata/BeatGrid.h"
#include "didiro/trackdata/ITrackData.h"

#include <memory>

BeatGridControl::BeatGridControl(StateNode* trackNode, StateMap* map, int deckIndex,
                                 BrellixTimer* timer)
    : RefcountedStateNode(trackNode, std::string(), map), m_grid(BeatGrid::createDefault()),
      m_deckIndex(deckIndex)
{
    (void)timer;
}

BeatGridControl::~BeatGridControl() = default;

zul::refptr<BeatGrid> BeatGridControl::beatGrid() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_grid;
}

void BeatGridControl::setDeck(Deck deck)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_deck = std::move(deck);
}

void BeatGridControl::setBeatGrid(zul::refptr<BeatGrid> grid, int reason)
{
    if (!grid)
        grid = BeatGrid::createDefault();
    Deck deck;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        deck = m_deck;
    }
    // The deck's facts are read outside the lock: they take the deck's own locks.
    std::unique_ptr<BeatGridEvents::BeatGridUpdated> event;
    if (deck.post && reason != 0) {
        event = std::make_unique<BeatGridEvents::BeatGridUpdated>();
        event->newGrid = grid;
        event->averageBpm = grid->averageBpm();
        const double speed = deck.speedFactor ? deck.speedFactor() : 1.0;
        event->tempoFactor = speed > 0.0025 ? speed : 0.0025;
        event->options = uint32_t(reason);
        event->deckIndex = m_deckIndex;
        if (deck.trackData)
            event->trackData = deck.trackData();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (event) {
        event->previousPostedGrid = m_lastPostedGrid;
        m_lastPostedGrid = grid;
        deck.post(event.release());
    }
    m_grid = std::move(grid);
    m_lastReason = reason;
}

int BeatGridControl::lastReason() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastReason;
}

void BeatGridControl::clear()
{
    setBeatGrid(BeatGrid::createDefault(), 0);
}
