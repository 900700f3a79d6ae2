#include "didiro/deck/BeatGridControl.h"

#include "didiro/BrellixTimer.h"
#include "didiro/trackdata/BeatGrid.h"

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

void BeatGridControl::setBeatGrid(zul::refptr<BeatGrid> grid, int reason)
{
    if (!grid)
        grid = BeatGrid::createDefault();
    std::lock_guard<std::mutex> lock(m_mutex);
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
