#include "didiro/padmodels/PadsControlModelLoopRegions.h"

#include "statemap/translators/TwoStateTranslator.h"

PadsControlModelLoopRegions::PadsControlModelLoopRegions(StateMap* map, int deckIndex,
                                                         QObject* parent)
    : PadsControlModel(map, deckIndex, LoopRegions, parent)
{
    m_cancel = trackFlag(QStringLiteral("LoopRegionCancel"));
}

PadsControlModelLoopRegions::~PadsControlModelLoopRegions() = default;

void PadsControlModelLoopRegions::deactivated()
{
    setFlag(m_cancel.get(), true);
}
