// DummyScratchControlAudioInterface: the scratch-control audio interface a track deck uses until a
// scratch control is attached: it stores the tempo it is given and answers it; every other
// operation does nothing. The tempo calls run on the audio thread (a plain atomic), the rest
// wherever the caller runs.
#pragma once

#include "didiro/transport/ScratchControlAudioInterface.h"
#include "statemap/base/refcounted.h"

#include <atomic>

class DummyScratchControlAudioInterface : public ScratchControlAudioInterface,
                                          public zul::refcounted
{
public:
    DummyScratchControlAudioInterface() = default;
    ~DummyScratchControlAudioInterface() override = default;

    void setTransportState(int state) override { (void)state; }
    double tempo() const override { return m_tempo.load(std::memory_order_relaxed); }
    void setTempo(double tempo) override { m_tempo.store(tempo, std::memory_order_relaxed); }

private:
    std::atomic<double> m_tempo{0.0};
};
