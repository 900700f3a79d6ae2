#include "testsupport/GeneratedMusic.h"

#include <QProcess>

#include <cmath>
#include <random>

namespace qbtest {

namespace {

WavData blankMusic(double seconds, int sampleRate, int channels)
{
    WavData d;
    d.sampleRate = sampleRate;
    d.channels = channels;
    d.bitsPerSample = 16;
    d.samples.assign(size_t(std::llround(seconds * sampleRate)) * size_t(channels), 0.0f);
    return d;
}

// Adds a mono sound at a frame to every channel.
template <class Sound>
void addSoundAt(WavData& d, int64_t start, int64_t length, Sound sound)
{
    const int64_t frames = d.frames();
    for (int64_t k = 0; k < length && start + k < frames; ++k) {
        if (start + k < 0)
            continue;
        const float v = float(sound(k));
        for (int c = 0; c < d.channels; ++c)
            d.samples[size_t((start + k) * d.channels + c)] += v;
    }
}

} // namespace

WavData makeDrums(const DrumTrack& track)
{
    WavData d = blankMusic(track.seconds, track.sampleRate, 2);
    const double rate = track.sampleRate;
    const double sixteenth = 60.0 * rate / track.bpm / 4.0;
    const double offset = track.offsetSeconds * rate;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> noise(size_t(rate * 0.2));
    for (double& n : noise)
        n = uniform(random);

    const auto kick = [rate](int64_t k) {
        const double t = k / rate;
        // A falling sine from 120 to 50 Hz with a short decay.
        const double phase = 2.0 * M_PI * (50.0 * t + 70.0 * 0.03 * (1.0 - std::exp(-t / 0.03)));
        return 0.8 * std::exp(-t / 0.12) * std::sin(phase);
    };
    const auto hat = [rate, &noise](double amplitude) {
        return [rate, &noise, amplitude](int64_t k) {
            const double t = k / rate;
            // Differenced noise: mostly above a few kHz.
            const size_t i = size_t(k) % (noise.size() - 1);
            return amplitude * std::exp(-t / 0.02) * (noise[i + 1] - noise[i]) * 0.5;
        };
    };
    const auto snare = [rate, &noise](int64_t k) {
        const double t = k / rate;
        const size_t i = size_t(k) % noise.size();
        return std::exp(-t / 0.08) * (0.35 * noise[i] + 0.3 * std::sin(2.0 * M_PI * 190.0 * t));
    };
    const auto click = [rate](double amplitude) {
        return [rate, amplitude](int64_t k) {
            const double t = k / rate;
            return amplitude * std::exp(-t / 0.004) * std::sin(2.0 * M_PI * 1500.0 * t);
        };
    };

    const int64_t frames = d.frames();
    for (int64_t s = 0;; ++s) {
        const int64_t at = std::llround(offset + s * sixteenth);
        if (at >= frames)
            break;
        const int step = int(s % 16);
        const int64_t length = int64_t(rate * 0.5);
        switch (track.groove) {
        case Groove::KickAndHat:
            if (step % 4 == 0)
                addSoundAt(d, at, length, kick);
            if (step % 4 == 2)
                addSoundAt(d, at, length, hat(0.3));
            break;
        case Groove::Breakbeat:
            if (step == 0 || step == 10)
                addSoundAt(d, at, length, kick);
            if (step == 4 || step == 12)
                addSoundAt(d, at, length, snare);
            if (step % 2 == 0)
                addSoundAt(d, at, length, hat(0.15));
            break;
        case Groove::Clicks:
            if (step % 4 == 0)
                addSoundAt(d, at, int64_t(rate * 0.05), click(step == 0 ? 0.9 : 0.6));
            break;
        }
    }
    return d;
}

WavData makeTriads(int keyIndex, double seconds, int sampleRate)
{
    WavData d = blankMusic(seconds, sampleRate, 2);
    const bool minor = keyIndex % 2 == 1;
    const int major = (7 * (keyIndex / 2)) % 12;
    const int tonic = minor ? (major + 9) % 12 : major;
    // Chord roots and qualities (semitones above the root) of I-IV-V-I or i-iv-V-i.
    const int third = minor ? 3 : 4;
    const std::vector<std::vector<int>> chords{{tonic, tonic + third, tonic + 7},
                                               {tonic + 5, tonic + 5 + third, tonic + 12},
                                               {tonic + 7, tonic + 11, tonic + 14},
                                               {tonic, tonic + third, tonic + 7}};
    const double chordSeconds = 2.0;
    const int64_t chordFrames = int64_t(chordSeconds * sampleRate);
    const int64_t frames = d.frames();
    for (int64_t start = 0, n = 0; start < frames; start += chordFrames, ++n) {
        const std::vector<int>& chord = chords[size_t(n % 4)];
        for (int note : chord) {
            // Around C4 (MIDI 60), with two overtones.
            const double f = 261.6255653 * std::pow(2.0, (note % 24) / 12.0);
            addSoundAt(d, start, chordFrames, [f, sampleRate, chordFrames](int64_t k) {
                const double t = double(k) / sampleRate;
                const double envelope = std::min(1.0, std::min(k, chordFrames - k) / 400.0);
                return envelope * 0.12 *
                       (std::sin(2 * M_PI * f * t) + 0.5 * std::sin(2 * M_PI * 2 * f * t) +
                        0.25 * std::sin(2 * M_PI * 3 * f * t));
            });
        }
    }
    return d;
}

WavData makeNoise(double peakDbfs, double seconds, int sampleRate)
{
    WavData d = blankMusic(seconds, sampleRate, 2);
    d.bitsPerSample = 32;
    d.isFloat = true;
    const double peak = std::pow(10.0, peakDbfs / 20.0);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (float& s : d.samples)
        s = float(peak * uniform(random));
    return d;
}

bool encodeWithFfmpeg(const QString& wavPath, const QString& targetPath, QString* error)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-y"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                  QStringLiteral("error"), QStringLiteral("-i"), wavPath, targetPath});
    const bool done = ffmpeg.waitForFinished(120000);
    const bool ok = done && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
    if (!ok && error)
        *error = QString::fromLocal8Bit(ffmpeg.readAll());
    return ok;
}

} // namespace qbtest
