// DeckAudibleTimeCalculator: tells how long a deck has been audible, from the mixer's levels and
// the deck's play state. The deck-controls subsystem fills it in; this seam holds the inputs and
// the sample rate its owner sets. Idle and audio threads.
#pragma once

#include "statemap/base/refcounted.h"

#include <atomic>

class DeckControl;
class MixerControl;

class DeckAudibleTimeCalculator : public zul::refcounted
{
public:
    DeckAudibleTimeCalculator(int deckIndex, MixerControl* mixerControl, DeckControl* deckControl);
    ~DeckAudibleTimeCalculator() override = default;

    int deckIndex() const { return m_deckIndex; }
    void setSampleRate(double sampleRate) { m_sampleRate.store(sampleRate); }
    double sampleRate() const { return m_sampleRate.load(); }

private:
    int m_deckIndex;
    MixerControl* m_mixerControl;
    DeckControl* m_deckControl;
    std::atomic<double> m_sampleRate{0.0};
};
