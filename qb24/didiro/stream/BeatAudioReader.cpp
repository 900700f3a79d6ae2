#include "didiro/stream/BeatAudioReader.h"

#include "didiro/stream/AudioThreadErrorLog.h"
#include "didiro/stream/BeatAudioReaderSampleProvider.h"
#include "didiro/stream/ElastiqueFader.h"
#include "didiro/stream/ElastiqueSampleProvider.h"

#include "tables/LoggingCategories.h"

#include <QLoggingCategory>

#include <cmath>
#include <cstdint>
#include <exception>

namespace {

// Frames beyond this magnitude (about 3,000 years at 48 kHz) are no position of a track; a
// grid that maps a beat there is corrupt.
constexpr double kMaxFrame = 4503599627370496.0; // 2^52

// 0.02 s in single precision, as the fade length is computed.
constexpr double kFadeSeconds = double(0.02f);

int64_t toFrameIndex(double frame)
{
    if (!(frame > -kMaxFrame))
        return -1;
    if (frame >= kMaxFrame)
        return int64_t(kMaxFrame);
    return int64_t(frame);
}

} // namespace

BeatAudioReader::BeatAudioReader(BeatAudioReaderSampleProvider* provider,
                                 zul::refptr<BeatGrid> grid,
                                 std::shared_ptr<ElastiqueFader> timeStretcher)
    : m_sourceRate(provider ? provider->sampleRate() : 44100.0), m_provider(provider),
      m_timeStretcher(std::move(timeStretcher)),
      m_grid(grid ? std::move(grid) : BeatGrid::createDefault()),
      m_scratchFrame(size_t(provider ? provider->channelCount() : 2), 0.0f)
{
    AudioThreadErrorLog::instance(); // its thread starts here, off the audio thread
    if (m_timeStretcher) {
        m_stretchProvider = dynamic_cast<ElastiqueSampleProvider*>(provider);
        if (m_stretchProvider)
            m_readOperation = ReadOperation::ThroughFader;
        else
            qCCritical(lcBrellixDidiroTrackdeck)
                << "Failed to cast sampleProvider to ElastiqueSampleProvider!";
    }
}

BeatAudioReader::~BeatAudioReader() = default;

bool BeatAudioReader::frameOfBeat(double beat, double& frame) const
{
    if (!m_grid) {
        AudioThreadErrorLog::instance().post(AudioThreadErrorLog::BeatGridConversion, 0);
        return false;
    }
    frame = m_grid->getSamplePositionForBeatPosition(beat);
    if (!(std::fabs(frame) < kMaxFrame)) {
        AudioThreadErrorLog::instance().post(AudioThreadErrorLog::BeatGridConversion,
                                             std::isnan(frame) ? 1 : 2);
        return false;
    }
    return true;
}

double BeatAudioReader::beatOfFrame(double frame) const
{
    return m_grid ? m_grid->getBeatPositionForSamplePosition(frame) : 0.0;
}

void BeatAudioReader::runFadeStep()
{
    switch (m_fadeStep) {
    case FadeStep::None: break;
    case FadeStep::Out:
        m_gain -= m_fadeIncrement;
        if (m_gain <= 0.0f) {
            m_gain = 0.0f;
            m_fadeStep = FadeStep::None;
        }
        break;
    case FadeStep::In:
        m_gain += m_fadeIncrement;
        if (m_gain >= 1.0f) {
            m_gain = 1.0f;
            m_fadeStep = FadeStep::None;
        }
        break;
    }
}

void BeatAudioReader::readFrame(const double& beat, unsigned channels, float* out)
{
    double x = 0.0;
    if (!m_provider || !frameOfBeat(beat, x)) {
        for (unsigned c = 0; c < channels; ++c)
            out[c] = 0.0f;
        runFadeStep();
        return;
    }
    runFadeStep();
    m_samplePosition = x;
    if (m_readOperation == ReadOperation::ThroughFader) {
        // The stretcher always sees positions that grow with playing time.
        const double m = m_stretchProvider->directionTranslator().map(x);
        m_timeStretcher->read(int(channels), out, m);
        m_timeStretcher->noteFrameRead(out, int(channels), m);
    } else {
        m_provider->getSample(x, int(channels), out);
    }
    for (unsigned c = 0; c < channels; ++c)
        out[c] *= m_gain;
}

void BeatAudioReader::seek(const double& beat)
{
    double x = 0.0;
    if (!m_grid || !m_grid->isValid() || !frameOfBeat(beat, x))
        x = 0.0;
    runFadeStep();
    m_samplePosition = x;
}

void BeatAudioReader::setSampleRate(const double& rate)
{
    m_outputRate = rate;
    m_fadeIncrement = rate > 0.0 ? 1.0f / (float(rate) * 0.02f) : 1.0f;
    if (!m_timeStretcher || !m_stretchProvider)
        return;
    try {
        m_timeStretcher->prepare(rate);
        m_readOperation = ReadOperation::ThroughFader;
    } catch (const std::exception&) {
        // Counted for the error log by the reader; the track plays without time-stretching.
        m_readOperation = ReadOperation::Direct;
    }
}

void BeatAudioReader::setBeatGrid(zul::refptr<BeatGrid> grid)
{
    m_grid = std::move(grid);
}

double BeatAudioReader::lengthInBeats() const
{
    if (!m_grid)
        return 0.0;
    const BeatAnchorCollection::Anchors& anchors = m_grid->anchorCollection().anchors();
    if (anchors.size() < 2)
        return 0.0;
    const BeatAnchor& first = anchors[0];
    const double framesPerBeat =
        (anchors[1].samplePosition - first.samplePosition) / first.beatsToNextAnchor;
    // Beats of the first segment before frame 0, as an unsigned count (a negative or undefined
    // value counts as huge).
    const double before = std::ceil(-first.samplePosition / framesPerBeat);
    const bool small = before >= 0.0 && before < 5.0;
    return double(anchors.back().beatIndex) - (small ? before : 0.0) + 3.0;
}

double BeatAudioReader::lengthInSamples() const
{
    return m_provider ? m_provider->length() : 0.0;
}

double BeatAudioReader::beatPosition() const
{
    return beatOfFrame(m_samplePosition);
}

bool BeatAudioReader::isPastEnd() const
{
    return m_samplePosition > lengthInSamples() + 1.0;
}

bool BeatAudioReader::isAtOrBeforeStart(const double& beat) const
{
    return m_grid && m_grid->getSamplePositionForBeatPosition(beat) <= 0.0;
}

bool BeatAudioReader::isAtOrAfterEnd(const double& beat) const
{
    return m_grid && std::ceil(m_grid->getSamplePositionForBeatPosition(beat)) >= lengthInSamples();
}

bool BeatAudioReader::isInBeatRange(double beat) const
{
    return m_minBeat <= beat && beat <= m_maxBeat;
}

void BeatAudioReader::prepareAtBeat(const int& slot, double beat)
{
    double frame = 0.0;
    if (m_provider && frameOfBeat(beat, frame))
        m_provider->prepare(toFrameIndex(frame), slot);
}

bool BeatAudioReader::isPreparedAtBeat(const int& slot, double beat) const
{
    double frame = 0.0;
    return m_provider && frameOfBeat(beat, frame) &&
           m_provider->isPrepared(toFrameIndex(frame), slot);
}

bool BeatAudioReader::isAvailableAtBeat(double beat) const
{
    double frame = 0.0;
    if (!m_provider || !frameOfBeat(beat, frame))
        return false;
    return m_provider->isAvailable(std::max<int64_t>(toFrameIndex(frame), 0));
}

void BeatAudioReader::setMuted(bool muted)
{
    if (muted == m_muted)
        return;
    m_muted = muted;
    m_fadeStep = muted ? FadeStep::Out : FadeStep::In;
}

unsigned BeatAudioReader::fadeFramesRemaining() const
{
    const double frames = double(m_gain) * m_outputRate * kFadeSeconds;
    return frames > 0.0 ? unsigned(frames) : 0u;
}

void BeatAudioReader::updateBeatRange()
{
    m_minBeat = beatOfFrame(-300.0 * m_sourceRate);
    m_maxBeat = beatOfFrame(lengthInSamples());
}
