#include "didiro/events/SlipModeModifier.h"

#include "didiro/events/CueEvents.h"
#include "didiro/events/LoopEvents.h"
#include "didiro/events/LoopRollEvents.h"
#include "didiro/events/PositionModifierStack.h"
#include "didiro/events/SlicerEvents.h"
#include "didiro/events/SlipModeEvents.h"

SlipModeModifier::SlipModeModifier(PositionModifierStack* stack)
    : PlaybackModifier(stack, SlipModeKind)
{
    EventManager& e = events();
    e.addHandler(this, &SlipModeModifier::onActiveChange);
    e.addHandler(this, &SlipModeModifier::onSlipModeEnd);
    e.addHandler(this, &SlipModeModifier::onReleaseCue);
    e.addHandler(this, &SlipModeModifier::onCueStateChanged);
    e.addHandler(this, &SlipModeModifier::onLoopRollActiveChanged);
    e.addHandler(this, &SlipModeModifier::onActiveSliceLoopChanged);
    e.addHandler(this, &SlipModeModifier::onSlicerDeactivate);
    e.addHandler(this, &SlipModeModifier::onLoopChanged);
    e.addHandler(this, &SlipModeModifier::onSlicerLoopChanged);
    e.addHandler(this, &SlipModeModifier::onSlicerFixed);
    e.addHandler(this, &SlipModeModifier::onOffsetSlipModePosition);
}

SlipModeModifier::~SlipModeModifier()
{
    EventManager& e = events();
    e.removeHandler(this, &SlipModeModifier::onActiveChange);
    e.removeHandler(this, &SlipModeModifier::onSlipModeEnd);
    e.removeHandler(this, &SlipModeModifier::onReleaseCue);
    e.removeHandler(this, &SlipModeModifier::onCueStateChanged);
    e.removeHandler(this, &SlipModeModifier::onLoopRollActiveChanged);
    e.removeHandler(this, &SlipModeModifier::onActiveSliceLoopChanged);
    e.removeHandler(this, &SlipModeModifier::onSlicerDeactivate);
    e.removeHandler(this, &SlipModeModifier::onLoopChanged);
    e.removeHandler(this, &SlipModeModifier::onSlicerLoopChanged);
    e.removeHandler(this, &SlipModeModifier::onSlicerFixed);
    e.removeHandler(this, &SlipModeModifier::onOffsetSlipModePosition);
}

void SlipModeModifier::process(const double& position)
{
    if (m_playPending) {
        const BeatAudioReaderBase* reader = m_stack->reader().get();
        if (reader && reader->isAvailableAtBeat(position)) {
            m_playPending = false;
            updateFrameChecks();
            setPlaying(true);
        }
    }
    if (m_inAction) {
        if (m_skipNextAdvance) {
            m_skipNextAdvance = false;
            updateFrameChecks();
            return;
        }
        double shadow = m_stack->clampToPlayableRange(m_slipPosition + m_increment);
        const double unwrapped = shadow;
        if (m_loopRegion.wrap(shadow, direction())) {
            storeShadow(shadow);
            SlipModeEvents::LoopJumpEvent jumped;
            jumped.distance = shadow - unwrapped;
            jumped.shadowPosition = shadow;
            events().dispatchEvent(jumped);
        }
        m_slipPosition = shadow;
    } else {
        m_slipPosition = position;
    }
    if (m_slicerFixed)
        m_slicerLoopRegion.wrap(m_slipPosition, direction());
    m_shadowForIdle.store(m_slipPosition, std::memory_order_relaxed);
}

double SlipModeModifier::shadowPosition() const
{
    return m_inAction ? m_slipPosition : m_stack->position();
}

void SlipModeModifier::updateInAction()
{
    bool wanted;
    if (m_loopRollActive || m_sliceLoopActive || m_slipReverse)
        wanted = m_playing || (m_slipEnabled && m_shadowRunning);
    else if (!m_slipEnabled)
        wanted = false;
    else if (m_playing)
        wanted = m_cueActive || m_held;
    else
        wanted = m_shadowRunning;
    if (wanted == m_inAction)
        return;
    if (m_inAction) {
        // The intervention ends: playback resumes exactly at the shadow.
        storeShadow(m_stack->clampToPlayableRange(m_slipPosition));
        m_stack->relativeJump(m_slipPosition - m_stack->position(), *this);
    }
    m_inAction = wanted;
    m_inActionForIdle.store(wanted, std::memory_order_relaxed);
    SlipModeEvents::InActionChanged changed(wanted);
    events().dispatchEvent(changed);
}

void SlipModeModifier::updateIncrement()
{
    if (isPlaying() || m_shadowRunning)
        m_increment = direction() == 1 ? -speedPerFrame() : speedPerFrame();
    else
        m_increment = 0.0;
}

void SlipModeModifier::setPlaying(const bool& value)
{
    if (value == m_playing)
        return;
    if (value)
        m_stack->clearEndReached();
    m_playing = value;
    m_runOn = value ? false : m_fadeOnStop;
    updateIncrement();
    if (m_playing)
        m_shadowRunning = true;
    updateInAction();
    trackPause();
}

void SlipModeModifier::setHeld(const bool& value)
{
    m_held = value;
    updateIncrement();
    updateInAction();
}

void SlipModeModifier::setDirection(const uint32_t& newDirection, const bool& momentary)
{
    if (momentary) {
        const bool reverse = newDirection != 0;
        if (reverse != m_slipReverse) {
            m_slipReverse = reverse;
            updateInAction();
        }
    } else if (newDirection != direction()) {
        m_direction.store(newDirection, std::memory_order_relaxed);
        updateIncrement();
    }
    m_loopRegion.resetWrapState(direction(), m_slipPosition);
}

void SlipModeModifier::stopShadow()
{
    m_shadowRunning = false;
    updateIncrement();
    trackPause();
    updateInAction();
}

void SlipModeModifier::trackPause()
{
    const bool paused = m_slipEnabled && !m_playing && m_shadowRunning;
    if (paused == m_pauseSent)
        return;
    m_pauseSent = paused;
    SlipModeEvents::SlipModePause event(paused);
    events().dispatchEvent(event);
}

void SlipModeModifier::positionJumped(const double& offset, double&,
                                      const PositionModifierBase& source)
{
    const uint32_t kind = source.kind();
    if (kind == SlipModeKind || kind == SlicerKind)
        return;
    if (kind == SyncKind || (kind != LoopRollKind && !m_inAction))
        storeShadow(m_slipPosition + offset);
    resetRegions();
}

void SlipModeModifier::jumpedTo(const double&, double& target, const PositionModifierBase& source)
{
    const uint32_t kind = source.kind();
    if (kind == CueKind || kind == JumpKind) {
        storeShadow(target);
        m_skipNextAdvance = true;
        updateFrameChecks();
    } else if (kind == QuickCueKind && !m_playing && !m_shadowRunning) {
        storeShadow(target);
    }
    resetRegions();
}

void SlipModeModifier::resetRegions()
{
    m_loopRegion.resetWrapState(direction(), m_slipPosition);
    m_slicerLoopRegion.resetWrapState(direction(), m_slipPosition);
}

void SlipModeModifier::idle()
{
    const bool inAction = publishedInAction();
    if (inAction != m_publishedInAction) {
        m_publishedInAction = inAction;
        SlipModeEvents::InActionChanged event(inAction);
        events().sendEvent(event, EventManager::Registry::Completion);
    }
    const double shadow = publishedShadow();
    if (shadow != m_publishedSlipPosition) {
        m_publishedSlipPosition = shadow;
        SlipModeEvents::BeatChanged event(shadow);
        events().sendEvent(event, EventManager::Registry::Completion);
    }
}

void SlipModeModifier::reset()
{
    PlaybackModifier::reset();
    storeShadow(0.0);
    m_inAction = false;
    m_inActionForIdle.store(false, std::memory_order_relaxed);
    m_loopRollActive = false;
    m_sliceLoopActive = false;
    m_cueActive = false;
    m_slipReverse = false;
    m_shadowRunning = false;
    m_slicerFixed = false;
    m_loopRegion = zulDj::LoopRegion();
    m_slicerLoopRegion = zulDj::LoopRegion();
    if (m_pauseSent) {
        m_pauseSent = false;
        SlipModeEvents::SlipModePause event(false);
        events().dispatchEvent(event);
    }
}

void SlipModeModifier::onActiveChange(SlipModeEvents::ActiveChangeEvent& event)
{
    m_slipEnabled = event.value;
    bool running = m_playing;
    if (!m_slipEnabled) {
        storeShadow(m_stack->position());
        running = false;
    }
    if (running == m_shadowRunning)
        return;
    m_shadowRunning = running;
    updateIncrement();
    trackPause();
    updateInAction();
}

void SlipModeModifier::onSlipModeEnd(SlipModeEvents::SlipModeEnd& event)
{
    if (event.value && m_shadowRunning)
        stopShadow();
}

void SlipModeModifier::onReleaseCue(CueEvents::ReleaseCue&)
{
    if (m_shadowRunning)
        stopShadow();
}

void SlipModeModifier::onCueStateChanged(CueEvents::StateChanged& event)
{
    m_cueActive = event.value;
    updateInAction();
}

void SlipModeModifier::onLoopRollActiveChanged(LoopRollEvents::ActiveChanged& event)
{
    m_loopRollActive = event.active;
    updateInAction();
}

void SlipModeModifier::onActiveSliceLoopChanged(SlicerEvents::ActiveSliceLoopChanged& event)
{
    m_sliceLoopActive = event.region.active;
    updateInAction();
}

void SlipModeModifier::onSlicerDeactivate(SlicerEvents::Deactivate&)
{
    m_sliceLoopActive = false;
    updateInAction();
}

void SlipModeModifier::onLoopChanged(LoopEvents::LoopChanged& event)
{
    m_loopRegion = event.region;
    m_loopRegion.resetWrapState(direction(), m_slipPosition);
}

void SlipModeModifier::onSlicerLoopChanged(SlicerEvents::LoopChanged& event)
{
    m_slicerLoopRegion = event.region;
}

void SlipModeModifier::onSlicerFixed(SlicerEvents::Fixed& event)
{
    m_slicerFixed = event.value;
}

void SlipModeModifier::onOffsetSlipModePosition(SlipModeEvents::OffsetSlipModePosition& event)
{
    storeShadow(m_slipPosition + event.value);
}
