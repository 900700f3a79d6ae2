#include "didiro/events/LoopModifier.h"

#include "didiro/FuzzyEqual.h"
#include "didiro/events/BeatGridEvents.h"
#include "didiro/events/LoopEvents.h"
#include "didiro/events/LoopRollEvents.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/PositionModifierStack.h"
#include "didiro/events/SeekEvents.h"
#include "didiro/events/SlicerEvents.h"

#include <algorithm>
#include <cmath>

namespace {

// Beat positions equal within a relative 1e-12.
bool loopBeatsEqual(double a, double b)
{
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

// x mod m in [0, m).
double positiveModulo(double x, double m)
{
    const double r = std::fmod(x, m);
    return r < 0.0 ? r + m : r;
}

// Auto-loop length of an index: 2^index / 32 beats.
double autoLoopLength(int index)
{
    return std::ldexp(LoopModifier::MinimumLength, index);
}

} // namespace

LoopModifier::LoopModifier(PositionModifierStack* stack)
    : PositionModifierBase(stack, LoopKind), DeferredJumpAspect(stack),
      m_directionObserver(zul::make_ref<PlayDirectionObserver>(stack->eventManager()))
{
    EventManager& e = m_stack->eventManager();
    e.addHandler(this, &LoopModifier::onEnable);
    e.addHandler(this, &LoopModifier::onDisable);
    e.addHandler(this, &LoopModifier::onDelete);
    e.addHandler(this, &LoopModifier::onDeleteLoopOut);
    e.addHandler(this, &LoopModifier::onReloop);
    e.addHandler(this, &LoopModifier::onEnableClosest);
    e.addHandler(this, &LoopModifier::onDirectionChange);
    e.addHandler(this, &LoopModifier::onPlayStateChanged);
    e.addHandler(this, &LoopModifier::onLoopRollActiveChanged);
    e.addHandler(this, &LoopModifier::onSeekStart);
    e.addHandler(this, &LoopModifier::onSeekStop);
    e.addHandler(this, &LoopModifier::onSlicerActivate);
    e.addHandler(this, &LoopModifier::onSlicerDeactivate);
    e.addHandler(this, &LoopModifier::onAnalyzed);
    e.addHandler(this, &LoopModifier::onSetLoopIn);
    e.addHandler(this, &LoopModifier::onSetLoopOut);
    e.addHandler(this, &LoopModifier::onCreateAutoLoop);
    e.addHandler(this, &LoopModifier::onChangeAutoLoopLength);
    e.addHandler(this, &LoopModifier::onCreateLoopAt);
    e.addHandler(this, &LoopModifier::onChangeAutoLoop);
    e.addHandler(this, &LoopModifier::onHalveLoop);
    e.addHandler(this, &LoopModifier::onDoubleLoop);
    e.addHandler(this, &LoopModifier::onHalveAutoLoop);
    e.addHandler(this, &LoopModifier::onDoubleAutoLoop);
    e.addHandler(this, &LoopModifier::onShiftLeft);
    e.addHandler(this, &LoopModifier::onShiftRight);
}

LoopModifier::~LoopModifier()
{
    EventManager& e = m_stack->eventManager();
    e.removeHandler(this, &LoopModifier::onEnable);
    e.removeHandler(this, &LoopModifier::onDisable);
    e.removeHandler(this, &LoopModifier::onDelete);
    e.removeHandler(this, &LoopModifier::onDeleteLoopOut);
    e.removeHandler(this, &LoopModifier::onReloop);
    e.removeHandler(this, &LoopModifier::onEnableClosest);
    e.removeHandler(this, &LoopModifier::onDirectionChange);
    e.removeHandler(this, &LoopModifier::onPlayStateChanged);
    e.removeHandler(this, &LoopModifier::onLoopRollActiveChanged);
    e.removeHandler(this, &LoopModifier::onSeekStart);
    e.removeHandler(this, &LoopModifier::onSeekStop);
    e.removeHandler(this, &LoopModifier::onSlicerActivate);
    e.removeHandler(this, &LoopModifier::onSlicerDeactivate);
    e.removeHandler(this, &LoopModifier::onAnalyzed);
    e.removeHandler(this, &LoopModifier::onSetLoopIn);
    e.removeHandler(this, &LoopModifier::onSetLoopOut);
    e.removeHandler(this, &LoopModifier::onCreateAutoLoop);
    e.removeHandler(this, &LoopModifier::onChangeAutoLoopLength);
    e.removeHandler(this, &LoopModifier::onCreateLoopAt);
    e.removeHandler(this, &LoopModifier::onChangeAutoLoop);
    e.removeHandler(this, &LoopModifier::onHalveLoop);
    e.removeHandler(this, &LoopModifier::onDoubleLoop);
    e.removeHandler(this, &LoopModifier::onHalveAutoLoop);
    e.removeHandler(this, &LoopModifier::onDoubleAutoLoop);
    e.removeHandler(this, &LoopModifier::onShiftLeft);
    e.removeHandler(this, &LoopModifier::onShiftRight);
    m_directionObserver.reset();
}

// ---- Per frame ---------------------------------------------------------------------------------

void LoopModifier::process(const double& position)
{
    if (m_pending) {
        if (!m_region.active)
            return;
        const double s = slipPosition();
        const bool fire = m_direction == 0 ? m_trigger <= s : m_trigger >= s;
        if (fire) {
            m_pending = false;
            m_stack->relativeJump((m_destination - position) - (m_trigger - s), *this);
        }
        return;
    }
    if (m_loopRollActive || m_seeking)
        return;
    double wrapped = position;
    if (m_region.wrap(wrapped, m_directionObserver->effectiveDirection()))
        m_stack->relativeJump(wrapped - position, *this);
}

double LoopModifier::slipPosition() const
{
    const PositionModifierBase* slip = m_stack->modifier(PositionModifierStack::SlipModePlace);
    return slip ? slip->shadowPosition() : m_stack->position();
}

// ---- Stack hooks -------------------------------------------------------------------------------

void LoopModifier::reset()
{
    clearRegion();
    m_playing = false;
    m_loopRollActive = false;
    m_seeking = false;
    m_slicerActive = false;
    m_enabled = false;
    m_beatGridAnalyzed = false;
    m_directionObserver->clear();
}

void LoopModifier::beatGridChanged(const zul::refptr<BeatGrid>& previous)
{
    const BeatGrid* grid = m_stack->beatGrid().get();
    if (grid && previous && grid != previous.get())
        remapLoopToGrid(*grid, *previous);
}

void LoopModifier::remapLoopToGrid(const BeatGrid& newGrid, const BeatGrid& oldGrid)
{
    m_region.remapToGrid(newGrid, oldGrid);
}

void LoopModifier::prepareJump(const double& target, const PositionModifierBase& source)
{
    dropDeferredJump();
    switch (source.kind()) {
    case QuickCueKind:
    case CueKind:
    case JumpKind:
    case SeekKind:
        if (m_enabled && !m_region.containsPosition(target, playDirection())) {
            m_enabled = false;
            updateActive();
        }
        m_region.resetWrapState(playDirection(), target);
        break;
    default: break;
    }
}

// ---- Shared steps ------------------------------------------------------------------------------

void LoopModifier::updateActive()
{
    const bool wanted = m_enabled && !m_slicerActive;
    if (!m_region.isComplete() || !(m_region.start < m_region.end) || wanted == m_region.active)
        return;
    m_region.active = wanted;
    m_region.resetWrapState(playDirection(), m_stack->position());
    LoopEvents::ActiveChangedEvent changed;
    changed.value = wanted;
    m_stack->eventManager().dispatchEvent(changed);
    LoopEvents::LoopChanged loop(m_region);
    m_stack->eventManager().dispatchEvent(loop);
}

void LoopModifier::publishLoop(LoopEvents::LoopAspect* event)
{
    if (event)
        event->region = m_region;
    LoopEvents::LoopChanged loop(m_region);
    m_stack->eventManager().dispatchEvent(loop);
}

void LoopModifier::exitLoop()
{
    if (!m_region.active)
        return;
    m_enabled = false;
    updateActive();
    resetWrapAtPosition();
    LoopEvents::LoopChanged loop(m_region);
    m_stack->eventManager().dispatchEvent(loop);
}

void LoopModifier::clearRegion()
{
    m_region = zulDj::LoopRegion();
}

void LoopModifier::resetWrapAtPosition()
{
    m_region.resetWrapState(playDirection(), m_stack->position());
}

double LoopModifier::quantisedPosition() const
{
    BeatQuantizer& quantizer = m_stack->quantizer();
    return quantizer.quantize(m_stack->position(), quantizer.value.load());
}

bool LoopModifier::inTrack(double beat) const
{
    const BeatAudioReaderBase* reader = m_stack->reader().get();
    return reader && std::isfinite(beat) && reader->isInBeatRange(beat);
}

void LoopModifier::installLoop(double start, double end, LoopEvents::LoopAspect& event)
{
    if (!(start < end))
        return;
    if (!m_region.setStartEnd(start, end))
        return;
    event.region.setStartEnd(start, end);
    m_enabled = true;
    updateActive();
    if (event.region.isComplete()) {
        event.region.active = true;
        event.region.resetWrapState(playDirection(), m_stack->position());
    }
}

// ---- Switching the loop ------------------------------------------------------------------------

void LoopModifier::onEnable(LoopEvents::Enable& event)
{
    if (!m_region.startSet || !m_region.endSet)
        return;
    m_enabled = true;
    updateActive();
    publishLoop(&event);
    event.accepted = true;
}

void LoopModifier::onDisable(LoopEvents::Disable& event)
{
    m_enabled = false;
    updateActive();
    publishLoop(&event);
    event.accepted = true;
    dropDeferredJump();
}

void LoopModifier::onDelete(LoopEvents::Delete& event)
{
    m_enabled = false;
    updateActive();
    publishLoop(&event);
    clearRegion();
}

void LoopModifier::onDeleteLoopOut(LoopEvents::DeleteLoopOut& event)
{
    if (playDirection() == 1) {
        if (m_region.startSet) {
            m_region.start = 0.0;
            m_region.startSet = false;
            m_region.active = false;
            m_region.resetWrapState(playDirection(), m_stack->position());
            event.accepted = true;
        }
    } else if (m_region.endSet) {
        m_region.end = 0.0;
        m_region.endSet = false;
        m_region.active = false;
        m_region.resetWrapState(playDirection(), m_stack->position());
        event.accepted = true;
    }
    publishLoop(&event);
}

void LoopModifier::onReloop(LoopEvents::Reloop& event)
{
    if (!m_region.isComplete() || !(m_region.start < m_region.end))
        return;
    const double p = m_stack->position();
    const double offset = playDirection() == 1 ? m_region.end - p : m_region.start - p;
    m_enabled = true;
    updateActive();
    m_stack->relativeJump(offset, *this);
    resetWrapAtPosition();
    publishLoop(&event);
    event.accepted = true;
}

void LoopModifier::onEnableClosest(LoopEvents::EnableClosest& event)
{
    const double p = m_stack->position();
    const uint32_t direction = playDirection();
    const bool forward = direction == 0;
    if (m_region.isInside(p, direction)) {
        m_enabled = true;
        updateActive();
        publishLoop(&event);
        event.accepted = true;
        return;
    }

    const zulDj::LoopRegion* containing = nullptr;
    const zulDj::LoopRegion* ahead = nullptr;
    // Nearer ahead: forward the smaller start, reverse the larger end; equal starts: the shorter.
    auto nearer = [forward](const zulDj::LoopRegion& a, const zulDj::LoopRegion& b) {
        if (loopBeatsEqual(a.start, b.start))
            return a.length() < b.length();
        return forward ? a.start < b.start : a.end > b.end;
    };
    for (const zulDj::LoopRegion& saved : event.loops) {
        if (!saved.isComplete())
            continue;
        if (saved.containsPosition(p, direction)) {
            if (!containing ||
                (forward ? saved.start > containing->start : saved.end < containing->end))
                containing = &saved;
        } else if (!containing && (forward ? p < saved.start : p > saved.end)) {
            if (!ahead || nearer(saved, *ahead))
                ahead = &saved;
        }
    }

    const zulDj::LoopRegion* chosen = containing ? containing : ahead;
    bool keepCurrent = false;
    if (m_region.isComplete()) {
        const bool currentAhead = forward ? p < m_region.start : p > m_region.end;
        if (currentAhead) {
            if (!chosen)
                keepCurrent = true;
            else if (!containing && nearer(m_region, *ahead))
                keepCurrent = true;
        }
    }
    if (keepCurrent) {
        m_enabled = true;
        updateActive();
        publishLoop(&event);
        event.accepted = true;
        return;
    }
    if (!chosen)
        return;
    const zulDj::LoopRegion taken = *chosen;
    event.accepted = true;
    installLoop(taken.start, taken.end, event);
}

void LoopModifier::onDirectionChange(PlaybackEvents::DirectionChange&)
{
    resetWrapAtPosition();
    LoopEvents::LoopChanged loop(m_region);
    m_stack->eventManager().dispatchEvent(loop);
}

void LoopModifier::onPlayStateChanged(PlaybackEvents::PlayStateChanged& event)
{
    m_playing = event.playing;
}

void LoopModifier::onLoopRollActiveChanged(LoopRollEvents::ActiveChanged& event)
{
    m_loopRollActive = event.active;
}

void LoopModifier::onSeekStart(SeekEvents::SeekStart&)
{
    m_seeking = true;
}

void LoopModifier::onSeekStop(SeekEvents::SeekStop&)
{
    m_seeking = false;
}

void LoopModifier::onSlicerActivate(SlicerEvents::Activate&)
{
    m_slicerActive = true;
    updateActive();
}

void LoopModifier::onSlicerDeactivate(SlicerEvents::Deactivate&)
{
    m_slicerActive = false;
    updateActive();
}

void LoopModifier::onAnalyzed(BeatGridEvents::Analyzed&)
{
    m_beatGridAnalyzed = true;
}

// ---- The deferred jump into a loop ------------------------------------------------------------

void LoopModifier::jumpIntoLoop()
{
    const double t = playDirection() == 1 ? m_region.end : m_region.start;
    const double p = m_stack->position();
    BeatQuantizer& quantizer = m_stack->quantizer();
    const double q = quantizer.value.load();
    const double f = q * 0.125;
    if (std::fabs(f) <= 1e-12 || m_deckScratching ||
        (!m_deckPlaying && !m_slipPaused && jumpAtOnce(p, m_direction))) {
        m_stack->relativeJump(t - p, *this);
        return;
    }
    const double s = slipPosition();
    double n = s;
    if (q != 0.0 && quantizer.analysed.load()) {
        n = quantizer.quantize(s, q);
        if (n < s)
            n += f;
    }
    const double b = quantizer.gridPointBefore(s);
    const double h = m_direction != 0 ? b : n;
    if (std::isnan(h) || h < m_stack->playableMinimum() || h > m_stack->playableMaximum() ||
        (m_region.active && m_region.isInside(s, m_direction) &&
         !m_region.isInside(h, m_direction))) {
        m_stack->relativeJump(t - p, *this);
        return;
    }
    const double w = std::fmod(s - b, f);
    const double i = std::fmod(t - quantizer.gridPointBefore(t), f);
    double d;
    if (m_direction == 0)
        d = i >= w ? i - w : f - (w - i);
    else
        d = w >= i ? w - i : f - (i - w);
    const double half = f / m_divisor;
    if (d <= half)
        schedule(t, m_direction == 0 ? s + d : s - d);
    else
        schedule(m_direction == 0 ? t + (f - d) : t - (f - d), s);
}

// ---- Editing -----------------------------------------------------------------------------------

void LoopModifier::onSetLoopIn(LoopEvents::SetLoopIn& event)
{
    if (event.region.startSet) {
        m_region.end = 0.0;
        m_region.start = event.region.start;
        m_region.startSet = true;
        m_region.endSet = false;
        m_region.active = false;
        m_region.resetWrapState(playDirection(), m_stack->position()); // not active: idle
        event.accepted = m_region.validate();
        publishLoop(&event);
        return;
    }
    const double b = quantisedPosition();
    zulDj::LoopRegion& r = m_region;
    if (playDirection() == 1 && r.endSet && (!r.startSet || (r.start < b && b <= r.end))) {
        if (std::fabs(b - r.start) >= MinimumLength) {
            r.end = b;
            r.endSet = true;
            event.accepted = r.validate();
        }
    } else if (playDirection() != 1 && r.startSet && (!r.endSet || (r.start <= b && b < r.end))) {
        if (std::fabs(b - r.end) >= MinimumLength) {
            r.start = b;
            event.accepted = r.validate();
        }
    } else {
        r.start = b;
        r.startSet = true;
        r.end = 0.0;
        r.endSet = false;
        r.active = false;
        r.resetWrapState(playDirection(), m_stack->position());
        event.accepted = r.validate();
    }
    publishLoop(&event);
}

void LoopModifier::onSetLoopOut(LoopEvents::SetLoopOut& event)
{
    zulDj::LoopRegion& r = m_region;
    const double p = m_stack->position();
    const bool reverse = playDirection() == 1;
    if (!r.startSet) {
        publishLoop(&event);
        resetWrapAtPosition();
        return;
    }
    auto setOut = [&](double boundary) {
        if (!reverse) {
            if (boundary > r.start) {
                r.end = boundary;
                r.endSet = true;
                event.accepted = r.validate();
            }
        } else if (boundary < r.start) {
            r.end = r.start;
            r.endSet = true;
            r.validate();
            r.start = boundary;
            event.accepted = r.validate();
        }
    };
    if (!event.smartMode()) {
        setOut(quantisedPosition());
    } else if (!(reverse ? r.start < p : r.start > p)) {
        const double d = std::fabs(r.start - p);
        double l = 0.0625;
        if (d > l) {
            for (;;) {
                if (loopBeatsEqual(l, d) || std::fabs(2 * l - d) >= std::fabs(l - d))
                    break;
                l *= 2;
                if (d <= l)
                    break;
            }
        }
        const double boundary = reverse ? r.start - l : r.start + l;
        if (inTrack(boundary))
            setOut(boundary);
    }
    if (r.isComplete() && r.start < r.end) {
        if (!r.active) {
            m_enabled = true;
            updateActive();
        }
        publishLoop(&event);
        const double length = r.length();
        if (!reverse && p >= r.end)
            m_stack->relativeJump(-length, *this);
        else if (reverse && p <= r.start)
            m_stack->relativeJump(length, *this);
        resetWrapAtPosition();
    } else {
        publishLoop(&event);
        resetWrapAtPosition();
    }
}

void LoopModifier::onCreateAutoLoop(LoopEvents::CreateAutoLoop& event)
{
    const double p = m_stack->position();
    const bool reverse = playDirection() == 1;
    const bool fromStart = event.fromStart();
    const double f = m_stack->quantizer().value.load() * 0.125;
    const double q = quantisedPosition();
    for (int k = event.index(); k >= 0; --k) {
        const double l = autoLoopLength(k);
        double a, b;
        if (!reverse) {
            if (fromStart) {
                a = q;
                b = q + l;
                if (p > b) {
                    a += f;
                    b += f;
                }
            } else {
                a = q - l;
                b = q;
                if (p > q) {
                    a += f;
                    b += f;
                }
            }
        } else {
            if (fromStart) {
                a = q - l;
                b = q;
                if (p < a) {
                    a -= f;
                    b -= f;
                }
            } else {
                a = q;
                b = q + l;
                if (p < q) {
                    a -= f;
                    b -= f;
                }
            }
        }
        if (!inTrack(a) || !inTrack(b))
            continue;
        installLoop(a, b, event);
        if (!reverse && p >= m_region.end)
            m_stack->relativeJump(-m_region.length(), *this);
        else if (reverse && p <= m_region.start)
            m_stack->relativeJump(m_region.length(), *this);
        event.accepted = true;
        break;
    }
    publishLoop(&event);
}

void LoopModifier::onChangeAutoLoopLength(LoopEvents::ChangeAutoLoopLength& event)
{
    zulDj::LoopRegion& r = m_region;
    const bool reverse = playDirection() == 1;
    const bool keepStart = reverse ? !event.fromStart() : event.fromStart();
    double c = 0.0;
    for (int k = event.index(); k >= 0; --k) {
        c = autoLoopLength(k);
        if (keepStart && inTrack(r.start + c)) {
            r.end = r.start + c;
            r.endSet = true;
            event.accepted = r.validate();
            break;
        }
        if (!keepStart && inTrack(r.end - c)) {
            r.start = r.end - c;
            r.startSet = true;
            event.accepted = r.validate();
            break;
        }
    }
    if (!event.accepted) {
        publishLoop(&event);
        return;
    }
    const double p = m_stack->position();
    if (m_playing && r.active && !r.isInside(p, playDirection())) {
        // Into the loop with the same phase, measured from the boundary playback crossed.
        const double x = reverse ? r.end - positiveModulo(r.end - p, c)
                                 : r.start + positiveModulo(p - r.start, c);
        m_stack->relativeJump(x - p, *this);
    }
    resetWrapAtPosition();
    publishLoop(&event);
}

void LoopModifier::onCreateLoopAt(LoopEvents::CreateLoopAt& event)
{
    installLoop(event.region.start, event.region.end, event);
    if (event.jump() && m_region.active && !m_region.isInside(m_stack->position(), playDirection()))
        jumpIntoLoop();
    resetWrapAtPosition();
    publishLoop(&event);
}

void LoopModifier::onChangeAutoLoop(LoopEvents::ChangeAutoLoop& event)
{
    installLoop(event.region.start, event.region.end, event);
    const double p = m_stack->position();
    if (m_region.active && !m_region.isInside(p, playDirection())) {
        const double entry = playDirection() == 1 ? m_region.end : m_region.start;
        m_stack->relativeJump(entry - p, *this);
    }
    resetWrapAtPosition();
    publishLoop(&event);
}

void LoopModifier::setLength(double length)
{
    zulDj::LoopRegion& r = m_region;
    if (!r.isComplete() || !(r.start < r.end) || !(length >= MinimumLength))
        return;
    const double p = m_stack->position();
    const uint32_t direction = playDirection();
    const bool wasInside = r.isInside(p, direction);
    if (direction == 1) {
        r.start = r.end - length;
        r.startSet = true;
    } else {
        r.end = r.start + length;
        r.endSet = true;
    }
    r.validate();
    if (m_playing && r.active && wasInside && !r.isInside(p, direction)) {
        // Keeps the phase within the loop: back by the new length until inside.
        const double step = direction == 1 ? length : -length;
        const double steps =
            std::floor(std::fabs(direction == 1 ? r.start - p : p - r.end) / length) + 1.0;
        m_stack->relativeJump(step * steps, *this);
        resetWrapAtPosition();
    }
}

void LoopModifier::growLength(double length)
{
    zulDj::LoopRegion& r = m_region;
    if (!r.isComplete() || !(r.start < r.end))
        return;
    const bool reverse = playDirection() == 1;
    const double boundary = reverse ? r.end - length : r.start + length;
    if (!inTrack(boundary))
        return;
    if (reverse) {
        r.start = boundary;
        r.startSet = true;
    } else {
        r.end = boundary;
        r.endSet = true;
    }
    r.validate();
    const double p = m_stack->position();
    if (r.active && r.isInside(p, playDirection()))
        r.resetWrapState(playDirection(), p);
}

void LoopModifier::shiftLoop(double offset)
{
    zulDj::LoopRegion& r = m_region;
    const uint32_t direction = playDirection();
    const double p = m_stack->position();
    const bool wasInside = r.isComplete() && r.containsPosition(p, direction);
    if (inTrack(r.start + offset) && inTrack(r.end + offset) &&
        r.setStartEnd(r.start + offset, r.end + offset)) {
        const bool against = direction == 0 ? offset < 0.0 : offset > 0.0;
        if (against && m_playing && r.active && wasInside && !r.containsPosition(p, direction))
            m_stack->relativeJump(r.containsPosition(p + offset, direction) ? offset : 2 * offset,
                                  *this);
    }
    resetWrapAtPosition();
}

void LoopModifier::halveOrDouble(double wanted, bool halve, bool exact,
                                 LoopEvents::LoopAspect& event, bool& accepted)
{
    if (halve)
        setLength(wanted);
    else
        growLength(wanted);
    const zulDj::LoopRegion& r = m_region;
    if (!r.isComplete() || !(r.start < r.end))
        return;
    const double length = r.length();
    const bool equal = exact ? loopBeatsEqual(length, wanted) : fuzzyEqual(length, wanted);
    if (equal) {
        accepted = true;
        publishLoop(&event);
    }
}

void LoopModifier::onHalveLoop(LoopEvents::HalveLoop& event)
{
    halveOrDouble(m_region.length() * 0.5, true, true, event, event.accepted);
}

void LoopModifier::onDoubleLoop(LoopEvents::DoubleLoop& event)
{
    halveOrDouble(m_region.length() * 2.0, false, true, event, event.accepted);
}

void LoopModifier::onHalveAutoLoop(LoopEvents::HalveAutoLoop& event)
{
    const double l = m_region.length();
    double wanted = l * 0.5;
    if (m_beatGridAnalyzed) {
        if (l <= 0.0) {
            wanted = MinimumLength;
        } else {
            const int m = int(std::round(std::log2(l) + 5.0));
            wanted = std::max(autoLoopLength(m - 1), MinimumLength);
        }
    }
    halveOrDouble(wanted, true, false, event, event.accepted);
}

void LoopModifier::onDoubleAutoLoop(LoopEvents::DoubleAutoLoop& event)
{
    const double l = m_region.length();
    double wanted = l * 2.0;
    if (m_beatGridAnalyzed) {
        if (l <= 0.0) {
            wanted = 0.0625;
        } else {
            const int m = int(std::round(std::log2(l) + 5.0));
            wanted = std::min(autoLoopLength(m + 1), 64.0);
        }
    }
    halveOrDouble(wanted, false, false, event, event.accepted);
}

void LoopModifier::onShiftLeft(LoopEvents::ShiftLeft& event)
{
    if (!m_region.isComplete() || !(m_region.start < m_region.end))
        return;
    shiftLoop(-m_region.length());
    publishLoop(&event);
    event.accepted = true;
}

void LoopModifier::onShiftRight(LoopEvents::ShiftRight& event)
{
    if (!m_region.isComplete() || !(m_region.start < m_region.end))
        return;
    shiftLoop(m_region.length());
    publishLoop(&event);
    event.accepted = true;
}
