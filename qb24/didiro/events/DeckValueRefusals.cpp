#include "didiro/events/DeckValueRefusals.h"

#include <QtGlobal>

std::atomic<uint64_t> DeckValueRefusals::s_posted[DeckValueRefusals::KindCount] = {};
std::atomic<uint64_t> DeckValueRefusals::s_logged[DeckValueRefusals::KindCount] = {};

void DeckValueRefusals::post(Kind kind) noexcept
{
    if (kind >= 0 && kind < KindCount)
        s_posted[kind].fetch_add(1, std::memory_order_relaxed);
}

void DeckValueRefusals::logPending()
{
    for (int k = 0; k < KindCount; ++k) {
        const uint64_t posted = s_posted[k].load(std::memory_order_relaxed);
        const uint64_t logged = s_logged[k].load(std::memory_order_relaxed);
        if (posted == logged)
            continue;
        // Another idle thread (a second deck's) may log at the same time: one of them wins.
        uint64_t expected = logged;
        if (s_logged[k].compare_exchange_strong(expected, posted))
            qWarning("%s (%llu times)", message(Kind(k)),
                     static_cast<unsigned long long>(posted - logged));
    }
}

uint64_t DeckValueRefusals::count(Kind kind)
{
    return kind >= 0 && kind < KindCount ? s_posted[kind].load() : 0;
}

const char* DeckValueRefusals::message(Kind kind)
{
    switch (kind) {
    case BrokenLoopBoundary: return "Deck refused a loop boundary that is not a number";
    case ReversedLoop: return "Deck refused a loop whose start lies after its end";
    case LoopRemap: return "Deck kept a loop that the new beat grid would break";
    case BadDirection: return "Deck refused a play direction other than forward or reverse";
    case BadRampValue: return "Deck refused a brake value that is not a number";
    case BadPrebufferRequest: return "Deck refused a prebuffer request it has no slot for";
    case KindCount: break;
    }
    return "Deck refused a value";
}
