#include "didiro/core/MasterControl.h"

#include "didiro/Configuration.h"
#include "didiro/deckcontrol/DeckControl.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/tree/State.h"

MasterControl::MasterControl(StateNode* parent, StateMap* stateMap, BrellixTimer*,
                             const std::vector<zul::refptr<DeckControl>>& decks)
    : RefcountedStateNode(parent, "Master", stateMap), m_decks(decks),
      m_numberOfDecks(int(Configuration::numberOfDecks(stateMap)))
{
    // 120 BPM within 0 to 1000.
    m_masterTempo = createProperty(
        "MasterTempo",
        State::makeNormalizedFloat("%.2f", 0, nullptr, 0.12f, 0.12f, 0.0f, 1000.0f, 0.0f),
        Persistent);
    m_masterDeck = m_numberOfDecks;
}

MasterControl::~MasterControl() = default;

double MasterControl::masterTempoValue() const
{
    auto t = m_masterTempo ? m_masterTempo->translatorAs<NormalizedFloatTranslator>()
                           : zul::refptr<NormalizedFloatTranslator>();
    return t ? static_cast<double>(t->unnormalized()) : 0.0;
}

void MasterControl::setMasterTempo(double bpm)
{
    m_appliedMasterTempo.store(bpm);
    m_masterTempoPending.store(true);
}

bool MasterControl::applyPendingMasterTempo()
{
    if (!m_masterTempoPending.exchange(false))
        return false;
    auto t = m_masterTempo ? m_masterTempo->translatorAs<NormalizedFloatTranslator>()
                           : zul::refptr<NormalizedFloatTranslator>();
    if (!t)
        return false;
    t->setUnnormalized(static_cast<float>(m_appliedMasterTempo.load()));
    return true;
}

void MasterControl::setMasterDeck(int index)
{
    m_masterDeck = index < 0 ? m_numberOfDecks : index;
}
