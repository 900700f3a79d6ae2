// MouseScratchControl: scratching a deck with the pointer (mouse or a finger on the waveform)
// through the deck's "MouseScratchOrNudge" (millimetres) and "MouseScratchTouch" properties: a
// press scratches, a drag without press moves a paused deck, a release after a drag keeps the
// deck spinning with a synthetic inertia that decays (in proportion to the speed above
// "MouseAngleTillLinearDecay", linearly below it) until the spin stop rules end it. Record time
// stamps are seconds of audio since the last press. The properties are observed on the idle
// thread (records are only queued there); the gestures run on the audio thread, whose inertia
// records are queued with a try-lock.
#pragma once

#include "didiro/deckparts/TouchMoveScratchControl.h"

class MouseScratchControl : public TouchMoveScratchControl
{
public:
    MouseScratchControl(StateMap* map, zul::refptr<ScratchConnectionRegistry> registry);
    ~MouseScratchControl() override;

    int frameLengthAt44100() const override { return 4600; }
    int secondConstant() const override { return 22; }
    void reinitialise() override;
    void observeDeck(const std::string& deckPath) override;

    // Degrees per millimetre of pointer movement.
    double anglePerMillimetre() const { return m_anglePerMillimetre.load(); }

protected:
    void stateChanged(Property* property) override;
    void checkSpinForward() override;
    void checkSpinBackward() override;
    void finishBlock(int frames) override;

private:
    // Seconds of audio since the last press.
    double sincePress() const { return (audioMs() - m_pressMs.load()) * 0.001; }
    void addInertia();

    zul::refptr<Property> m_move, m_touch, m_anglePerMm, m_decayPerSecond, m_tillLinearDecay;
    std::atomic<double> m_anglePerMillimetre{0.25};
    std::atomic<double> m_angleDecayPerSecond{8.0};
    std::atomic<double> m_angleTillLinearDecay{100.0};
    std::atomic<double> m_pressMs{0.0};
    // Audio thread: the angle of the last block (the synthetic one while spinning).
    double m_lastBlockAngle = 0.0;
    int m_lastFrames = 0;
};
