#include "didiro/deckparts/MouseScratchControl.h"

#include <cmath>

MouseScratchControl::MouseScratchControl(StateMap* map,
                                         zul::refptr<ScratchConnectionRegistry> registry)
    : TouchMoveScratchControl(map, std::move(registry), 22, 4600)
{}

MouseScratchControl::~MouseScratchControl() = default;

void MouseScratchControl::observeDeck(const std::string& deckPath)
{
    m_move = observeProperty(deckPath + "/MouseScratchOrNudge");
    m_touch = observeProperty(deckPath + "/MouseScratchTouch");
    m_anglePerMm = observeProperty("/Client/Preferences/Scratching/MouseAnglePerMillimeter");
    m_decayPerSecond = observeProperty("/Client/Preferences/Scratching/MouseAngleDecayPerSecond");
    m_tillLinearDecay = observeProperty("/Client/Preferences/Scratching/MouseAngleTillLinearDecay");
    TouchMoveScratchControl::observeDeck(deckPath);
    observe({m_move, m_touch, m_anglePerMm, m_decayPerSecond, m_tillLinearDecay});
}

void MouseScratchControl::stateChanged(Property* property)
{
    if (!property)
        return;
    if ((property == m_move.get() || property == m_touch.get()) && registering()) {
        return;
    } else if (property == m_move.get()) {
        float millimetres = 0.0f;
        double ignored = 0.0;
        int changeType = 0;
        readDeltaAction(property, millimetres, ignored, changeType);
        const double degrees = millimetres * m_anglePerMillimetre.load();
        if (degrees == 0.0 || !std::isfinite(degrees) || !acquireConnection())
            return;
        queueRecord(Move, static_cast<float>(degrees * 100.0), sincePress());
    } else if (property == m_touch.get()) {
        const bool held = isOn(property);
        if (!acquireConnection())
            return;
        if (held)
            m_pressMs.store(audioMs());
        queueRecord(Touch, 0.0f, sincePress(), held);
    } else if (property == m_anglePerMm.get()) {
        m_anglePerMillimetre.store(unnormalized(property, m_anglePerMillimetre.load()));
    } else if (property == m_decayPerSecond.get()) {
        m_angleDecayPerSecond.store(unnormalized(property, m_angleDecayPerSecond.load()));
    } else if (property == m_tillLinearDecay.get()) {
        m_angleTillLinearDecay.store(unnormalized(property, m_angleTillLinearDecay.load()));
    } else {
        TouchMoveScratchControl::stateChanged(property);
    }
}

void MouseScratchControl::reinitialise()
{
    TouchMoveScratchControl::reinitialise();
    m_lastBlockAngle = 0.0;
}

void MouseScratchControl::addInertia()
{
    const int frames = m_lastFrames;
    const double rate = glide().sampleRate();
    if (frames <= 0)
        return;
    double v = m_lastBlockAngle / frames * rate; // degrees per second
    const double till = m_angleTillLinearDecay.load();
    const double speed = std::fabs(v);
    const double decay =
        m_angleDecayPerSecond.load() * (speed > till && till > 0.0 ? speed / till : 1.0);
    if (v > 0.0)
        v = std::max(0.0, v - decay);
    else if (v < 0.0)
        v = std::min(0.0, v + decay);
    m_lastBlockAngle = v * frames / rate;
    // A busy queue skips this block's push; the glide carries the spin on meanwhile.
    tryQueueRecord(Move, static_cast<float>(m_lastBlockAngle * 100.0), sincePress());
}

void MouseScratchControl::checkSpinForward()
{
    addInertia();
    TouchMoveScratchControl::checkSpinForward();
}

void MouseScratchControl::checkSpinBackward()
{
    addInertia();
    TouchMoveScratchControl::checkSpinBackward();
}

void MouseScratchControl::finishBlock(int frames)
{
    m_lastFrames = frames;
    const int s = state();
    if (s != ScratchVariant7 && s != ScratchVariant8)
        m_lastBlockAngle = angle() - blockStartAngle();
}
