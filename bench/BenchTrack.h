// The track of the deck and stream-chain benchmarks: one minute of tones and a little noise,
// 48 kHz stereo 16-bit WAV, written once per run into a temporary folder, with the block, speed
// and rate those benchmarks run at. Built on first use on the benchmark's thread.
#pragma once

#include "testsupport/TempDir.h"
#include "testsupport/WavFile.h"

#include <QtCore/QString>

#include <cmath>
#include <cstdint>

namespace benchtrack {

constexpr int kRate = 48000;
constexpr int kBlock = 256;
constexpr double kSpeed = 1.25;
constexpr int kSeconds = 60;

struct BenchTrack
{
    BenchTrack()
    {
        data.sampleRate = kRate;
        data.channels = 2;
        data.bitsPerSample = 16;
        const int64_t frames = int64_t(kRate) * kSeconds;
        data.samples.resize(size_t(frames) * 2);
        uint32_t state = 1;
        for (int64_t i = 0; i < frames; ++i) {
            state = state * 1664525u + 1013904223u;
            const double t = double(i) / kRate;
            const float noise = float(int32_t(state >> 9) - (1 << 22)) / float(1 << 22);
            data.samples[size_t(2 * i)] =
                float(0.3 * std::sin(2 * M_PI * 220.0 * t) + 0.05 * noise);
            data.samples[size_t(2 * i + 1)] =
                float(0.3 * std::sin(2 * M_PI * 330.0 * t) + 0.05 * noise);
        }
        path = dir.filePath("bench48k.wav");
        qbtest::WavFile::write(path, data);
    }

    qbtest::TempDir dir;
    qbtest::WavData data;
    QString path;
};

inline BenchTrack& track()
{
    static BenchTrack t;
    return t;
}

} // namespace benchtrack
