// PlayDirectionObserver: keeps a deck's playback direction, scratch direction and scratching flag
// from the deck's events, for modifiers that need the effective direction (the scratch direction
// while scratching, else the playback direction). Reference counted; its handlers and readers run
// on the audio thread.
#pragma once

#include "statemap/base/refcounted.h"

#include <cstdint>

class EventManager;
namespace PlaybackEvents {
struct DirectionChange;
}
namespace ScratchEvents {
struct Start;
struct Stop;
struct DirectionChange;
} // namespace ScratchEvents

class PlayDirectionObserver : public zul::refcounted
{
public:
    explicit PlayDirectionObserver(EventManager& events);
    ~PlayDirectionObserver() override;

    uint32_t playDirection() const { return m_playDirection; }
    uint32_t scratchDirection() const { return m_scratchDirection; }
    bool isScratching() const { return m_scratching; }
    uint32_t effectiveDirection() const
    {
        return m_scratching ? m_scratchDirection : m_playDirection;
    }
    // Back to forward, not scratching.
    void clear();

private:
    void onDirectionChange(PlaybackEvents::DirectionChange& event);
    void onScratchStart(ScratchEvents::Start& event);
    void onScratchStop(ScratchEvents::Stop& event);
    void onScratchDirectionChange(ScratchEvents::DirectionChange& event);

    EventManager* m_events; // not owned
    uint32_t m_playDirection = 0;
    uint32_t m_scratchDirection = 0;
    bool m_scratching = false;
};
