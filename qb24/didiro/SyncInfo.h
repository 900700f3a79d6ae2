// zul::SyncInfo: the state of one tempo clock (time signature, tempo, running beat and the phase
// within the bar) as the sync participants pass it around. Written on the audio thread by the
// sync step and the participants (the global master clock also writes it on the idle thread);
// plain doubles, no lock.
#pragma once

#include "statemap/base/refcounted.h"

namespace zul {

class SyncInfo : public refcounted
{
public:
    SyncInfo();
    ~SyncInfo() override;

    double signatureDenominator = 4.0;
    double signatureNumerator = 4.0;
    double tempo = 120.0;

    double currentBeat() const { return m_currentBeat; }
    double beatPhase() const { return m_beatPhase; }
    // Beats per bar: numerator / denominator x 4.
    double barLength() const { return signatureNumerator / signatureDenominator * 4.0; }

    // Stores the beat and derives the phase within the bar (0 <= phase < bar length). A beat
    // that is not finite sets the beat to 0, logs critically and throws
    // std::runtime_error("beatphase broken: <value>").
    void setCurrentBeat(double beat);
    // Takes tempo and then current beat of another clock (may throw as setCurrentBeat).
    void copyFrom(const SyncInfo& other);

private:
    double m_currentBeat = 0.0;
    double m_beatPhase = 0.0;
};

} // namespace zul
