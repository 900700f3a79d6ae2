#include "didiro/padmodels/PadsControlModelLoopRoll.h"

#include "statemap/translators/TwoStateTranslator.h"

PadsControlModelLoopRoll::PadsControlModelLoopRoll(StateMap* map, int deckIndex, QObject* parent)
    : PadsControlModel(map, deckIndex, LoopRoll, parent)
{
    for (int k = 0; k < 8; ++k)
        m_rolls[k] = trackFlag(QStringLiteral("Loop/QuickLoop%1").arg(k + 1));
}

PadsControlModelLoopRoll::~PadsControlModelLoopRoll() = default;

void PadsControlModelLoopRoll::deactivated()
{
    for (const auto& roll : m_rolls) {
        if (roll && roll->state())
            roll->setState(false);
    }
}
