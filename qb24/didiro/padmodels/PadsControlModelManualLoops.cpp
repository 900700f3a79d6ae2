#include "didiro/padmodels/PadsControlModelManualLoops.h"

#include "statemap/translators/TwoStateTranslator.h"

PadsControlModelManualLoops::PadsControlModelManualLoops(StateMap* map, int deckIndex,
                                                         QObject* parent)
    : PadsControlModel(map, deckIndex, ManualLoops, parent)
{
    m_loopInState = trackFlag(QStringLiteral("LoopInState"));
    m_deleteLoopIn = trackFlag(QStringLiteral("DeleteLoopIn"));
    static const char* const titles[8] = {"HALVE", "DOUBLE", "<<",     ">>",
                                          "IN",    "OUT",    "ENABLE", "RE-LOOP"};
    for (int k = 0; k < pads().size() && k < 8; ++k)
        pads().at(k)->setTitle(QString::fromLatin1(titles[k]));
}

PadsControlModelManualLoops::~PadsControlModelManualLoops() = default;

void PadsControlModelManualLoops::deactivated()
{
    if (m_loopInState && m_loopInState->state())
        setFlag(m_deleteLoopIn.get(), true);
}
