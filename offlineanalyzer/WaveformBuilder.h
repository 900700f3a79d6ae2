// WaveformBuilder: the two waveforms of a track, built from its mono samples during the
// analyzer's decoding pass. The signal is split into three bands at 200 Hz and 2 kHz
// (fourth-order Linkwitz-Riley sections); the high-resolution waveform has one point per 70
// frames at 44.1 kHz (the same duration at other rates) holding per band the RMS (bytes 0-2) and
// the peak (bytes 3-5); the overview has exactly 1,024 points over the track holding per band the
// RMS. A level of 1.0 is byte 255. The finished points are handed out as chunks while the pass
// runs. One object per analysis, used by one thread.
#pragma once

#include "Biquad.h"

#include "didiro/trackdata/WaveformData.h"

#include <QByteArray>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class WaveformBuilder
{
public:
    static constexpr uint32_t OverviewPoints = 1024;
    static constexpr double HighResolutionFramesAt44100 = 70.0;
    static constexpr double LowBandEdgeHz = 200.0;
    static constexpr double HighBandEdgeHz = 2000.0;

    // expectedFrames: the track's length as its reader announces it; it fixes both totals.
    WaveformBuilder(int sampleRate, int64_t expectedFrames);

    void process(const float* mono, size_t frames);
    // Closes the last point and fills both waveforms up to their totals with silent points
    // (points past the totals were never kept).
    void finish();

    // The points finished since the last call, as a chunk (count 0 when there are none).
    QByteArray takeHighResolutionChunk();
    QByteArray takeOverviewChunk();

    uint32_t highResolutionTotal() const { return m_highTotal; }
    double highResolutionFramesPerPoint() const { return m_highFramesPerPoint; }
    double overviewFramesPerPoint() const { return m_overviewFramesPerPoint; }
    const std::vector<WaveformBlockRms>& highResolution() const { return m_high; }
    const std::vector<TriBandRms>& overview() const { return m_overview; }

private:
    struct Accumulator
    {
        std::array<double, 3> squares{};
        std::array<double, 3> peaks{};
        int64_t frames = 0;
    };

    void closeHighPoint();
    void closeOverviewPoint();

    // Low: two low-pass sections at 200 Hz; middle: two high-pass at 200 Hz then two low-pass at
    // 2 kHz; high: two high-pass at 2 kHz.
    std::array<Biquad, 2> m_low;
    std::array<Biquad, 4> m_middle;
    std::array<Biquad, 2> m_highBand;

    double m_highFramesPerPoint;
    double m_overviewFramesPerPoint;
    uint32_t m_highTotal;
    int64_t m_frame = 0;
    int64_t m_nextHighBoundary;
    int64_t m_nextOverviewBoundary;
    Accumulator m_highAccumulator;
    Accumulator m_overviewAccumulator;
    std::vector<WaveformBlockRms> m_high;
    std::vector<TriBandRms> m_overview;
    WaveformBlockRms m_highMaximum;
    TriBandRms m_overviewMaximum;
    size_t m_highSent = 0;
    size_t m_overviewSent = 0;
};
