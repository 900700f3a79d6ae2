#include "RhythmAndKeyDetector.h"

#include "Biquad.h"

// qm-dsp's headers define macros (PI, ...) and pull "using namespace std" into the including
// file: they are included here and nowhere else.
#include <dsp/keydetection/GetKeyMode.h>
#include <dsp/onsets/DetectionFunction.h>
#include <dsp/tempotracking/TempoTrackV2.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace rhythmdetail {

// A sliding window over a sample stream: hands out every window of `length` samples that starts
// a multiple of `hop` samples after the stream's start.
class Framer
{
public:
    Framer(size_t length, size_t hop) : m_length(length), m_hop(hop) {}

    template <class Consumer>
    void push(const float* samples, size_t count, Consumer&& consume)
    {
        m_buffer.insert(m_buffer.end(), samples, samples + count);
        while (m_buffer.size() - m_start >= m_length) {
            consume(m_buffer.data() + m_start);
            m_start += m_hop;
        }
        if (m_start > 65536) {
            m_buffer.erase(m_buffer.begin(), m_buffer.begin() + std::ptrdiff_t(m_start));
            m_start = 0;
        }
    }

private:
    size_t m_length;
    size_t m_hop;
    size_t m_start = 0;
    std::vector<double> m_buffer;
};

size_t nextPowerOfTwo(size_t n)
{
    size_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// The tracker's analysis windows are 512 onset values long.
constexpr size_t kMinimumOnsetValues = 700;
// Onset frames of 1024 samples every 512 up to 48 kHz (about 11 ms), scaled above.
constexpr int kHopAt48k = 512;
// Kick drums carry the beat: the onset curve is computed on the signal with its content below
// kLowEmphasisHz raised kLowEmphasisGain times, so bass onsets outweigh cymbals between beats.
constexpr double kLowEmphasisHz = 150.0;
constexpr double kLowEmphasisGain = 4.0;
// Upper edge of the drum bodies whose energy rises make the body onset curve.
constexpr double kBodyHz = 1000.0;
// The onset curve reacts to an onset this many frames after the start of the frame it first
// enters (measured on generated click tracks).
constexpr double kOnsetLatencyFrames = 0.0;

} // namespace rhythmdetail

struct RhythmAndKeyDetector::Private
{
    Private(int sampleRate, bool detectKey)
        : rate(sampleRate),
          step(rhythmdetail::kHopAt48k * std::max(1, int(std::lround(sampleRate / 48000.0)))),
          frameLength(size_t(step) * 2), onsetFramer(frameLength, size_t(step))
    {
        for (Biquad& q : emphasis)
            q = Biquad::lowPass(rhythmdetail::kLowEmphasisHz, sampleRate);
        for (Biquad& q : body)
            q = Biquad::lowPass(rhythmdetail::kBodyHz, sampleRate);
        DFConfig config;
        config.stepSize = unsigned(step);
        config.frameLength = unsigned(frameLength);
        config.DFType = DF_COMPLEXSD;
        config.dbRise = 3;
        config.adaptiveWhitening = false;
        config.whiteningRelaxCoeff = -1;
        config.whiteningFloor = -1;
        onsets = std::make_unique<DetectionFunction>(config);
        if (detectKey) {
            key = std::make_unique<GetKeyMode>(sampleRate, 440.0f, 10.0, 10.0);
            keyBlock.resize(key->getBlockSize());
            keyFramer =
                std::make_unique<rhythmdetail::Framer>(key->getBlockSize(), key->getHopSize());
        }
    }

    int rate;
    int step;
    size_t frameLength;
    rhythmdetail::Framer onsetFramer;
    Biquad emphasis[2];
    Biquad body[2];
    double bodyEnergy = 0.0;
    double lastBodyEnergy = 0.0;
    int bodyFrames = 0;
    std::vector<double> bodyValues;
    std::vector<float> emphasised;
    std::unique_ptr<DetectionFunction> onsets;
    std::vector<double> onsetValues;
    std::unique_ptr<GetKeyMode> key;
    std::unique_ptr<rhythmdetail::Framer> keyFramer;
    std::vector<double> keyBlock;
    std::array<int, 25> keyVotes{};
};

RhythmAndKeyDetector::RhythmAndKeyDetector(int sampleRate, bool detectKey)
    : d(std::make_unique<Private>(sampleRate, detectKey))
{}

RhythmAndKeyDetector::~RhythmAndKeyDetector() = default;

void RhythmAndKeyDetector::process(const float* mono, size_t frames)
{
    d->emphasised.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double x = mono[i];
        const double low = d->emphasis[1].run(d->emphasis[0].run(x));
        d->emphasised[i] = float(x + rhythmdetail::kLowEmphasisGain * low);
        const double b = d->body[1].run(d->body[0].run(x));
        d->bodyEnergy += b * b;
        if (++d->bodyFrames == d->step) {
            d->bodyValues.push_back(std::max(0.0, d->bodyEnergy - d->lastBodyEnergy));
            d->lastBodyEnergy = d->bodyEnergy;
            d->bodyEnergy = 0.0;
            d->bodyFrames = 0;
        }
    }
    d->onsetFramer.push(d->emphasised.data(), frames, [this](const double* window) {
        d->onsetValues.push_back(d->onsets->processTimeDomain(window));
    });
    if (d->key) {
        d->keyFramer->push(mono, frames, [this](const double* window) {
            // The estimator works on its block in place.
            std::copy(window, window + d->keyBlock.size(), d->keyBlock.begin());
            const int number = d->key->process(d->keyBlock.data());
            if (number >= 1 && number <= 24)
                ++d->keyVotes[size_t(number)];
        });
    }
}

std::vector<double> RhythmAndKeyDetector::trackBeats()
{
    std::vector<double> beats;
    // The first two values only see the start of the stream.
    if (d->onsetValues.size() < rhythmdetail::kMinimumOnsetValues)
        return beats;
    std::vector<double> curve(d->onsetValues.begin() + 2, d->onsetValues.end());
    std::vector<double> beatPeriod(curve.size(), 0.0);
    std::vector<double> tempi;
    TempoTrackV2 tracker(float(d->rate), size_t(d->step));
    tracker.calculateBeatPeriod(curve, beatPeriod, tempi);
    std::vector<double> found;
    tracker.calculateBeats(curve, beatPeriod, found);
    beats.reserve(found.size());
    const std::vector<double>& v = d->onsetValues;
    for (double b : found) {
        // The tracker's beats fall on whole onset frames: the peak of the curve next to each
        // (within two frames) is placed between frames by a parabola through it and its
        // neighbours.
        long k = long(std::lround(b)) + 2;
        long best = k;
        for (long j = k - 2; j <= k + 2; ++j) {
            if (j >= 1 && j + 1 < long(v.size()) && v[size_t(j)] > v[size_t(best)])
                best = j;
        }
        double position = double(k);
        if (best >= 1 && best + 1 < long(v.size())) {
            const double l = v[size_t(best - 1)], c = v[size_t(best)], r = v[size_t(best + 1)];
            const double denominator = l - 2.0 * c + r;
            position = double(best);
            if (denominator < 0.0)
                position += std::clamp(0.5 * (l - r) / denominator, -0.5, 0.5);
        }
        beats.push_back(position * d->step + onsetOffsetFrames());
    }
    return beats;
}

const std::vector<double>& RhythmAndKeyDetector::onsetStrength() const
{
    return d->onsetValues;
}

const std::vector<double>& RhythmAndKeyDetector::bodyOnsetStrength() const
{
    return d->bodyValues;
}

int RhythmAndKeyDetector::hopFrames() const
{
    return d->step;
}

double RhythmAndKeyDetector::onsetOffsetFrames() const
{
    return rhythmdetail::kOnsetLatencyFrames;
}

int RhythmAndKeyDetector::keyIndex() const
{
    if (!d->key)
        return -1;
    const auto best = std::max_element(d->keyVotes.begin() + 1, d->keyVotes.end());
    if (*best == 0)
        return -1;
    return keyIndexOfKeyNumber(int(best - d->keyVotes.begin()));
}

int RhythmAndKeyDetector::keyIndexOfKeyNumber(int keyNumber)
{
    if (keyNumber < 1 || keyNumber > 24)
        return -1;
    // Key indices run round the circle of fifths: 2 x (7 x pitch class mod 12) for a major key,
    // its relative minor one above.
    if (keyNumber <= 12)
        return 2 * ((7 * (keyNumber - 1)) % 12);
    const int relativeMajor = (keyNumber - 13 + 3) % 12;
    return 2 * ((7 * relativeMajor) % 12) + 1;
}
