// Generated music for the analyzer's tests and benchmarks: drum loops (four-to-the-floor kick
// and hat, a breakbeat, a click track) at any tempo with the first beat at a chosen offset,
// triad progressions in any key, noise and sines; written as WAV and encoded to other formats
// through the ffmpeg program.
#pragma once

#include "testsupport/WavFile.h"

#include <QString>

namespace qbtest {

enum class Groove { KickAndHat, Breakbeat, Clicks };

struct DrumTrack
{
    Groove groove = Groove::KickAndHat;
    double bpm = 120.0;
    double seconds = 30.0;
    int sampleRate = 44100;
    // Where beat 0 (the first kick or click) lies.
    double offsetSeconds = 0.0;
};

WavData makeDrums(const DrumTrack& track);
// Tonic, subdominant, dominant and tonic triads (the dominant major in minor keys), two seconds
// each, repeated; key index as stored (0 C, 1 A minor, 2 G ... 23 D minor).
WavData makeTriads(int keyIndex, double seconds = 16.0, int sampleRate = 44100);
// White noise whose peak is `peakDbfs`, from a fixed seed.
WavData makeNoise(double peakDbfs, double seconds, int sampleRate = 44100);

// Encodes a WAV file with the ffmpeg program into the format of the target's suffix; false
// (with ffmpeg's messages in `error`) when it fails.
bool encodeWithFfmpeg(const QString& wavPath, const QString& targetPath, QString* error = nullptr);

} // namespace qbtest
