#include "didiro/events/PositionModifierBase.h"

#include "didiro/trackdata/BeatGrid.h"
#include "didiro/events/PositionModifierStack.h"

PositionModifierBase::PositionModifierBase(PositionModifierStack* stack, uint32_t kind)
    : m_stack(stack), m_kind(kind)
{}

PositionModifierBase::~PositionModifierBase() = default;

void PositionModifierBase::process(const double&) {}
void PositionModifierBase::idle() {}

void PositionModifierBase::setSampleRate(const double& rate)
{
    m_sampleRate = rate;
    sampleRateChanged();
}

void PositionModifierBase::reset() {}
void PositionModifierBase::sampleRateChanged() {}
void PositionModifierBase::readerChanged() {}
void PositionModifierBase::beatGridChanged(const zul::refptr<BeatGrid>&) {}
void PositionModifierBase::prepareJump(const double&, const PositionModifierBase&) {}
void PositionModifierBase::jumpedTo(const double&, double&, const PositionModifierBase&) {}
void PositionModifierBase::positionJumped(const double&, double&, const PositionModifierBase&) {}
void PositionModifierBase::jumpCompleted(const double&, const PositionModifierBase&) {}

double PositionModifierBase::shadowPosition() const
{
    return m_stack->position();
}

void PositionModifierBase::setStepped(bool stepped)
{
    if (stepped == m_isStepped)
        return;
    m_isStepped = stepped;
    m_stack->modifierSteppingChanged(*this);
}
