// Generated test audio: sines, clicks at a tempo and silence, as interleaved float samples.
#pragma once

#include "testsupport/WavFile.h"

namespace qbtest {

// A sine of `frequency` Hz and `amplitude`, the same on every channel.
WavData makeSine(double frequency, double seconds, int sampleRate = 48000, int channels = 2,
                 double amplitude = 0.5, int bitsPerSample = 16);
// Clicks (one-sample-wide impulses followed by a short decay of `clickFrames`) on every beat of
// `bpm`, the first at frame 0.
WavData makeClicks(double bpm, double seconds, int sampleRate = 48000, int channels = 2,
                   int clickFrames = 32, int bitsPerSample = 16);
WavData makeSilence(double seconds, int sampleRate = 48000, int channels = 2,
                    int bitsPerSample = 16);

} // namespace qbtest
