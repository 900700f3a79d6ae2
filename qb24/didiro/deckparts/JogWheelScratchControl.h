// JogWheelScratchControl: scratching and nudging a deck with a controller's jog wheel, driven by
// the deck's "ExternalScratchWheel..." properties: a held wheel scratches (a playing deck only
// while "ExternalScratchWheelScratchEnable" is on), a turned wheel moves a paused deck and,
// after turning for "NudgeStartWaitTime", nudges a playing one; the phase and loop-point wheels
// enter their move states. A nudge or paused move ends 300 ms of audio after the last movement,
// a scratch too unless the wheel is held. The properties are observed on the controller's MIDI
// thread (records are only queued there); the gestures run on the audio thread.
#pragma once

#include "didiro/deckparts/TouchMoveScratchControl.h"

class JogWheelScratchControl : public TouchMoveScratchControl
{
public:
    JogWheelScratchControl(StateMap* map, zul::refptr<ScratchConnectionRegistry> registry);
    ~JogWheelScratchControl() override;

    int frameLengthAt44100() const override { return 1300; }
    int secondConstant() const override { return 40; }
    // Ends any interaction (state 0, which gives the connection back) before taking the rate.
    void setSampleRate(double rate) override;
    void reinitialise() override;
    void observeDeck(const std::string& deckPath) override;

protected:
    void stateChanged(Property* property) override;
    void nudgeWait(double time) override;
    void beginScratch() override;
    void finishBlock(int frames) override;

private:
    void queueMove(Kind kind, Property* property, bool anyChange);

    zul::refptr<Property> m_move, m_phaseMove, m_loopInMove, m_loopOutMove, m_touch,
        m_scratchEnable, m_nudgeStartWaitTime, m_nudgeScaling, m_nudgeSensitivity;
    std::atomic<bool> m_scratchEnabled{false};
    bool m_wheelTouched = false; // the observer's thread
    std::atomic<double> m_nudgeStartWait{0.2006};
    std::atomic<double> m_nudgeScalingRpm{50.0};
    std::atomic<double> m_sensitivityFactor{1.0};
    // Audio thread.
    bool m_nudgeWaitArmed = false;
    double m_nudgeWaitStart = 0.0;
};
