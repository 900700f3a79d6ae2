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
    // The key of a sync source, handed apart from the clock: key number (1..12, 0 = no key), key
    // record (the mode: 1 major, 2 minor, 0 none) and the factor the source plays its key at.
    class KeyInfo
    {
    public:
        KeyInfo() = default;
        KeyInfo(int number, int record, double factor)
            : keyNumber(number), keyRecord(record), factor(factor)
        {}
        virtual ~KeyInfo() = default;
        KeyInfo(const KeyInfo&) = default;
        KeyInfo& operator=(const KeyInfo&) = default;
        bool operator==(const KeyInfo& o) const
        {
            return keyNumber == o.keyNumber && keyRecord == o.keyRecord && factor == o.factor;
        }
        bool operator!=(const KeyInfo& o) const { return !(*this == o); }

        int keyNumber = 0;
        int keyRecord = 0;
        double factor = 1.0;
    };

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
