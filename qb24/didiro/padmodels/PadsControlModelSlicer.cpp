#include "didiro/padmodels/PadsControlModelSlicer.h"

#include "statemap/translators/TwoStateTranslator.h"

PadsControlModelSlicer::PadsControlModelSlicer(StateMap* map, int deckIndex, bool fixed,
                                               QObject* parent)
    : PadsControlModel(map, deckIndex, Slicer, parent), m_fixed(fixed),
      m_active(trackFlag(QStringLiteral("Slicer/Active"))),
      m_fixedFlag(trackFlag(QStringLiteral("Slicer/Fixed")))
{}

PadsControlModelSlicer::~PadsControlModelSlicer() = default;

void PadsControlModelSlicer::activated()
{
    setFlag(m_active.get(), true);
    setFlag(m_fixedFlag.get(), m_fixed);
}

void PadsControlModelSlicer::deactivated()
{
    setFlag(m_active.get(), false);
}
