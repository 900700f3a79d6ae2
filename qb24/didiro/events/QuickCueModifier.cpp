#include "didiro/events/QuickCueModifier.h"

#include "didiro/events/CueEvents.h"
#include "didiro/events/EventManager.h"
#include "didiro/events/LoopEvents.h"
#include "didiro/events/MuteFadeOutEvents.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/PositionModifierStack.h"
#include "didiro/events/SlipModeModifier.h"

#include <cmath>
#include <memory>

QuickCueModifier::QuickCueModifier(PositionModifierStack* stack)
    : PlaybackModifier(stack, PositionModifierBase::QuickCueKind), DeferredJumpAspect(stack)
{
    EventManager& e = events();
    e.addHandler(this, &QuickCueModifier::onRequestQuickCue);
    e.addHandler(this, &QuickCueModifier::onTriggerQuickCueJump);
    e.addHandler(this, &QuickCueModifier::onReleaseQuickCue);
    e.addHandler(this, &QuickCueModifier::onPlayStateChanged);
    e.addHandler(this, &QuickCueModifier::onLoopChanged);
}

QuickCueModifier::~QuickCueModifier()
{
    EventManager& e = events();
    e.removeHandler(this, &QuickCueModifier::onRequestQuickCue);
    e.removeHandler(this, &QuickCueModifier::onTriggerQuickCueJump);
    e.removeHandler(this, &QuickCueModifier::onReleaseQuickCue);
    e.removeHandler(this, &QuickCueModifier::onPlayStateChanged);
    e.removeHandler(this, &QuickCueModifier::onLoopChanged);
}

PositionModifierSet::Factory QuickCueModifier::factory()
{
    return [](PositionModifierStack& stack, int) {
        return std::unique_ptr<PositionModifierBase>(new QuickCueModifier(&stack));
    };
}

bool QuickCueModifier::jumpAtOnce(double, uint32_t)
{
    return !m_previewing;
}

double QuickCueModifier::slipPosition() const
{
    const PositionModifierBase* slip = m_stack->modifier(PositionModifierStack::SlipModePlace);
    return slip ? slip->shadowPosition() : m_stack->position();
}

bool QuickCueModifier::slipEnabled() const
{
    const auto* slip = dynamic_cast<const SlipModeModifier*>(
        m_stack->modifier(PositionModifierStack::SlipModePlace));
    return slip && slip->isSlipEnabled();
}

void QuickCueModifier::startPreview(bool viaSend)
{
    m_runOn = false;
    m_previewing = true;
    CueEvents::StateChanged changed(true);
    if (viaSend)
        events().sendEvent(changed, EventManager::Registry::Dispatch);
    else
        events().dispatchEvent(changed);
    updateIncrement();
}

void QuickCueModifier::endPreview()
{
    CueEvents::StateChanged changed(false);
    events().dispatchEvent(changed);
    updateIncrement();
}

void QuickCueModifier::jumpNow(double t)
{
    if ((!m_playing || slipEnabled()) && !m_previewing)
        startPreview(false);
    m_stack->jump(t - m_stack->position(), *this);
}

// ---- Requests ----------------------------------------------------------------------------------

void QuickCueModifier::onRequestQuickCue(CueEvents::RequestQuickCue& event)
{
    const BeatQuantizer& quantizer = m_stack->quantizer();
    event.position = quantizer.quantize(m_stack->position(), quantizer.value.load());
}

void QuickCueModifier::onTriggerQuickCueJump(CueEvents::TriggerQuickCue& event)
{
    const double t = event.value;
    if (!std::isfinite(t))
        return; // nothing to jump to
    const BeatQuantizer& quantizer = m_stack->quantizer();
    const double q = quantizer.value.load();
    const double u = q * 0.125;
    m_divisor = divisorForQuantizeValue(q);
    const double tolerance = u / m_divisor;
    m_quickCueHeld = true;
    m_returnPending = false;

    if (std::fabs(u) <= 1e-12 || m_deckScratching ||
        (!m_deckPlaying && !m_slipPaused && jumpAtOnce(t, DeferredJumpAspect::m_direction))) {
        jumpNow(t);
        return;
    }

    const double s = slipPosition();
    double n = s;
    double b = s;
    const bool grid = q != 0.0 && quantizer.analysed.load();
    if (grid) {
        n = quantizer.quantize(s, q);
        if (n < s)
            n += u;
        b = quantizer.gridPointBefore(s);
    }
    const uint32_t direction = DeferredJumpAspect::m_direction;
    const double h = direction != 0 ? b : n;
    if (std::isnan(h) || h > m_stack->playableMaximum() || h < m_stack->playableMinimum() ||
        (m_loop.active && m_loop.isInside(s, direction) && !m_loop.isInside(h, direction))) {
        jumpNow(t);
        return;
    }

    // The phases within the grid unit of the slip position and of the quick cue.
    const double w = std::fmod(s - b, u);
    const double i = std::fmod(t - (grid ? quantizer.gridPointBefore(t) : t), u);
    if (direction == 0) {
        if (i < w) {
            const double d = w - i;
            if (d < tolerance)
                schedule(t + d, s);
            else
                schedule(t, s + (u - d));
        } else {
            const double d = i - w;
            if (d <= tolerance || u - d >= tolerance)
                schedule(t, s + d);
            else
                schedule(t + (u - d), s);
        }
    } else {
        if (i >= w) {
            const double d = i - w;
            if (d < tolerance)
                schedule(t - d, s);
            else
                schedule(t, s - (u - d));
        } else {
            const double d = w - i;
            if (d < tolerance || u - d >= tolerance)
                schedule(t, s - d);
            else
                schedule(t - (u - d), s);
        }
    }
}

void QuickCueModifier::onReleaseQuickCue(CueEvents::ReleaseQuickCue& event)
{
    m_quickCueHeld = false;
    if (m_playing) {
        if (!m_previewing)
            return;
        m_runOn = true;
        m_previewing = false;
        endPreview();
        return;
    }
    if (!m_previewing)
        return;
    m_runOn = true;
    m_previewing = false;
    if (!m_held && !m_returnPending && std::isfinite(event.value)) {
        m_returnPending = true;
        m_returnPosition = event.value;
    }
    dropDeferredJump();
    endPreview();
}

void QuickCueModifier::onPlayStateChanged(PlaybackEvents::PlayStateChanged&)
{
    if (!m_previewing)
        return;
    m_previewing = false;
    m_runOn = true;
    if (!m_playing)
        dropDeferredJump();
    endPreview();
}

void QuickCueModifier::onLoopChanged(LoopEvents::LoopChanged& event)
{
    m_loop = event.region;
}

// ---- Transport copy ----------------------------------------------------------------------------

void QuickCueModifier::process(const double& position)
{
    // A preview, a held quick cue or a released preview running out to its return moves the
    // position by this modifier's own increment.
    const bool moving = m_previewing || m_quickCueHeld || (m_runOn && m_returnPending);
    if (!m_pending) {
        if (moving)
            PlaybackModifier::process(position);
        return;
    }
    const double s = slipPosition();
    const bool fire = DeferredJumpAspect::m_direction == 0 ? m_trigger <= s : m_trigger >= s;
    if (!fire) {
        PlaybackModifier::process(position);
        return;
    }
    const double offset = (m_destination - position) - (m_trigger - s);
    m_pending = false;
    if (slipEnabled()) {
        if (!m_quickCueHeld) {
            PlaybackModifier::process(position);
            return;
        }
        if (!m_previewing)
            startPreview(true);
    }
    m_stack->relativeJump(offset, *this);
    PlaybackModifier::process(position);
}

void QuickCueModifier::updateIncrement()
{
    if (!m_held && !m_playing && (m_previewing || (m_runOn && m_returnPending)))
        m_increment = direction() == 1 ? -speedPerFrame() : speedPerFrame();
    else
        m_increment = 0.0;
}

void QuickCueModifier::onPlay(PlaybackEvents::Play& event)
{
    m_returnPending = false;
    PlaybackModifier::onPlay(event);
}

void QuickCueModifier::onMuteFadeOutStop(MuteFadeOutEvents::Stop&)
{
    m_runOn = false;
    updateIncrement();
    if (m_returnPending) {
        m_returnPending = false;
        if (std::isfinite(m_returnPosition))
            m_stack->jump(m_returnPosition - m_stack->position(), *this);
    }
}

void QuickCueModifier::reset()
{
    PlaybackModifier::reset();
    m_trigger = 0.0;
    m_destination = 0.0;
    m_returnPosition = 0.0;
    m_loop = zulDj::LoopRegion();
    DeferredJumpAspect::m_direction = 0;
    m_pending = false;
    m_deckScratching = false;
    m_slipPaused = false;
    m_deckPlaying = false;
    m_quickCueHeld = false;
    m_returnPending = false;
    updateIncrement();
}
