#include "didiro/events/LoopRegion.h"

#include "didiro/events/DeckValueRefusals.h"
#include "didiro/trackdata/BeatGrid.h"

#include <cmath>

namespace zulDj {

bool LoopRegion::setStartEnd(double newStart, double newEnd)
{
    if (!std::isfinite(newStart) || !std::isfinite(newEnd)) {
        DeckValueRefusals::post(DeckValueRefusals::BrokenLoopBoundary);
        return false;
    }
    if (newStart > newEnd) {
        DeckValueRefusals::post(DeckValueRefusals::ReversedLoop);
        return false;
    }
    start = newStart;
    end = newEnd;
    startSet = true;
    endSet = true;
    return validate();
}

bool LoopRegion::validate()
{
    bool sound = true;
    if (!std::isfinite(start)) {
        start = 0.0;
        startSet = false;
        sound = false;
    }
    if (!std::isfinite(end)) {
        end = 0.0;
        endSet = false;
        sound = false;
    }
    if (!sound) {
        active = false;
        m_wrapState = &LoopRegion::wrapIdle;
        DeckValueRefusals::post(DeckValueRefusals::BrokenLoopBoundary);
        return false;
    }
    if (startSet && endSet && start > end) {
        const double s = start;
        start = end;
        end = s;
    }
    return true;
}

void LoopRegion::resetWrapState(uint32_t direction, double position)
{
    if (!active || start == end) {
        m_wrapState = &LoopRegion::wrapIdle;
        return;
    }
    const bool outside = direction == 0 ? (position < start || position >= end)
                                        : (position > end || position <= start);
    m_wrapState = outside ? &LoopRegion::wrapOutside : &LoopRegion::wrapInside;
}

bool LoopRegion::remapToGrid(const BeatGrid& newGrid, const BeatGrid& oldGrid)
{
    const double s =
        newGrid.getBeatPositionForSamplePosition(oldGrid.getSamplePositionForBeatPosition(start));
    const double e =
        newGrid.getBeatPositionForSamplePosition(oldGrid.getSamplePositionForBeatPosition(end));
    if ((startSet && !std::isfinite(s)) || (endSet && !std::isfinite(e))) {
        DeckValueRefusals::post(DeckValueRefusals::LoopRemap);
        return false;
    }
    if (startSet && endSet) {
        if (s > e) {
            DeckValueRefusals::post(DeckValueRefusals::LoopRemap);
            return false;
        }
        start = s;
        end = e;
        return validate();
    }
    if (startSet)
        start = s;
    else if (endSet)
        end = e;
    return validate();
}

LoopRegion::WrapState LoopRegion::wrapState() const
{
    if (m_wrapState == &LoopRegion::wrapOutside)
        return WrapState::Outside;
    if (m_wrapState == &LoopRegion::wrapInside)
        return WrapState::Inside;
    return WrapState::Idle;
}

bool LoopRegion::wrapIdle(double&, uint32_t)
{
    return false;
}

bool LoopRegion::wrapOutside(double& position, uint32_t direction)
{
    if (containsPosition(position, direction))
        m_wrapState = &LoopRegion::wrapInside;
    return false;
}

bool LoopRegion::wrapInside(double& position, uint32_t direction)
{
    if (start == end)
        return false;
    return wrapAcross(position, direction);
}

bool LoopRegion::wrapAcross(double& position, uint32_t direction) const
{
    if (direction == 0) {
        if (position >= end) {
            position = start + std::fmod(position - start, end - start);
            return true;
        }
    } else if (direction == 1) {
        if (position <= start) {
            position = end + std::fmod(position - start, end - start);
            return true;
        }
    }
    return false;
}

} // namespace zulDj
