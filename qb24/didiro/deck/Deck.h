// Deck: the common base of the deck-type controls of one didiro deck (the track deck control; the
// sampler and pattern decks later). A counted state node whose properties all carry the deck's
// filter, so that an inactive deck layer that holds its values can refuse changes, with the hold
// and active flags read when the deck layer is switched, and the operations through which the
// deck control, the sync controls and the didiro start-up reach the deck. Idle thread unless an
// operation says otherwise.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"
#include "statemap/tree/RefcountedStateNode.h"
#include "statemap/tree/SimpleFilter.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class AutoPlayControlInterface;
class DeckLoadListener;
namespace zul {
class SyncInfo;
}

class Deck : public RefcountedStateNode
{
public:
    // The beat-info record a deck offers other units: eight 32-bit words (all zero for a deck
    // that does not keep one).
    using BeatInfoRecord = std::array<uint32_t, 8>;

    // The node `name` under `parent` in `map` (not added to the parent; its owner links it).
    Deck(const std::string& name, zul::INode* parent, StateMap* map);
    ~Deck() override;

    // ---- Property creation: every property a deck creates carries the deck filter. ------------
    using RefcountedStateNode::createProperty;
    zul::refptr<Property> createProperty(const std::string& name, const State& initial,
                                         int flags) override;
    // Observed property (flag 1) plus Force when `forceDefault` and Persistent when `listed`.
    zul::refptr<Property> createFilteredProperty(const std::string& name, const State& initial,
                                                 bool forceDefault, bool listed);

    // The deck filter: passes changes unless the deck is an inactive layer that holds its values.
    SimpleFilter* deckFilter() const { return m_filter.get(); }
    // The first flag: an inactive deck keeps (resets and locks) its values.
    bool holdsValues() const { return m_hold.load(); }
    void setHoldsValues(bool hold) { m_hold.store(hold); }
    // The second flag: the deck is the active layer.
    bool isActive() const { return m_active.load(); }

    // ---- Deck operations ------------------------------------------------------------------------
    // The deck layer becomes the active or an inactive one. The base marks the flag and lets the
    // filter pass unless the deck is inactive and holds its values (then its listed properties are
    // reset first).
    virtual void setActive(bool active);
    virtual bool hasTrackData() const { return false; }
    // The deck's transport runs (any thread).
    virtual bool isRunning() const { return false; }
    // The deck's tempo in BPM (base tempo x speed).
    virtual double currentTempo() const { return 0.0; }
    // The deck's speed becomes tempo / base tempo (unless equal within 1e-5 relative).
    virtual void setSpeedFromTempo(double tempo) { (void)tempo; }
    // The tempo changed elsewhere: the deck passes it to its audio side with `minimum` as floor.
    virtual void applyTempoChange(double minimum) { (void)minimum; }
    // The deck's sync clock, or null.
    virtual zul::refptr<zul::SyncInfo> syncInfo() const;
    virtual bool isSlipModePaused() const { return false; }
    virtual BeatInfoRecord beatInfo() const { return BeatInfoRecord{}; }

    // ---- Start-up wiring by the deck control and the didiro ------------------------------------
    // One entry per deck of the unit, own deck included, in deck order (each deck's track deck
    // control; an empty entry for a deck without one). Kept weakly.
    virtual void setOtherDecks(const std::vector<zul::weakptr<Deck>>& decks);
    virtual void setAutoPlayControl(const zul::refptr<AutoPlayControlInterface>& control);
    // The deck's instant-double control (told about every track loaded onto the deck).
    virtual void setInstantDoubleControl(const zul::refptr<DeckLoadListener>& control);
    // Marks the deck started; an inactive deck then re-announces its values.
    virtual void completeStartup();
    bool isStarted() const { return m_started.load(); }

protected:
    std::vector<zul::weakptr<Deck>> otherDecks() const { return m_otherDecks; }
    zul::refptr<AutoPlayControlInterface> autoPlayControl() const;
    zul::refptr<DeckLoadListener> instantDoubleControl() const;

private:
    zul::refptr<SimpleFilter> m_filter;
    std::atomic<bool> m_hold{false};
    std::atomic<bool> m_active{true};
    std::atomic<bool> m_started{false};
    std::vector<zul::weakptr<Deck>> m_otherDecks;
    zul::weakptr<AutoPlayControlInterface> m_autoPlay;
    zul::weakptr<DeckLoadListener> m_instantDouble;
};
