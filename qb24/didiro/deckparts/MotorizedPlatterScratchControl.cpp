#include "didiro/deckparts/MotorizedPlatterScratchControl.h"

#include "statemap/translators/ExternalControllerTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/State.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace {

// A motor gap above this while the platter moves is not trusted for the rate.
constexpr double kMaxMotorGapMs = 6.0;
// The speed factors the motor follows; outside them it is not engaged.
constexpr double kMinimumSpeedFactor = 0.5;
constexpr double kMaximumSpeedFactor = 1.5;
// A speed change above this lets the target follow the platter with the wide tolerances.
constexpr double kLargeSpeedChange = 0.1;

// The deck number at the end of a deck path ("/Didiro/Deck2" gives "2").
std::string deckNumberOf(const std::string& deckPath)
{
    size_t first = deckPath.size();
    while (first > 0 && deckPath[first - 1] >= '0' && deckPath[first - 1] <= '9')
        --first;
    return deckPath.substr(first);
}

} // namespace

MotorizedPlatterScratchControl::MotorizedPlatterScratchControl(
    StateMap* map, zul::refptr<ScratchConnectionRegistry> registry)
    : ScratchControlBase(map, std::move(registry)), m_stateMap(map)
{
    setSampleRate(44100.0);
    m_inputs = PlatterStateMachine::computeInputs(m_model, m_inputs, 0);
    m_machine.evaluate(m_inputs);
}

MotorizedPlatterScratchControl::~MotorizedPlatterScratchControl()
{
    for (const zul::refptr<Property>& property : observedProperties())
        property->removeObserver(this);
}

void MotorizedPlatterScratchControl::observeDeck(const std::string& deckPath)
{
    m_move = observeProperty(deckPath + "/MotorizedPlatterMove");
    m_motorOnProperty = observeProperty(deckPath + "/ExternalPlatterMotorOn");
    m_layerProperty = observeProperty(deckPath + "/ExternalPlatterLayerActive");
    m_directionProperty = observeProperty(deckPath + "/Track/Direction");
    m_corruptData = observeProperty(deckPath + "/ExternalPlatterCorruptData");
    m_showUserAction = observeProperty("/Client/Preferences/ShowPlatterUserAction");
    m_scratchProperty = observeProperty(deckPath + "/MotorizedPlatterScratch");
    m_userAction = observeProperty(deckPath + "/PlatterUserAction");
    m_motorSpeedProperty = observeProperty(deckPath + "/ExternalPlatterMotorSpeed");
    m_ignoreNextRampProperty = observeProperty(deckPath + "/ExternalPlatterIgnoreNextRamp");
    m_stopImmediatelyProperty = observeProperty(deckPath + "/ExternalPlatterStopImmediately");
    m_platterModeProperty = observeProperty("/Client/Preferences/Profile/Application/PlatterMode");
    m_speedOutOfRangeProperty = observeProperty(deckPath + "/ExternalPlatterSpeedOutOfRange");
    m_syncModeProperty = observeProperty(deckPath + "/SyncMode");
    m_powerFailProperty = observeProperty("/GUI/Scripted/PowerFail");
    const std::string deck = deckNumberOf(deckPath);
    m_editModes = {observeProperty("/GUI/TrackDeckEditBPM" + deck),
                   observeProperty("/GUI/TrackDeckEditLoopIn" + deck),
                   observeProperty("/GUI/TrackDeckEditLoopOut" + deck)};
    for (const zul::refptr<Property>& p :
         {m_move, m_motorOnProperty, m_layerProperty, m_directionProperty, m_corruptData,
          m_showUserAction, m_ignoreNextRampProperty, m_platterModeProperty, m_syncModeProperty,
          m_powerFailProperty, m_editModes[0], m_editModes[1], m_editModes[2]}) {
        if (p)
            p->addObserver(this);
    }
}

void MotorizedPlatterScratchControl::stateChanged(Property* property)
{
    if (!property)
        return;
    if (property == m_move.get()) {
        const ::State s = property->getState();
        queuePlatterRecord(s.read<double>(0), s.read<double>(8), s.read<double>(16));
    } else if (property == m_motorOnProperty.get()) {
        setMotorRunning(isOn(property));
    } else if (property == m_layerProperty.get()) {
        setLayerActive(isOn(property));
    } else if (property == m_directionProperty.get()) {
        setReverse(isOn(property));
    } else if (property == m_corruptData.get()) {
        // Reported by the controller: taken back, nothing else.
        if (isOn(property))
            setOn(m_corruptData, false);
    } else if (property == m_showUserAction.get()) {
        setOn(m_userAction, false);
    } else if (property == m_ignoreNextRampProperty.get()) {
        if (isOn(property)) {
            m_ignoreNextRamp.store(true);
            setOn(m_ignoreNextRampProperty, false);
        }
    } else if (property == m_platterModeProperty.get()) {
        m_instantMode.store(isOn(property));
    } else if (property == m_powerFailProperty.get()) {
        m_powerFail.store(isOn(property));
        updateEngagement();
    } else if (property == m_syncModeProperty.get()) {
        zul::refptr<StringListTranslator> mode = property->translatorAs<StringListTranslator>();
        const int index = mode ? mode->index() : 0;
        m_syncOn.store(index > 0);
        m_highNudge.store(index == 2);
    } else {
        bool editing = false;
        for (const zul::refptr<Property>& mode : m_editModes)
            editing = editing || (mode && isOn(mode.get()));
        m_editing.store(editing);
        updateEngagement();
    }
}

void MotorizedPlatterScratchControl::setMotorRunning(bool running)
{
    m_motorOn.store(running);
    updateEngagement();
}

void MotorizedPlatterScratchControl::setLayerActive(bool active)
{
    m_layerOn.store(active);
    updateEngagement();
}

void MotorizedPlatterScratchControl::setSpeedFactor(double factor)
{
    if (!std::isfinite(factor))
        return;
    m_speedFactor.store(factor);
    m_speedOutOfRange.store(factor < kMinimumSpeedFactor || factor > kMaximumSpeedFactor);
    updateEngagement();
}

void MotorizedPlatterScratchControl::updateEngagement()
{
    m_running.store(m_motorOn.load() && !m_speedOutOfRange.load() && !m_editing.load());
    m_layerActive.store(m_layerOn.load() && !m_powerFail.load());
    updateTarget();
}

void MotorizedPlatterScratchControl::setReverse(bool reverse)
{
    m_reverse.store(reverse);
    updateTarget();
}

void MotorizedPlatterScratchControl::setMovementFactor(double factor)
{
    if (!std::isfinite(factor))
        return;
    m_factor.store(factor);
    updateTarget();
}

void MotorizedPlatterScratchControl::setSampleRate(double rate)
{
    if (!std::isfinite(rate) || rate <= 0.0)
        return;
    ScratchControlBase::setSampleRate(rate);
    m_nominal = 200.0 / rate;
    m_model.nominalSpeed = m_nominal;
    m_filter = 1.0 - std::exp(-1.0 / (rate * 0.005));
    m_recordTimeout = static_cast<int>(std::trunc(rate * 0.034));
    m_tickLength = std::max(1, static_cast<int>(std::trunc(rate / 44100.0 * 32.0)));
    updateTarget();
}

void MotorizedPlatterScratchControl::updateTarget()
{
    const double direction = !m_running.load() ? 0.0 : (m_reverse.load() ? -1.0 : 1.0);
    m_target.store(RevolutionsPerSecond / sampleRate() * 360.0 * direction * m_factor.load() *
                       m_speedFactor.load(),
                   std::memory_order_relaxed);
}

void MotorizedPlatterScratchControl::setTransportState(int state)
{
    if (state == 1 && m_transportState.load() != 1)
        m_stopImmediatelyPending.store(true);
    m_transportState.store(state);
}

bool MotorizedPlatterScratchControl::queuePlatterRecord(double diff, double timeStampMs,
                                                        double motorGapMs)
{
    if (diff == 0.0 || !std::isfinite(diff) || !std::isfinite(timeStampMs) ||
        !std::isfinite(motorGapMs))
        return false;
    std::lock_guard<std::mutex> lock(m_queueMutex);
    if (m_queueTail - m_queueHead >= kQueueCapacity) {
        m_droppedRecords.fetch_add(1);
        return false;
    }
    m_queue[m_queueTail % kQueueCapacity] = Record{diff, timeStampMs, motorGapMs};
    ++m_queueTail;
    return true;
}

double MotorizedPlatterScratchControl::nowMs() const
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &t);
    const long long nanoseconds = static_cast<long long>(t.tv_nsec) & ~0xFFFFLL;
    return double(t.tv_sec) * 1000.0 + double(nanoseconds) / 1e6;
}

// ---- Audio thread
// --------------------------------------------------------------------------------

void MotorizedPlatterScratchControl::processBlock(void*, int frameCount, double)
{
    m_movesDeck = false;
    if (frameCount <= 0)
        return;
    const int frames = std::min(frameCount, kMaxBlockFrames);
    const double rate = sampleRate();
    const double now = nowMs();
    int done = 0;
    std::unique_lock<std::mutex> lock(m_queueMutex, std::try_to_lock);
    if (lock.owns_lock()) {
        while (m_queueHead != m_queueTail) {
            const Record r = m_queue[m_queueHead % kQueueCapacity];
            ++m_queueHead;
            const double at = frames + (r.timeStampMs - now) * 0.001 * rate;
            const int position = static_cast<int>(std::clamp(at, double(done), double(frames)));
            renderFrames(done, position);
            done = position;
            const double before = m_receivedTotal;
            m_receivedTotal += r.diff;
            if (!(r.motorGapMs > kMaxMotorGapMs && std::fabs(m_lastRecordRate) > 0.002)) {
                const double gapFrames = std::max(r.motorGapMs * 0.001 * rate, 1.0);
                m_lastRecordRate = r.diff / gapFrames;
                m_pendingRate = (r.diff - 0.02 * (m_outputAngle - before)) / gapFrames;
                m_framesSinceRecord = 0;
            }
        }
        lock.unlock();
    }
    renderFrames(done, frames);
    m_renderedFrames = frames;
    updateMotorSpeed();
    const int s = state();
    m_movesDeck = connectedForAudio() && (s == Scratch || s == RampUp || s == RampDown);
    if (s == Nudge)
        requestNudge(std::max(m_nudgeRatio, 0.2));
}

void MotorizedPlatterScratchControl::renderFrames(int from, int to)
{
    for (int i = from; i < to; ++i) {
        if (m_framesSinceRecord > m_recordTimeout && m_pendingRate != 0.0) {
            m_pendingRate = 0.0;
            m_smoothedRate = 0.0;
        } else {
            m_smoothedRate = 0.01 * m_pendingRate + 0.99 * m_smoothedRate;
        }
        ++m_framesSinceRecord;
        const double m = m_smoothedRate;
        // What the deck plays for this frame, against what the platter did.
        const double nominalIncrement =
            m_model.playState[4] > 0.5 ? m_nominal * m_model.directionFactor * m_appliedSpeed : 0.0;
        const double o = m_machine.number() == 7 ? m
                                                 : nominalIncrement * std::max(m_nudgeRatio, 0.2) *
                                                       (m_appliedMotor ? 1.0 : 0.0);
        m_outputTotal += o;
        m_measuredTotal += m;
        m_drift = (m_measuredTotal - m_outputTotal) * 0.999 + m_drift * 0.001;
        m_outputAngle += m;
        m_measured += (m - m_measured) * m_filter;
        m_measuredAbs += (std::fabs(m) - m_measuredAbs) * m_filter;
        m_increments[static_cast<size_t>(i)] = m;
        if (++m_tickCounter >= m_tickLength) {
            m_tickCounter = 0;
            tick();
        }
    }
}

void MotorizedPlatterScratchControl::takeEvents()
{
    // Each kind of change is one event with its own transition, the motor and the layer first.
    const bool playingWithMotor = m_model.playState[4] > 0.5 && m_appliedMotor;
    const bool reverse = m_reverse.load();
    if (reverse != m_appliedReverse) {
        m_appliedReverse = reverse;
        m_model.directionFactor = reverse ? -1.0 : 1.0;
        const int code = m_machine.number();
        if (code != 7 && code != 2) {
            m_model.holdLarge = playingWithMotor;
            m_model.holdSmall = playingWithMotor;
        }
    }
    const double speed = m_speedFactor.load();
    if (speed != m_appliedSpeed) {
        if (playingWithMotor) {
            const bool large = std::fabs(speed - m_appliedSpeed) > kLargeSpeedChange;
            m_model.holdLarge = m_model.holdLarge || large;
            m_model.holdSmall = m_model.holdSmall || !large;
        }
        m_appliedSpeed = speed;
        m_model.speedFactor = speed;
    }
    m_model.highNudgeThreshold = m_highNudge.load();
    const bool motor = m_running.load();
    const bool layer = m_layerActive.load();
    if (layer && !m_appliedLayer && playingWithMotor)
        m_model.holdLarge = true;
    if (motor != m_appliedMotor || layer != m_appliedLayer) {
        m_appliedMotor = motor;
        m_appliedLayer = layer;
        m_model.motorOn = motor ? 1.0 : 0.0;
        m_model.layerActive = layer ? 1.0 : 0.0;
        m_model.trackedLevel = m_measured + 0.0095 * m_nominal;
        stepMachine(false);
    }
    const int transport = m_transportState.load();
    if (transport != m_appliedTransport) {
        m_appliedTransport = transport;
        for (int i = 1; i <= 4; ++i)
            m_model.playState[i] = transport == i ? 1.0 : 0.0;
        m_model.trackedLevel = m_measured + 0.0075 * m_nominal;
        stepMachine(false);
    }
}

void MotorizedPlatterScratchControl::stepMachine(bool periodic)
{
    PlatterStateMachine::modelStep(m_model, m_measured, m_measuredAbs);
    m_model.referenceSpeed =
        rampedTarget(m_model.playState[4] * m_model.layerActive * m_model.motorOn *
                     m_model.directionFactor * m_model.speedFactor * m_nominal);
    m_inputs = PlatterStateMachine::computeInputs(m_model, m_inputs, m_machine.number());
    const bool changed = periodic ? m_machine.update(m_inputs) : m_machine.evaluate(m_inputs);
    // A connection that was busy is tried again at the next step.
    if (changed || m_wantConnection)
        platterStateChanged(m_machine.number());
}

double MotorizedPlatterScratchControl::rampedTarget(double target)
{
    if (!m_model.holdSmall && !m_model.holdLarge)
        return target;
    const double from = m_model.referenceSpeed;
    const double toward = target - from;
    double next = from;
    if ((m_measured - from) * toward > 0.0)
        next = m_measured; // follows the platter, never back
    if (toward == 0.0 || (next - target) * toward >= 0.0) {
        m_model.holdSmall = false;
        m_model.holdLarge = false;
        return target;
    }
    return next;
}

void MotorizedPlatterScratchControl::updateMotorSpeed()
{
    const int code = m_machine.number();
    const bool follow = m_appliedMotor && (code == 1 || code == 2 || code == 7);
    if (follow != m_following) {
        m_following = follow;
        m_outputTotal = 0.0;
        m_measuredTotal = 0.0;
        m_drift = 0.0;
        m_speedOutput = m_appliedSpeed;
    }
    if (!m_following) {
        m_speedOutput = m_appliedSpeed;
    } else if (code != 7 && code != 2) {
        const double sign = m_model.directionFactor < 0.0 ? -1.0 : 1.0;
        m_speedOutput = std::clamp(m_appliedSpeed - sign * 0.01 * m_drift, 0.985 * m_appliedSpeed,
                                   1.015 * m_appliedSpeed);
    }
    m_model.speedFactor = m_speedOutput;
    m_motorValue.store(code == 1 ? m_speedOutput : m_appliedSpeed);
}

void MotorizedPlatterScratchControl::tick()
{
    takeEvents();
    stepMachine(true);
    const int code = m_machine.number();
    if (code == 2) {
        const double target = m_model.referenceSpeed;
        m_nudgeRatio = (m_model.playState[4] > 0.5 && m_appliedMotor && target != 0.0)
                           ? m_measured / target
                           : 1.0 + 0.1 * m_measured / m_nominal;
    } else {
        m_nudgeRatio = 1.0;
    }
}

void MotorizedPlatterScratchControl::platterStateChanged(int code)
{
    m_code.store(code);
    m_wantConnection = false;
    const int s = state();
    // A motor start ramps the audio unless the next ramp is to be ignored or the platter starts
    // instantly or the deck syncs.
    const bool rampUp =
        code == 6 && !m_ignoreNextRamp.load() && !m_instantMode.load() && !m_syncOn.load();
    const bool rampDown = code == 5;
    m_ignoreNextRamp.store(false);
    // The current state ends where it no longer fits.
    if ((s == RampUp && !rampUp) || (s == RampDown && !rampDown) || (s == Scratch && code != 7) ||
        (s == Nudge && code != 2))
        setStateFromAudio(Idle);
    const int wanted = rampUp      ? RampUp
                       : rampDown  ? RampDown
                       : code == 7 ? Scratch
                       : code == 2 ? Nudge
                                   : Idle;
    if (wanted == Idle || state() == wanted)
        return;
    if (!tryAcquireConnection()) {
        m_wantConnection = true; // taken again at the next tick
        return;
    }
    setStateFromAudio(wanted);
}

const double* MotorizedPlatterScratchControl::blockMovements(uint32_t& count) const
{
    if (!m_movesDeck) {
        count = 0;
        return nullptr;
    }
    count = static_cast<uint32_t>(m_renderedFrames);
    return m_increments.data();
}

// ---- Idle thread
// ---------------------------------------------------------------------------------

void MotorizedPlatterScratchControl::idle()
{
    ScratchControlBase::idle();
    if (m_stopImmediatelyPending.exchange(false))
        setOn(m_stopImmediatelyProperty, true);
    const int code = m_code.load();
    if (code != m_publishedCode) {
        m_publishedCode = code;
        setOn(m_scratchProperty, code == 7);
        if (m_showUserAction && isOn(m_showUserAction.get()))
            setOn(m_userAction, code == 7 || code == 2);
    }
    const bool outOfRange = m_speedOutOfRange.load();
    if (outOfRange != m_publishedOutOfRange) {
        m_publishedOutOfRange = outOfRange;
        setOn(m_speedOutOfRangeProperty, outOfRange);
    }
    // The motor: 0.5 is normal speed (the deck's speed factor over 2, within 0..1).
    const double speed = std::clamp(m_motorValue.load() / 2.0, 0.0, 1.0);
    m_motorSpeed.store(speed);
    if (speed != m_publishedMotorSpeed && m_motorSpeedProperty) {
        m_publishedMotorSpeed = speed;
        if (auto t = m_motorSpeedProperty->translatorAs<ExternalControllerTranslator>())
            t->setValue(float(speed), 0, 0);
    }
}
