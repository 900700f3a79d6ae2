// Mixer: the didiro's mixer with its channels. The mixer subsystem fills in the channels and
// their threads; this is the seam the didiro initialisation talks to. Idle thread for set-up.
#pragma once

#include "statemap/base/refcounted.h"

#include <atomic>

class Mixer : public zul::refcounted
{
public:
    Mixer() = default;
    ~Mixer() override = default;

    // Applies the rate to the channels when it differs from the current one.
    void setSampleRate(double sampleRate);
    double sampleRate() const { return m_sampleRate.load(); }

private:
    std::atomic<double> m_sampleRate{0.0};
};
