#include "didiro/core/BeatKeeperControl.h"

#include "didiro/core/DeckSyncControl.h"
#include "didiro/core/SyncControl.h"

#include "didiro/Configuration.h"
#include "didiro/deckcontrol/DeckControl.h"
#include "didiro/deck/DeckProperties.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"

#include <cmath>
#include <string>

namespace {

using deckprops::isOn;

void setInteger(const zul::refptr<Property>& property, int value)
{
    auto t =
        property ? property->translatorAs<IntegerTranslator>() : zul::refptr<IntegerTranslator>();
    if (t && t->unnormalizedValue() != value)
        t->setUnnormalized(value);
}

} // namespace

BeatKeeperControl::BeatKeeperControl(StateNode* parent, StateMap* stateMap,
                                     const std::vector<zul::refptr<DeckControl>>&,
                                     SyncControl* syncControl)
    : RefcountedStateNode(parent, "BeatKeeper", stateMap), m_syncControl(syncControl)
{
    m_syncBeatNumber = createProperty("SyncBeatNumber", State::createIntegerWithValue(0, -1, 3), 0);
    m_deckCount = stateMap ? int(Configuration::numberOfDecks(stateMap)) : 0;
    m_decks.reset(new DeckEntry[size_t(std::max(m_deckCount, 0))]);
    for (int i = 0; i < m_deckCount; ++i) {
        const std::string deck = "/Didiro/Deck" + std::to_string(i + 1);
        m_decks[i].beatNumber = zul::refptr<Property>(stateMap->getProperty(deck + "/BeatNumber"));
        m_decks[i].onBeatWithOtherDecks =
            zul::refptr<Property>(stateMap->getProperty(deck + "/OnBeatWithOtherDecks"));
        m_decks[i].songAnalyzed =
            zul::refptr<Property>(stateMap->getProperty(deck + "/Track/SongAnalyzed"));
    }
}

BeatKeeperControl::~BeatKeeperControl() = default;

int BeatKeeperControl::beatNumberOf(double beat)
{
    if (!std::isfinite(beat))
        return 3;
    const double number = std::fmod(std::floor(beat), 4.0);
    return int(number < 0.0 ? number + 4.0 : number);
}

void BeatKeeperControl::recordDeckBeat(int deck, double beat)
{
    if (deck >= 0 && deck < m_deckCount)
        m_decks[deck].beat.store(beat, std::memory_order_relaxed);
}

double BeatKeeperControl::recordedDeckBeat(int deck) const
{
    return deck >= 0 && deck < m_deckCount ? m_decks[deck].beat.load(std::memory_order_relaxed)
                                           : kNotShown;
}

double BeatKeeperControl::shownDeckBeat(int deck) const
{
    return deck >= 0 && deck < m_deckCount ? m_decks[deck].shown : kNotShown;
}

bool BeatKeeperControl::isDeckOnBeat(int deck) const
{
    zul::refptr<SyncControl> sync = m_syncControl.lock();
    zul::refptr<DeckSyncControl> control = sync ? sync->deckSyncControl(deck) : nullptr;
    return control && (control->syncState() == 2 || control->isMaster());
}

void BeatKeeperControl::publish(bool masterRunning)
{
    // The master's bar position.
    if (!masterRunning) {
        if (!m_masterPublished || m_shownMasterBeat != kNotShown) {
            m_shownMasterBeat = kNotShown;
            setInteger(m_syncBeatNumber, 3);
        }
    } else {
        const double master = m_masterBeat.load(std::memory_order_relaxed);
        if (!m_masterPublished || master != m_shownMasterBeat) {
            m_shownMasterBeat = master;
            setInteger(m_syncBeatNumber, beatNumberOf(master));
        }
    }
    m_masterPublished = true;

    // Each deck's bar position, snapped to the master's phase when it lags only a little.
    const double m = m_shownMasterBeat;
    for (int i = 0; i < m_deckCount; ++i) {
        DeckEntry& entry = m_decks[i];
        if (isOn(entry.songAnalyzed)) {
            const double b = entry.beat.load(std::memory_order_relaxed);
            double value = b;
            if ((m - std::trunc(m)) - (b - std::trunc(b)) <= kPhaseTolerance)
                value = std::trunc(b) + (m - std::trunc(m));
            if (!entry.published || value != entry.shown) {
                entry.shown = value;
                setInteger(entry.beatNumber, beatNumberOf(value));
            }
        } else if (!entry.published || entry.shown != kNotShown) {
            entry.shown = kNotShown;
            setInteger(entry.beatNumber, 3);
        }
        entry.published = true;

        const bool onBeat = isDeckOnBeat(i);
        if (!entry.onBeatPublished || onBeat != entry.onBeat) {
            entry.onBeat = onBeat;
            entry.onBeatPublished = true;
            auto t = entry.onBeatWithOtherDecks
                         ? entry.onBeatWithOtherDecks->translatorAs<TwoStateTranslator>()
                         : zul::refptr<TwoStateTranslator>();
            if (t && t->state() != onBeat)
                t->setState(onBeat);
        }
    }
}
