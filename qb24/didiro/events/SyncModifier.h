// SyncModifier: the sync position modifier of a deck's position-modifier stack. It keeps the
// deck's sync information (tempo clock with the current beat and its phase in the bar) that the
// sync logic reads, and refreshes the current beat on the stack's sync events; with the deck
// playing in reverse the phase within the four-beat bar is mirrored. This class holds the phase
// updates; following another deck's tempo and phase comes later. Handlers run on the audio
// thread and never throw, lock or allocate: a beat that is not finite is not stored, only counted,
// and reported from the idle step.
#pragma once

#include "didiro/SyncInfo.h"
#include "didiro/events/PositionModifierBase.h"
#include "didiro/events/PositionModifierSet.h"
#include "statemap/base/refptr.h"

#include <atomic>
#include <cstdint>

class EventManager;
namespace PlaybackEvents {
struct DirectionChange;
}
namespace SyncEvents {
struct ResetPhaseTo;
struct UpdateSyncInfo;
} // namespace SyncEvents

class SyncModifier : public PositionModifierBase
{
public:
    explicit SyncModifier(PositionModifierStack* stack,
                          uint32_t kind = PositionModifierBase::SyncKind);
    ~SyncModifier() override;

    // The factory for the stack's sync place (PositionModifierSet::set(SyncPlace, ...)).
    static PositionModifierSet::Factory factory();

    const zul::refptr<zul::SyncInfo>& syncInfo() const { return m_syncInfo; }
    // 1 while the deck plays in reverse, else 0.
    uint32_t direction() const { return m_direction.load(std::memory_order_relaxed); }
    void setDirection(uint32_t direction)
    {
        m_direction.store(direction, std::memory_order_relaxed);
    }
    // Beats refused because they were not finite (since construction).
    uint64_t rejectedBeatCount() const { return m_rejected.load(std::memory_order_relaxed); }

    // Idle thread: logs the beats refused since the last idle step.
    void idle() override;

    // Audio thread: the current beat of the sync information := the event's value.
    void onResetPhaseTo(SyncEvents::ResetPhaseTo& event);
    // Audio thread: the current beat := the slip-mode position while slip mode acts, else the
    // stack's position, mirrored within the bar when reversed.
    void onUpdateSyncInfo(SyncEvents::UpdateSyncInfo& event);
    void onDirectionChange(PlaybackEvents::DirectionChange& event);

    // The beat reported for position `beat` and direction `direction` (1 mirrors the phase within
    // the four-beat bar: b - d + 4 - d with d = fmod(b, 4)).
    static double reportedBeat(double beat, uint32_t direction);

private:
    EventManager& events();
    void storeBeat(double beat);

    zul::refptr<zul::SyncInfo> m_syncInfo;
    std::atomic<uint32_t> m_direction{0};
    std::atomic<uint64_t> m_rejected{0};
    std::atomic<double> m_lastRejected{0.0};
    uint64_t m_reported = 0;
};
