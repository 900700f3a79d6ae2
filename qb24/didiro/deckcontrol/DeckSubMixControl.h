// DeckSubMixControl: the node "/Didiro/Deck%1/SubMix" that gives the user interface and controller
// scripts one fixed set of paths for a deck's four sub-mix channels ("Volume1".."Volume4",
// "DualFilter1".."DualFilter4", "Meter1".."Meter4"). They are redirects that the deck control
// points at the active player's channels whenever the deck type changes: the track deck's sub-mix
// channels, or the sampler's buses. It observes nothing. Built on the idle thread; the deck type
// may be read from any thread; re-pointing runs on the idle thread.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RedirectProperty.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <atomic>
#include <string>
#include <vector>

class DeckSubMixControl : public RefcountedStateNode
{
public:
    static constexpr int kChannelCount = 4;

    // The node "SubMix" under the deck node (not added to it: the deck control adds it) with its
    // twelve redirects, which point nowhere until the deck type is first set.
    DeckSubMixControl(StateNode* deckNode, StateMap* stateMap, int deckIndex);
    ~DeckSubMixControl() override;

    // The type the redirects were last pointed for (0 track, 1 sampler, 2 pattern).
    int deckType() const { return m_deckType.load(std::memory_order_acquire); }
    void setDeckType(int type) { m_deckType.store(type, std::memory_order_release); }
    // Points the redirects at the channels of the stored deck type: type 0 at the track deck's
    // sub-mix channels, type 1 at the sampler's buses; any other type leaves them as they are.
    void updateRedirects();

    // The redirects of channel 1..4; null outside that range.
    zul::refptr<RedirectProperty> volume(int channel) const;
    zul::refptr<RedirectProperty> dualFilter(int channel) const;
    zul::refptr<RedirectProperty> meter(int channel) const;

    int deckIndex() const { return m_deckIndex; }

private:
    static zul::refptr<RedirectProperty> at(const std::vector<zul::refptr<RedirectProperty>>& list,
                                            int channel);

    std::atomic<int> m_deckType{0};
    std::vector<zul::refptr<RedirectProperty>> m_volumes;
    std::vector<zul::refptr<RedirectProperty>> m_dualFilters;
    std::vector<zul::refptr<RedirectProperty>> m_meters;
    const int m_deckIndex;
};
