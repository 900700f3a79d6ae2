#include "didiro/deckparts/JogWheelScratchControl.h"

#include "statemap/translators/StringListTranslator.h"

#include <algorithm>
#include <cmath>

namespace {
// A nudge or paused move without movement ends after this much audio.
constexpr double kIdleTimeoutMs = 300.0;
} // namespace

JogWheelScratchControl::JogWheelScratchControl(StateMap* map,
                                               zul::refptr<ScratchConnectionRegistry> registry)
    : TouchMoveScratchControl(map, std::move(registry), 40, 1300)
{}

JogWheelScratchControl::~JogWheelScratchControl() = default;

void JogWheelScratchControl::observeDeck(const std::string& deckPath)
{
    m_move = observeProperty(deckPath + "/ExternalScratchWheelMove");
    m_phaseMove = observeProperty(deckPath + "/ExternalScratchWheelPhaseMove");
    m_loopInMove = observeProperty(deckPath + "/ExternalScratchWheelLoopInMove");
    m_loopOutMove = observeProperty(deckPath + "/ExternalScratchWheelLoopOutMove");
    m_touch = observeProperty(deckPath + "/ExternalScratchWheelTouch");
    m_scratchEnable = observeProperty(deckPath + "/ExternalScratchWheelScratchEnable");
    m_nudgeStartWaitTime = observeProperty("/Client/Preferences/Scratching/NudgeStartWaitTime");
    m_nudgeScaling = observeProperty("/Client/Preferences/Scratching/NudgeScaling");
    m_nudgeSensitivity = observeProperty("/Client/Preferences/NudgeSensitivity");
    TouchMoveScratchControl::observeDeck(deckPath);
    observe({m_move, m_phaseMove, m_loopInMove, m_loopOutMove, m_touch, m_scratchEnable,
             m_nudgeStartWaitTime, m_nudgeScaling, m_nudgeSensitivity});
}

void JogWheelScratchControl::queueMove(Kind kind, Property* property, bool anyChange)
{
    float delta = 0.0f;
    double time = 0.0;
    int changeType = 0;
    readDeltaAction(property, delta, time, changeType);
    // A change of a presentation attribute (editable, flashing) is no movement, nor is a delta
    // of 0 (the value the property starts with).
    if (registering() || changeType > 4 || (!anyChange && changeType == 0))
        return;
    if (delta == 0.0f || !std::isfinite(delta) || !std::isfinite(time))
        return;
    if (!acquireConnection())
        return; // another control drives the deck
    restartIdleCount();
    queueRecord(kind, delta, time);
}

void JogWheelScratchControl::stateChanged(Property* property)
{
    if (!property)
        return;
    if (property == m_move.get()) {
        queueMove(Move, property, true);
    } else if (property == m_phaseMove.get()) {
        queueMove(PhaseMove, property, false);
    } else if (property == m_loopInMove.get()) {
        queueMove(LoopInMove, property, false);
    } else if (property == m_loopOutMove.get()) {
        queueMove(LoopOutMove, property, false);
    } else if (property == m_touch.get()) {
        const bool held = isOn(property);
        // A touch while the deck plays with scratching disabled is left to the nudge.
        if (!registering() && held != m_wheelTouched &&
            (!held || m_scratchEnabled.load() || !deckPlaying())) {
            if (acquireConnection())
                queueRecord(Touch, 0.0f, 0.0, held);
            m_wheelTouched = held;
        }
    } else if (property == m_scratchEnable.get()) {
        m_scratchEnabled.store(isOn(property));
    } else if (property == m_nudgeStartWaitTime.get()) {
        m_nudgeStartWait.store(unnormalized(property, m_nudgeStartWait.load()));
    } else if (property == m_nudgeScaling.get()) {
        m_nudgeScalingRpm.store(unnormalized(property, m_nudgeScalingRpm.load()));
    } else if (property == m_nudgeSensitivity.get()) {
        static const double kFactors[] = {0.5, 0.75, 1.0, 1.25};
        zul::refptr<Translator> t = property->translator();
        if (auto* list = dynamic_cast<StringListTranslator*>(t.get())) {
            const int index = list->index();
            if (index >= 0 && index < 4)
                m_sensitivityFactor.store(kFactors[index]);
        }
    } else {
        TouchMoveScratchControl::stateChanged(property);
    }
}

void JogWheelScratchControl::setSampleRate(double rate)
{
    setState(Idle);
    if (state() == Idle)
        releaseConnection();
    TouchMoveScratchControl::setSampleRate(rate);
}

void JogWheelScratchControl::reinitialise()
{
    TouchMoveScratchControl::reinitialise();
    m_nudgeWaitArmed = false;
    m_nudgeWaitStart = 0.0;
}

void JogWheelScratchControl::nudgeWait(double time)
{
    // Turning the wheel of a playing deck nudges once it has turned for the wait time.
    if (!m_nudgeWaitArmed) {
        m_nudgeWaitArmed = true;
        m_nudgeWaitStart = time;
    } else if (playing() && time - m_nudgeWaitStart >= m_nudgeStartWait.load()) {
        m_nudgeWaitArmed = false;
        setStateFromAudio(Nudge);
        m_nudgeWaitStart = time;
    }
}

void JogWheelScratchControl::beginScratch()
{
    m_nudgeWaitArmed = false;
    setStateFromAudio(Scratch);
}

void JogWheelScratchControl::finishBlock(int)
{
    const int s = state();
    if (idleMs() > kIdleTimeoutMs) {
        if ((s >= Nudge && s <= Interaction5) || (s == Scratch && !touched()))
            setStateFromAudio(Idle);
        // A wheel turned on a playing deck that never began to nudge lets the deck go too.
        if (state() == Idle && connectedForAudio())
            requestReleaseFromAudio();
    }
    if (state() == Nudge) {
        const double speed = speedRpm();
        const double scaling = std::max(m_nudgeScalingRpm.load(), 1e-6);
        const double t = std::min(std::fabs(speed) / scaling * m_sensitivityFactor.load(), 1.0);
        requestNudge(speed >= 0.0 ? 1.0 + t : 1.0 - t);
    }
}
