#include "testsupport/TestSignals.h"

#include <cmath>

namespace qbtest {
namespace {
WavData blank(double seconds, int sampleRate, int channels, int bits)
{
    WavData d;
    d.sampleRate = sampleRate;
    d.channels = channels;
    d.bitsPerSample = bits;
    d.isFloat = bits == 32;
    d.samples.assign(size_t(std::llround(seconds * sampleRate)) * size_t(channels), 0.0f);
    return d;
}
} // namespace

WavData makeSine(double frequency, double seconds, int sampleRate, int channels, double amplitude,
                 int bitsPerSample)
{
    WavData d = blank(seconds, sampleRate, channels, bitsPerSample);
    const int64_t frames = d.frames();
    for (int64_t i = 0; i < frames; ++i) {
        const float v =
            float(amplitude * std::sin(2.0 * M_PI * frequency * double(i) / sampleRate));
        for (int c = 0; c < channels; ++c)
            d.samples[size_t(i * channels + c)] = v;
    }
    return d;
}

WavData makeClicks(double bpm, double seconds, int sampleRate, int channels, int clickFrames,
                   int bitsPerSample)
{
    WavData d = blank(seconds, sampleRate, channels, bitsPerSample);
    const int64_t frames = d.frames();
    const double beatFrames = 60.0 * sampleRate / bpm;
    for (int beat = 0;; ++beat) {
        const int64_t start = std::llround(beat * beatFrames);
        if (start >= frames)
            break;
        for (int k = 0; k < clickFrames && start + k < frames; ++k) {
            const float v = float(0.9 * std::exp(-5.0 * k / clickFrames));
            for (int c = 0; c < channels; ++c)
                d.samples[size_t((start + k) * channels + c)] = v;
        }
    }
    return d;
}

WavData makeSilence(double seconds, int sampleRate, int channels, int bitsPerSample)
{
    return blank(seconds, sampleRate, channels, bitsPerSample);
}

} // namespace qbtest
