#include "didiro/deckparts/TouchMoveScratchControl.h"

#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"

#include <algorithm>
#include <cmath>

namespace {

// 33 1/3 revolutions per minute: the wheel speed of normal play.
constexpr double kPlayingRpm = 100.0 / 3.0;

} // namespace

void TouchMoveScratchControl::readDeltaAction(Property* property, float& delta, double& time,
                                              int& changeType)
{
    const ::State state = property ? property->getState() : ::State();
    // The delta action's payload: change type at 0, time stamp at 16, value at 24.
    changeType = state.read<int32_t>(::State::ChangeTypeOffset);
    time = state.read<double>(16);
    delta = state.read<float>(24);
}

TouchMoveScratchControl::TouchMoveScratchControl(StateMap* map,
                                                 zul::refptr<ScratchConnectionRegistry> registry,
                                                 int responseFactor, int baseSmoothingFrames)
    : ScratchControlBase(map, std::move(registry)), m_glide(responseFactor, baseSmoothingFrames)
{}

TouchMoveScratchControl::~TouchMoveScratchControl()
{
    for (const zul::refptr<Property>& property : observedProperties())
        property->removeObserver(this);
}

void TouchMoveScratchControl::observeDeck(const std::string& deckPath)
{
    m_playProperty = observeProperty(deckPath + "/Play");
    m_directionProperty = observeProperty(deckPath + "/Track/Direction");
    m_spinStopProperty = observeProperty("/Client/Preferences/Scratching/SpinStopSpeedWhenPlaying");
    m_turnsToStopProperty =
        observeProperty("/Client/Preferences/Scratching/TurnsPerMinuteToStopSpin");
    observe({m_playProperty, m_directionProperty, m_spinStopProperty, m_turnsToStopProperty});
}

void TouchMoveScratchControl::observe(std::initializer_list<zul::refptr<Property>> properties)
{
    // Registering reports each current value: values are taken, actions are not acted on.
    m_registering = true;
    for (const zul::refptr<Property>& p : properties) {
        if (p)
            p->addObserver(this);
    }
    m_registering = false;
}

void TouchMoveScratchControl::stateChanged(Property* property)
{
    if (!property)
        return;
    if (property == m_playProperty.get())
        setPlaying(isOn(property));
    else if (property == m_directionProperty.get())
        setReverse(isOn(property));
    else if (property == m_spinStopProperty.get())
        m_spinStopSpeedWhenPlaying.store(unnormalized(property, m_spinStopSpeedWhenPlaying));
    else if (property == m_turnsToStopProperty.get())
        m_turnsPerMinuteToStopSpin.store(unnormalized(property, m_turnsPerMinuteToStopSpin));
}

// ---- Queue
// ---------------------------------------------------------------------------------------

bool TouchMoveScratchControl::pushLocked(const Record& record)
{
    if (m_queueTail - m_queueHead >= kQueueCapacity) {
        m_droppedRecords.fetch_add(1);
        return false;
    }
    m_queue[m_queueTail % kQueueCapacity] = record;
    ++m_queueTail;
    return true;
}

bool TouchMoveScratchControl::queueRecord(Kind kind, float delta, double time, bool touch)
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return pushLocked(Record{time, delta, static_cast<uint16_t>(kind), uint8_t(touch ? 1 : 0)});
}

bool TouchMoveScratchControl::tryQueueRecord(Kind kind, float delta, double time)
{
    std::unique_lock<std::mutex> lock(m_queueMutex, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    return pushLocked(Record{time, delta, static_cast<uint16_t>(kind), kSynthetic});
}

bool TouchMoveScratchControl::hasPendingInput() const
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return !queueEmpty();
}

// ---- Settings
// ------------------------------------------------------------------------------------

void TouchMoveScratchControl::setSampleRate(double rate)
{
    if (!std::isfinite(rate) || rate <= 0.0)
        return;
    m_glide.setSampleRate(rate);
    ScratchControlBase::setSampleRate(rate);
}

void TouchMoveScratchControl::reinitialise()
{
    m_glide.reset();
    m_increments.fill(0.0);
    m_renderedFrames = 0;
    m_movesDeck = false;
    m_previousAngle = 0.0;
    m_speed = 0.0;
    m_idleMs = 0.0;
    m_firstRecord = true;
    m_resetPending = false;
    consumeUntilTouch();
}

void TouchMoveScratchControl::consumeUntilTouch()
{
    // What waits before the next touch only decides the state; a touch starts the next gesture
    // at the next block.
    std::unique_lock<std::mutex> lock(m_queueMutex, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    while (!queueEmpty() && queueFront().kind != Touch) {
        const Record record = queueFront();
        queuePop();
        handleKind(record);
    }
}

// ---- Audio thread
// --------------------------------------------------------------------------------

void TouchMoveScratchControl::processBlock(void*, int frameCount, double)
{
    m_movesDeck = false;
    if (frameCount <= 0)
        return;
    const int frames = std::min(frameCount, kMaxBlockFrames);
    const double rate = m_glide.sampleRate();
    const double blockMs = frames * 1000.0 / rate;
    m_audioMs.store(m_audioMs.load(std::memory_order_relaxed) + blockMs, std::memory_order_release);
    if (m_idleRestart.exchange(false, std::memory_order_acquire))
        m_idleMs = 0.0;
    m_idleMs += blockMs;

    const double angleNow = m_glide.position();
    m_speed = (angleNow - m_previousAngle) / frames * rate * 60.0 / 360.0;
    m_previousAngle = angleNow;

    applyPlaying();
    const int s = state();
    if (s == ScratchVariant7)
        checkSpinBackward();
    else if (s == ScratchVariant8)
        checkSpinForward();
    else if (s == Silent11 && m_speed >= -m_turnsPerMinuteToStopSpin.load())
        setStateFromAudio(Idle);
    else if (s == Silent12 && m_speed <= m_turnsPerMinuteToStopSpin.load())
        setStateFromAudio(Idle);

    renderBlock(frames);
    const int after = state();
    m_movesDeck = connectedForAudio() && (after == MovePaused || after == Scratch ||
                                          after == ScratchVariant7 || after == ScratchVariant8);
    m_renderedFrames = frames;
    finishBlock(frames);
    if (m_resetPending) {
        m_resetPending = false;
        reinitialise();
    }
}

const double* TouchMoveScratchControl::blockMovements(uint32_t& count) const
{
    if (!m_movesDeck) {
        count = 0;
        return nullptr;
    }
    count = static_cast<uint32_t>(m_renderedFrames);
    return m_increments.data();
}

void TouchMoveScratchControl::applyPlaying()
{
    const bool playing = m_playing.load(std::memory_order_acquire);
    if (playing == m_appliedPlaying)
        return;
    // A paused move becomes a nudge when the deck starts, and the other way round.
    if (playing && state() == MovePaused)
        setStateFromAudio(Nudge);
    else if (!playing && state() == Nudge)
        setStateFromAudio(MovePaused);
    m_appliedPlaying = playing;
}

void TouchMoveScratchControl::renderBlock(int frames)
{
    double* out = m_increments.data();
    int index = 0;
    std::unique_lock<std::mutex> lock(m_queueMutex, std::try_to_lock);
    if (lock.owns_lock() && m_firstRecord) {
        // The first movement after a reset is due at once and sets the time reference.
        while (m_firstRecord && !queueEmpty()) {
            const Record record = queueFront();
            queuePop();
            handleKind(record);
            if (record.kind != Touch) {
                m_glide.firstMessage(record.delta, record.time);
                m_firstRecord = false;
            }
        }
    }
    if (lock.owns_lock() && !m_firstRecord) {
        while (!queueEmpty()) {
            const Record& record = queueFront();
            if (record.kind == Touch) {
                const Record touch = record;
                queuePop();
                handleKind(touch);
                continue;
            }
            if (record.touch == kSynthetic && state() != ScratchVariant7 &&
                state() != ScratchVariant8) {
                queuePop(); // the spin it continued has ended
                continue;
            }
            double gap = m_glide.framesUntil(record.time);
            if (gap > frames) {
                // A long pause of the wheel: the record is played at the latest one block on.
                m_glide.rebase(record.time);
                gap = frames;
            }
            const int due = static_cast<int>(gap);
            if (due > frames - index)
                break;
            m_glide.render(out, index, due);
            const Record move = record;
            queuePop();
            handleKind(move);
            m_glide.message(move.delta, move.time, gap - due);
            m_glide.countMessage();
        }
    }
    if (lock.owns_lock())
        lock.unlock();
    m_glide.render(out, index, frames - index);
}

void TouchMoveScratchControl::handleKind(const Record& record)
{
    const int s = state();
    switch (record.kind) {
    case Move:
        if (record.touch == kSynthetic)
            break;
        if (s == Nudge || s == MovePaused || s == Scratch || s == ScratchVariant7 ||
            s == ScratchVariant8)
            break;
        if (!m_appliedPlaying)
            setStateFromAudio(MovePaused);
        else if (s != Silent11 && s != Silent12)
            nudgeWait(record.time);
        break;
    case PhaseMove:
        if (s != Scratch && s != Nudge && s != MovePaused && s != Interaction3)
            setStateFromAudio(Interaction3);
        break;
    case LoopInMove:
        if (s != Nudge && s != MovePaused && s != Interaction4 && s != Scratch)
            setStateFromAudio(Interaction4);
        break;
    case LoopOutMove:
        if (s != Nudge && s != MovePaused && s != Interaction5 && s != Scratch)
            setStateFromAudio(Interaction5);
        break;
    case Touch: touchChange(record.touch != 0); break;
    default: break;
    }
}

void TouchMoveScratchControl::touchChange(bool touched)
{
    const int s = state();
    if (s == Interaction3 || s == Interaction4 || s == Interaction5)
        return;
    m_touched = touched;
    if (touched) {
        m_idleMs = 0.0;
        beginScratch();
        return;
    }
    int next = Idle;
    if (!reverse()) {
        if (m_speed < 0.0)
            next = ScratchVariant7;
        else if (m_speed > 0.0)
            next = ScratchVariant8;
    } else if (m_speed > 0.0) {
        next = ScratchVariant8;
    } else if (m_appliedPlaying || m_speed < 0.0) {
        next = ScratchVariant7;
    }
    setStateFromAudio(next);
}

void TouchMoveScratchControl::checkSpinForward()
{
    const double f = 1.0; // the deck's speed factor is ignored by default
    if (!m_appliedPlaying) {
        if (m_speed <= m_turnsPerMinuteToStopSpin.load())
            setStateFromAudio(Idle);
    } else if (!reverse()) {
        if (m_speed <= kPlayingRpm * f)
            setStateFromAudio(Silent12);
        else if (m_speed <= m_spinStopSpeedWhenPlaying.load() * f)
            setStateFromAudio(Idle);
    } else if (m_speed <= m_spinStopSpeedWhenPlaying.load() * f) {
        setStateFromAudio(Idle);
    }
}

void TouchMoveScratchControl::checkSpinBackward()
{
    const double f = 1.0;
    if (!m_appliedPlaying) {
        if (m_speed >= -m_turnsPerMinuteToStopSpin.load())
            setStateFromAudio(Idle);
    } else if (reverse()) {
        if (m_speed >= -kPlayingRpm * f)
            setStateFromAudio(Silent11);
        else if (m_speed >= -m_spinStopSpeedWhenPlaying.load() * f)
            setStateFromAudio(Idle);
    } else if (m_speed >= -m_spinStopSpeedWhenPlaying.load() * f) {
        setStateFromAudio(Idle);
    }
}
