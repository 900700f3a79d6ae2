#include "didiro/events/SlicerModifier.h"

#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/PositionModifierStack.h"
#include "didiro/events/SlicerEvents.h"

#include <algorithm>
#include <cmath>

namespace {

// Boundaries equal within a relative 1e-12.
bool sliceBeatsEqual(double a, double b)
{
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

enum WindowFlag : uint32_t { StartSet = 1, EndSet = 2, Active = 4 };

} // namespace

SlicerModifier::SlicerModifier(PositionModifierStack* stack)
    : PositionModifierBase(stack, SlicerKind),
      m_directionObserver(zul::make_ref<PlayDirectionObserver>(stack->eventManager()))
{
    EventManager& e = m_stack->eventManager();
    e.addHandler(this, &SlicerModifier::onActivate);
    e.addHandler(this, &SlicerModifier::onDeactivate);
    e.addHandler(this, &SlicerModifier::onPlaySlice);
    e.addHandler(this, &SlicerModifier::onStopSlicing);
    e.addHandler(this, &SlicerModifier::onDouble);
    e.addHandler(this, &SlicerModifier::onHalve);
    e.addHandler(this, &SlicerModifier::onFixed);
    e.addHandler(this, &SlicerModifier::onPlay);
    e.addHandler(this, &SlicerModifier::onStop);
    e.addHandler(this, &SlicerModifier::onStopImmediately);
}

SlicerModifier::~SlicerModifier()
{
    EventManager& e = m_stack->eventManager();
    e.removeHandler(this, &SlicerModifier::onActivate);
    e.removeHandler(this, &SlicerModifier::onDeactivate);
    e.removeHandler(this, &SlicerModifier::onPlaySlice);
    e.removeHandler(this, &SlicerModifier::onStopSlicing);
    e.removeHandler(this, &SlicerModifier::onDouble);
    e.removeHandler(this, &SlicerModifier::onHalve);
    e.removeHandler(this, &SlicerModifier::onFixed);
    e.removeHandler(this, &SlicerModifier::onPlay);
    e.removeHandler(this, &SlicerModifier::onStop);
    e.removeHandler(this, &SlicerModifier::onStopImmediately);
    m_directionObserver.reset();
}

bool SlicerModifier::inPlayableRange(double beat) const
{
    return std::isfinite(beat) && beat >= m_stack->playableMinimum() &&
           beat <= m_stack->playableMaximum();
}

// ---- Per frame ---------------------------------------------------------------------------------

void SlicerModifier::process(const double& position)
{
    if (!m_slicerActive)
        return;
    const uint32_t d = direction();
    if (!m_fixed) {
        double shadow = m_stack->modifier(PositionModifierStack::SlipModePlace)->shadowPosition();
        if (m_followWindow.wrap(shadow, d) && advanceWindow(m_followWindow)) {
            if (!m_sliceLoop.active)
                publishWindow(m_followWindow);
            checkNextWindow();
        }
    }
    double c = position;
    if (m_sliceLoop.wrap(c, d)) {
        if (!m_slicing && m_sliceLoop.active) {
            m_sliceLoop.active = false;
            m_sliceLoop.resetWrapState(d, m_stack->position());
            if (!m_fixed)
                publishWindow(m_followWindow);
            sendSliceLoop();
            return;
        }
        if (m_targetSliceLength != m_sliceLength) {
            m_sliceLoop.end = m_sliceLoop.start + m_targetSliceLength;
            m_sliceLoop.endSet = true;
            m_sliceLoop.validate();
            m_sliceLength = m_targetSliceLength;
            m_sliceLoop.resetWrapState(d, m_stack->position());
        }
        if (m_currentSlice == m_requestedSlice) {
            m_stack->relativeJump(c - position, *this);
        } else {
            const double a = double(m_requestedSlice) + m_slicerLoop.start;
            m_sliceLoop.setStartEnd(a, a + m_sliceLength);
            const double target = d == 1 ? a + 1.0 : a;
            m_currentSlice = m_requestedSlice;
            m_stack->relativeJump(target - position, *this);
            m_sliceLoop.resetWrapState(d, m_stack->position());
        }
    }
    c = m_stack->position();
    const double before = c;
    if (m_slicerLoop.wrap(c, d)) {
        if (!m_fixed) {
            advanceWindow(m_slicerLoop);
            storeForIdle();
        } else {
            m_stack->relativeJump(c - before, *this);
        }
    }
}

// ---- Windows -----------------------------------------------------------------------------------

void SlicerModifier::publishWindow(const zulDj::LoopRegion& window)
{
    m_slicerLoop = window;
    if (m_slicerLoop.active) {
        const bool reverse = m_directionObserver->playDirection() == 1;
        double x = reverse ? m_slicerLoop.end : m_slicerLoop.start;
        const int lastSlot = FirstSliceSlot + (m_fixed ? 7 : 15);
        if (BeatAudioReaderBase* reader = m_stack->reader().get()) {
            for (int slot = FirstSliceSlot; slot <= lastSlot; ++slot) {
                reader->prepareAtBeat(slot, x);
                x += reverse ? -1.0 : 1.0;
            }
        }
    }
    storeForIdle();
    SlicerEvents::LoopChanged changed;
    changed.region = m_slicerLoop;
    m_stack->eventManager().dispatchEvent(changed);
}

bool SlicerModifier::advanceWindow(zulDj::LoopRegion& window)
{
    const double n = direction() == 0 ? window.start + 8.0 : window.start - 8.0;
    bool moved = false;
    if (inPlayableRange(n) && inPlayableRange(n + 8.0) && window.setStartEnd(n, n + 8.0)) {
        window.active = true;
        window.resetWrapState(direction(), m_stack->position());
        moved = true;
    }
    checkNextWindow();
    return moved;
}

void SlicerModifier::checkNextWindow()
{
    const double n = direction() == 0 ? m_followWindow.start + 8.0 : m_followWindow.start - 8.0;
    if (!inPlayableRange(n) || !inPlayableRange(n + 8.0))
        m_forceToFixedPending.store(true, std::memory_order_relaxed);
}

void SlicerModifier::sendSliceLoop()
{
    SlicerEvents::ActiveSliceLoopChanged changed;
    changed.region = m_sliceLoop;
    m_stack->eventManager().dispatchEvent(changed);
}

void SlicerModifier::storeForIdle()
{
    const uint32_t sequence = m_windowSequence.load(std::memory_order_relaxed);
    m_windowSequence.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    m_windowStart.store(m_slicerLoop.start, std::memory_order_relaxed);
    m_windowEnd.store(m_slicerLoop.end, std::memory_order_relaxed);
    m_windowFlags.store((m_slicerLoop.startSet ? StartSet : 0u) |
                            (m_slicerLoop.endSet ? EndSet : 0u) |
                            (m_slicerLoop.active ? Active : 0u),
                        std::memory_order_relaxed);
    m_windowSequence.store(sequence + 2, std::memory_order_release);
}

// ---- Idle --------------------------------------------------------------------------------------

void SlicerModifier::idle()
{
    zulDj::LoopRegion window;
    for (int attempt = 0; attempt < 64; ++attempt) {
        const uint32_t before = m_windowSequence.load(std::memory_order_acquire);
        if (before % 2 != 0)
            continue;
        window.start = m_windowStart.load(std::memory_order_relaxed);
        window.end = m_windowEnd.load(std::memory_order_relaxed);
        const uint32_t flags = m_windowFlags.load(std::memory_order_relaxed);
        window.startSet = (flags & StartSet) != 0;
        window.endSet = (flags & EndSet) != 0;
        window.active = (flags & Active) != 0;
        std::atomic_thread_fence(std::memory_order_acquire);
        if (m_windowSequence.load(std::memory_order_relaxed) == before)
            break;
    }
    // The slicer control hears of a window running off the track on its own thread.
    if (m_forceToFixedPending.exchange(false, std::memory_order_relaxed)) {
        SlicerEvents::ForceToFixed force;
        m_stack->eventManager().sendEvent(force, EventManager::Registry::Completion);
    }
    const zulDj::LoopRegion& known = m_announcedSlicerLoop;
    const bool differs = window.startSet != known.startSet || window.endSet != known.endSet ||
                         window.active != known.active ||
                         (window.startSet && !sliceBeatsEqual(window.start, known.start)) ||
                         (window.endSet && !sliceBeatsEqual(window.end, known.end));
    if (differs) {
        m_announcedSlicerLoop = window;
        SlicerEvents::LoopChanged changed;
        changed.region = window;
        m_stack->eventManager().sendEvent(changed, EventManager::Registry::Completion);
    }
    int32_t slice = 0;
    if (m_playingForIdle.load(std::memory_order_relaxed) && m_announcedSlicerLoop.active) {
        const double offset =
            std::fmod(m_stack->publishedPosition() - m_announcedSlicerLoop.start, 8.0);
        slice = offset > 0.0 ? int32_t(offset) + 1 : 1;
        if (slice > 8)
            slice = 1;
    }
    if (slice != m_announcedSlice) {
        m_announcedSlice = slice;
        SlicerEvents::ActiveSliceChanged changed(static_cast<unsigned int>(slice));
        m_stack->eventManager().sendEvent(changed, EventManager::Registry::Completion);
    }
}

// ---- Handlers ----------------------------------------------------------------------------------

void SlicerModifier::reset()
{
    m_sliceLoop = zulDj::LoopRegion();
    m_followWindow = zulDj::LoopRegion();
    m_slicerLoop = zulDj::LoopRegion();
    m_announcedSlicerLoop = zulDj::LoopRegion();
    m_currentSlice = 0;
    m_requestedSlice = 0;
    m_announcedSlice = 0;
    m_slicing = false;
    m_slicerActive = false;
    m_playing = false;
    m_playingForIdle.store(false, std::memory_order_relaxed);
    m_fixed = false;
    m_directionObserver->clear();
    storeForIdle();
}

void SlicerModifier::onActivate(SlicerEvents::Activate& event)
{
    const double p = m_stack->position();
    const double r = std::fmod(p, 4.0);
    const double bar = p - r;
    const bool reverse = m_directionObserver->playDirection() == 1;
    double s;
    if (reverse)
        s = m_playing && r <= 1.0 ? bar - 8.0 : bar - 4.0;
    else if (m_playing)
        s = r >= 3.0 ? bar + 4.0 : bar;
    else
        s = bar;
    if (!inPlayableRange(s) || !inPlayableRange(s + 8.0))
        return;
    if (!m_followWindow.setStartEnd(s, s + 8.0))
        return;
    m_followWindow.active = true;
    m_followWindow.resetWrapState(m_directionObserver->playDirection(), p);
    publishWindow(m_followWindow);
    checkNextWindow();
    m_slicerActive = true;
    event.accepted = true;
}

void SlicerModifier::onDeactivate(SlicerEvents::Deactivate&)
{
    m_slicerActive = false;
    if (m_slicerLoop.active) {
        m_slicerLoop.active = false;
        m_slicerLoop.resetWrapState(m_directionObserver->playDirection(), m_stack->position());
        storeForIdle();
        SlicerEvents::LoopChanged changed;
        changed.region = m_slicerLoop;
        m_stack->eventManager().dispatchEvent(changed);
    }
}

void SlicerModifier::onPlaySlice(SlicerEvents::PlaySlice& event)
{
    m_requestedSlice = std::min(event.value, 7u);
    if (m_slicing)
        return;
    m_currentSlice = m_requestedSlice + 1;
    const double p = m_stack->position();
    const double l = m_sliceLength;
    const double cell = std::floor(p / l) * l;
    if (m_sliceLoop.setStartEnd(cell, cell + l)) {
        m_sliceLoop.active = true;
        m_sliceLoop.resetWrapState(m_directionObserver->playDirection(), p);
    }
    if (BeatAudioReaderBase* reader = m_stack->reader().get())
        reader->prepareAtBeat(SliceLoopSlot, m_sliceLoop.start);
    sendSliceLoop();
    m_slicing = true;
}

void SlicerModifier::onStopSlicing(SlicerEvents::StopSlicing&)
{
    m_slicing = false;
}

void SlicerModifier::onDouble(SlicerEvents::Double&)
{
    m_targetSliceLength = std::min(2.0 * m_targetSliceLength, 1.0);
}

void SlicerModifier::onHalve(SlicerEvents::Halve&)
{
    m_targetSliceLength = std::max(0.5 * m_targetSliceLength, 0.125);
}

void SlicerModifier::onFixed(SlicerEvents::Fixed& event)
{
    m_fixed = event.value;
    if (event.value && m_slicing) {
        m_followWindow = m_slicerLoop;
        SlicerEvents::LoopChanged changed;
        changed.region = m_slicerLoop;
        m_stack->eventManager().dispatchEvent(changed);
    } else if (m_slicerActive) {
        publishWindow(m_slicerLoop);
    }
}

void SlicerModifier::onPlay(PlaybackEvents::Play&)
{
    m_playing = true;
    m_playingForIdle.store(true, std::memory_order_relaxed);
}

void SlicerModifier::onStop(PlaybackEvents::Stop&)
{
    m_playing = false;
    m_playingForIdle.store(false, std::memory_order_relaxed);
}

void SlicerModifier::onStopImmediately(PlaybackEvents::StopImmediately&)
{
    m_playing = false;
    m_playingForIdle.store(false, std::memory_order_relaxed);
}
