#include "app/Mixer.h"

void Mixer::setSampleRate(double sampleRate)
{
    if (m_sampleRate.load() != sampleRate)
        m_sampleRate.store(sampleRate);
}
