#include "didiro/events/LoopRollModifier.h"

#include "didiro/events/LoopRollEvents.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/PositionModifierStack.h"
#include "didiro/events/ScratchEvents.h"

#include <cmath>

LoopRollModifier::LoopRollModifier(PositionModifierStack* stack)
    : PositionModifierBase(stack, LoopRollKind)
{
    EventManager& e = m_stack->eventManager();
    e.addHandler(this, &LoopRollModifier::onDividerChange);
    e.addHandler(this, &LoopRollModifier::onDirectionChange);
    e.addHandler(this, &LoopRollModifier::onScratchDirectionChange);
    e.addHandler(this, &LoopRollModifier::onScratchStart);
    e.addHandler(this, &LoopRollModifier::onScratchStop);
}

LoopRollModifier::~LoopRollModifier()
{
    EventManager& e = m_stack->eventManager();
    e.removeHandler(this, &LoopRollModifier::onDividerChange);
    e.removeHandler(this, &LoopRollModifier::onDirectionChange);
    e.removeHandler(this, &LoopRollModifier::onScratchDirectionChange);
    e.removeHandler(this, &LoopRollModifier::onScratchStart);
    e.removeHandler(this, &LoopRollModifier::onScratchStop);
}

void LoopRollModifier::process(const double& position)
{
    double wrapped = position;
    if (m_region.wrap(wrapped, effectiveDirection()))
        m_stack->relativeJump(wrapped - position, *this);
}

void LoopRollModifier::reset()
{
    m_region = zulDj::LoopRollRegion();
    m_divider = 0;
    m_playDirection = 0;
    m_rollDirection = 0;
    m_scratchDirection = 0;
    m_scratching = false;
}

void LoopRollModifier::jumpedTo(const double&, double& target, const PositionModifierBase& source)
{
    if (&source == this)
        return;
    const uint32_t kind = source.kind();
    if (m_region.active && (kind == QuickCueKind || kind == CueKind)) {
        const double length = m_region.end - m_region.start;
        if (m_playDirection == 1)
            m_region.setStartEnd(target - length, target);
        else
            m_region.setStartEnd(target, target + length);
    } else {
        m_region.resetWrapState(m_playDirection, target);
    }
}

void LoopRollModifier::setActive(bool value)
{
    m_region.active = value;
    m_region.resetWrapState(m_playDirection, m_stack->position());
    LoopRollEvents::ActiveChanged changed(value);
    m_stack->eventManager().dispatchEvent(changed);
}

void LoopRollModifier::onDividerChange(LoopRollEvents::DividerChange& event)
{
    const int32_t previous = m_divider;
    const int32_t requested = int32_t(event.divider);
    m_divider = requested;
    if (requested != 0) {
        const double length = 4.0 / requested;
        if (previous != 0) {
            // Resize while rolling: the boundary where the roll began stays.
            if (m_rollDirection == 1)
                m_region.setStartEnd(m_region.end - length, m_region.end);
            else
                m_region.setStartEnd(m_region.start, m_region.start + length);
        } else {
            m_rollDirection = m_playDirection;
            const double p = m_stack->position();
            const double q = m_stack->quantizer().quantize(p, 2.0);
            double a, b;
            if (m_rollDirection == 1) {
                a = q - length;
                b = q;
                if (p < a) {
                    a -= 0.25;
                    b -= 0.25;
                }
            } else {
                a = q;
                b = q + length;
                if (p > b) {
                    a += 0.25;
                    b += 0.25;
                }
            }
            m_region.setStartEnd(a, b);
            setActive(true);
        }
    } else {
        m_region.active = false;
        m_region.resetWrapState(m_playDirection, m_stack->position());
        LoopRollEvents::ActiveChanged changed(false);
        m_stack->eventManager().dispatchEvent(changed);
        m_rollDirection = 0;
    }
    event.accepted = true;
    event.rollActive = m_region.active;
    event.start = m_region.start;
    event.end = m_region.end;
}

void LoopRollModifier::onDirectionChange(PlaybackEvents::DirectionChange& event)
{
    m_playDirection = event.direction;
}

void LoopRollModifier::onScratchDirectionChange(ScratchEvents::DirectionChange& event)
{
    m_scratchDirection = event.direction;
}

void LoopRollModifier::onScratchStart(ScratchEvents::Start&)
{
    m_scratching = true;
}

void LoopRollModifier::onScratchStop(ScratchEvents::Stop&)
{
    m_scratching = false;
}
