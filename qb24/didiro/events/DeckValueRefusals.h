// DeckValueRefusals: counts the values the position modifiers refuse on the audio thread (a
// broken loop boundary, a loop whose start lies past its end, a grid remap that would break a
// loop, a direction other than forward or reverse) and logs them later from the idle thread.
// Posting is wait-free and allocation-free (audio thread); `logPending` runs on the idle thread
// (the stack's idle step calls it); the counts may be read from any thread.
#pragma once

#include <atomic>
#include <cstdint>

class DeckValueRefusals
{
public:
    enum Kind : int {
        // A loop boundary that is not a finite number.
        BrokenLoopBoundary = 0,
        // A loop given with its start past its end.
        ReversedLoop,
        // A loop that the new beat grid would turn inside out or make non-finite.
        LoopRemap,
        // A play direction other than 0 (forward) or 1 (reverse).
        BadDirection,
        // A brake time or speed that is not a finite number.
        BadRampValue,
        // A prebuffer request for a purpose no slot has, or at a beat that is not a number.
        BadPrebufferRequest,
        KindCount
    };

    // Counts one refusal of the kind (wait-free; safe on the audio thread).
    static void post(Kind kind) noexcept;
    // Writes one warning per kind with refusals since the last call. Idle thread.
    static void logPending();
    // Refusals of the kind since the start of the process.
    static uint64_t count(Kind kind);
    static const char* message(Kind kind);

private:
    static std::atomic<uint64_t> s_posted[KindCount];
    static std::atomic<uint64_t> s_logged[KindCount];
};
