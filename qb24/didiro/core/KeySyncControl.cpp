#include "didiro/core/KeySyncControl.h"

#include "didiro/Configuration.h"
#include "didiro/core/KeyTarget.h"
#include "statemap/translators/SelectableStringListTranslator.h"
#include "statemap/tree/State.h"

#include <QStringList>

namespace {

// Weight of a known key against audible seconds: a deck with a key always wins.
constexpr double kKeyWeight = 1000000.0;
// The current master's hold against a deck audible a little longer.
constexpr double kMasterHold = 0.01;

int selectedIndex(const zul::refptr<Property>& property)
{
    zul::refptr<StringListTranslator> list = property
                                                 ? property->translatorAs<StringListTranslator>()
                                                 : zul::refptr<StringListTranslator>();
    return list ? list->index() : 0;
}

void selectIndex(const zul::refptr<Property>& property, int index)
{
    if (zul::refptr<StringListTranslator> list =
            property ? property->translatorAs<StringListTranslator>()
                     : zul::refptr<StringListTranslator>()) {
        if (list->index() != index)
            list->setIndex(index);
    }
}

} // namespace

KeySyncControl::KeySyncControl(StateNode* parent, StateMap* map, Decks decks)
    : RefcountedStateNode(parent, "KeySync", map), m_decks(std::move(decks)),
      m_deckCount(map ? Configuration::numberOfDecks(map) : 0)
{
    incrementRefCount();
    const QStringList decksOnly = {QStringLiteral("Deck 1"), QStringLiteral("Deck 2"),
                                   QStringLiteral("Deck 3"), QStringLiteral("Deck 4")};
    m_manual = createProperty("ManualKeyMasterDeck",
                              SelectableStringListTranslator::makeState(
                                  QStringList{QStringLiteral("Auto")} + decksOnly, 0, 0, {}, true),
                              Observe);
    m_current =
        createProperty("CurrentKeyMasterDeck",
                       SelectableStringListTranslator::makeState(decksOnly, 0, 0, {}, true), 0);
    m_manualSelection = selectedIndex(m_manual);
    decrementRefCount();
}

KeySyncControl::~KeySyncControl() = default;

void KeySyncControl::setKeyTargets(const std::vector<zul::refptr<KeyTarget>>& targets)
{
    m_targets = targets;
}

void KeySyncControl::stateChanged(Property* property)
{
    if (property && property == m_manual.get())
        m_manualSelection = selectedIndex(m_manual);
}

int KeySyncControl::keyOf(int deck, int& record, double& factor) const
{
    if (!m_decks.keyInfo || deck < 0 || deck >= int(m_deckCount))
        return 0;
    return m_decks.keyInfo(deck, record, factor);
}

int KeySyncControl::chooseAutomatically() const
{
    int best = 0;
    double bestScore = 0.0;
    const int master = m_currentMaster < 0 ? 0 : m_currentMaster;
    for (int i = 0; i < int(m_deckCount); ++i) {
        double score = m_decks.audibleSeconds ? m_decks.audibleSeconds(i) : 0.0;
        if (i == master)
            score += kMasterHold;
        int record = 0;
        double factor = 1.0;
        if (keyOf(i, record, factor) >= 1)
            score += kKeyWeight;
        if (i == 0 || score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

void KeySyncControl::idle()
{
    int candidate = 0;
    if (m_manualSelection >= 1) {
        candidate = m_manualSelection - 1;
        int record = 0;
        double factor = 1.0;
        if (keyOf(candidate, record, factor) == 0) {
            // The chosen deck has no key to follow.
            selectIndex(m_manual, 0);
            m_manualSelection = 0;
            return;
        }
    } else {
        candidate = chooseAutomatically();
    }
    if (candidate != m_currentMaster) {
        m_currentMaster = candidate;
        selectIndex(m_current, candidate);
    }
    zul::SyncInfo::KeyInfo info;
    info.keyNumber = keyOf(m_currentMaster, info.keyRecord, info.factor);
    for (const zul::refptr<KeyTarget>& target : m_targets) {
        if (target)
            target->setKeyInfo(info);
    }
}
