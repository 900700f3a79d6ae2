#include "WaveformBuilder.h"

#include <algorithm>
#include <cmath>

namespace waveformdetail {

uint8_t levelByte(double level)
{
    return uint8_t(std::clamp(std::lround(level * 255.0), 0L, 255L));
}

} // namespace waveformdetail

WaveformBuilder::WaveformBuilder(int sampleRate, int64_t expectedFrames)
    : m_highFramesPerPoint(HighResolutionFramesAt44100 * sampleRate / 44100.0),
      m_overviewFramesPerPoint(double(std::max<int64_t>(expectedFrames, 1)) / OverviewPoints),
      m_highTotal(
          uint32_t(std::ceil(double(std::max<int64_t>(expectedFrames, 1)) / m_highFramesPerPoint)))
{
    const double rate = sampleRate;
    m_low = {Biquad::lowPass(LowBandEdgeHz, rate), Biquad::lowPass(LowBandEdgeHz, rate)};
    m_middle = {Biquad::highPass(LowBandEdgeHz, rate), Biquad::highPass(LowBandEdgeHz, rate),
                Biquad::lowPass(HighBandEdgeHz, rate), Biquad::lowPass(HighBandEdgeHz, rate)};
    m_highBand = {Biquad::highPass(HighBandEdgeHz, rate), Biquad::highPass(HighBandEdgeHz, rate)};
    m_nextHighBoundary = std::max<int64_t>(1, int64_t(std::floor(m_highFramesPerPoint)));
    m_nextOverviewBoundary = std::max<int64_t>(1, int64_t(std::floor(m_overviewFramesPerPoint)));
    m_high.reserve(m_highTotal);
    m_overview.reserve(OverviewPoints);
}

void WaveformBuilder::process(const float* mono, size_t frames)
{
    for (size_t i = 0; i < frames; ++i) {
        const double x = mono[i];
        double bands[3] = {x, x, x};
        for (Biquad& q : m_low)
            bands[0] = q.run(bands[0]);
        for (Biquad& q : m_middle)
            bands[1] = q.run(bands[1]);
        for (Biquad& q : m_highBand)
            bands[2] = q.run(bands[2]);
        for (int b = 0; b < 3; ++b) {
            const double square = bands[b] * bands[b];
            const double magnitude = std::abs(bands[b]);
            m_highAccumulator.squares[size_t(b)] += square;
            m_highAccumulator.peaks[size_t(b)] =
                std::max(m_highAccumulator.peaks[size_t(b)], magnitude);
            m_overviewAccumulator.squares[size_t(b)] += square;
        }
        ++m_highAccumulator.frames;
        ++m_overviewAccumulator.frames;
        ++m_frame;
        if (m_frame >= m_nextHighBoundary)
            closeHighPoint();
        if (m_frame >= m_nextOverviewBoundary)
            closeOverviewPoint();
    }
}

void WaveformBuilder::closeHighPoint()
{
    Accumulator& a = m_highAccumulator;
    if (m_high.size() < m_highTotal && a.frames > 0) {
        WaveformBlockRms block;
        for (size_t b = 0; b < 3; ++b) {
            block.bands[b] = waveformdetail::levelByte(std::sqrt(a.squares[b] / double(a.frames)));
            block.bands[b + 3] = waveformdetail::levelByte(a.peaks[b]);
        }
        for (size_t k = 0; k < 6; ++k)
            m_highMaximum.bands[k] = std::max(m_highMaximum.bands[k], block.bands[k]);
        m_high.push_back(block);
    }
    a = Accumulator();
    m_nextHighBoundary = int64_t(std::floor(double(m_high.size() + 1) * m_highFramesPerPoint));
    if (m_nextHighBoundary <= m_frame)
        m_nextHighBoundary = m_frame + 1;
}

void WaveformBuilder::closeOverviewPoint()
{
    Accumulator& a = m_overviewAccumulator;
    if (m_overview.size() < OverviewPoints && a.frames > 0) {
        TriBandRms point;
        for (size_t b = 0; b < 3; ++b)
            point.bands[b] = waveformdetail::levelByte(std::sqrt(a.squares[b] / double(a.frames)));
        for (size_t k = 0; k < 3; ++k)
            m_overviewMaximum.bands[k] = std::max(m_overviewMaximum.bands[k], point.bands[k]);
        m_overview.push_back(point);
    }
    a = Accumulator();
    m_nextOverviewBoundary =
        int64_t(std::floor(double(m_overview.size() + 1) * m_overviewFramesPerPoint));
    if (m_nextOverviewBoundary <= m_frame)
        m_nextOverviewBoundary = m_frame + 1;
}

void WaveformBuilder::finish()
{
    if (m_highAccumulator.frames > 0)
        closeHighPoint();
    if (m_overviewAccumulator.frames > 0)
        closeOverviewPoint();
    m_high.resize(m_highTotal);
    m_overview.resize(OverviewPoints);
}

QByteArray WaveformBuilder::takeHighResolutionChunk()
{
    const size_t count = m_high.size() - m_highSent;
    const QByteArray chunk = WaveformData<WaveformBlockRms>::encodeChunk(
        m_high.data() + m_highSent, count, m_highTotal, m_highFramesPerPoint, m_highMaximum);
    m_highSent = m_high.size();
    return chunk;
}

QByteArray WaveformBuilder::takeOverviewChunk()
{
    const size_t count = m_overview.size() - m_overviewSent;
    const QByteArray chunk = WaveformData<TriBandRms>::encodeChunk(
        m_overview.data() + m_overviewSent, count, OverviewPoints, m_overviewFramesPerPoint,
        m_overviewMaximum);
    m_overviewSent = m_overview.size();
    return chunk;
}
