// Test helpers of the deck events: a scripted beat reader with known samples, grids and a few
// recording receivers. Used by the tests and the benchmarks; single-threaded unless stated.
#pragma once

#include "didiro/events/BeatAudioReaderBase.h"
#include "didiro/trackdata/BeatGrid.h"
#include "didiro/events/EventManager.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace deckevents_test {

// A constant-tempo grid with beat 0 at frame 0 that covers the track.
inline zul::refptr<BeatGrid> makeGrid(double bpm, double sampleRate, double lengthFrames)
{
    const double framesPerBeat = 60.0 / bpm * sampleRate;
    const auto beats = static_cast<uint32_t>(std::ceil(lengthFrames / framesPerBeat)) + 4;
    BeatAnchorCollection anchors({BeatAnchor{-4.0 * framesPerBeat, -4, beats, 0},
                                  BeatAnchor{-4.0 * framesPerBeat + beats * framesPerBeat,
                                             static_cast<int64_t>(beats) - 4, 0, 0}});
    return zul::make_ref<BeatGrid>(std::move(anchors), sampleRate, lengthFrames, true);
}

// A reader over a track whose sample at frame n is n (left) and -n (right). The frames in
// [availableFrom, availableTo) count as buffered.
class ScriptedBeatReader : public BeatAudioReaderBase
{
public:
    explicit ScriptedBeatReader(double lengthFrames, double sourceRate = 44100.0)
        : m_length(lengthFrames), m_sourceRate(sourceRate), m_availableTo(lengthFrames)
    {
        updateBeatRange();
    }

    double frameOf(double beat) const
    {
        return m_grid ? m_grid->getSamplePositionForBeatPosition(beat) : 0.0;
    }

    void readFrame(const double& beat, unsigned channels, float* out) override
    {
        const double frame = frameOf(beat);
        m_samplePosition = frame;
        ++readCount;
        const double value = frame >= 0.0 && frame < m_length ? frame : 0.0;
        if (channels > 0)
            out[0] = static_cast<float>(value);
        if (channels > 1)
            out[1] = static_cast<float>(-value);
    }
    void seek(const double& beat) override
    {
        m_samplePosition = frameOf(beat);
        ++seekCount;
        lastSeekBeat = beat;
    }
    void setSampleRate(const double& rate) override { m_outputRate = rate; }
    double outputSampleRate() const override { return m_outputRate; }
    double sourceSampleRate() const override { return m_sourceRate; }
    void setBeatGrid(zul::refptr<BeatGrid> grid) override
    {
        m_grid = std::move(grid);
        updateBeatRange();
    }
    zul::refptr<BeatGrid> beatGrid() const override { return m_grid; }
    double lengthInBeats() const override
    {
        return m_grid ? m_grid->getBeatPositionForSamplePosition(m_length) : 0.0;
    }
    double lengthInSamples() const override { return m_length; }
    double samplePosition() const override { return m_samplePosition; }
    double beatPosition() const override
    {
        return m_grid ? m_grid->getBeatPositionForSamplePosition(m_samplePosition) : 0.0;
    }
    bool isPastEnd() const override { return m_samplePosition > m_length + 1; }
    double minBeat() const override { return m_minBeat; }
    double maxBeat() const override { return m_maxBeat; }
    bool isAtOrBeforeStart(const double& beat) const override { return frameOf(beat) <= 0.0; }
    bool isAtOrAfterEnd(const double& beat) const override
    {
        return std::ceil(frameOf(beat)) >= m_length;
    }
    bool isInBeatRange(double beat) const override
    {
        return m_minBeat <= beat && beat <= m_maxBeat;
    }
    void prepareAtBeat(const int&, double) override {}
    bool isPreparedAtBeat(const int&, double) const override { return true; }
    bool isAvailableAtBeat(double beat) const override
    {
        double frame = std::trunc(frameOf(beat));
        if (frame < 0.0)
            frame = 0.0;
        return frame >= m_availableFrom && frame < m_availableTo;
    }
    std::shared_ptr<ElastiqueFader> timeStretcher() const override { return {}; }
    void setMuted(bool muted) override
    {
        if (muted != m_muted)
            ++muteChanges;
        m_muted = muted;
    }
    bool isMuted() const override { return m_muted; }
    unsigned fadeFramesRemaining() const override { return 0; }
    void updateBeatRange() override
    {
        if (!m_grid) {
            m_minBeat = m_maxBeat = 0.0;
            return;
        }
        m_minBeat = m_grid->getBeatPositionForSamplePosition(-300.0 * m_sourceRate);
        m_maxBeat = m_grid->getBeatPositionForSamplePosition(m_length);
    }
    std::pair<double, double> beatRange() const override { return {m_minBeat, m_maxBeat}; }

    // Buffered frames.
    void setAvailable(double from, double to)
    {
        m_availableFrom = from;
        m_availableTo = to;
    }

    int readCount = 0;
    int seekCount = 0;
    int muteChanges = 0;
    double lastSeekBeat = 0.0;

private:
    zul::refptr<BeatGrid> m_grid;
    double m_length;
    double m_sourceRate;
    double m_outputRate = 44100.0;
    double m_samplePosition = 0.0;
    double m_minBeat = 0.0;
    double m_maxBeat = 0.0;
    double m_availableFrom = 0.0;
    double m_availableTo;
    bool m_muted = true;
};

// Records the class names of the events it sees, in order.
struct EventLog
{
    std::vector<std::string> entries;

    void add(const std::string& entry) { entries.push_back(entry); }
    std::string joined() const
    {
        std::string text;
        for (const auto& e : entries) {
            if (!text.empty())
                text += ' ';
            text += e;
        }
        return text;
    }
};

} // namespace deckevents_test
