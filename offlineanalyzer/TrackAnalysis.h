// TrackAnalysis: one analysis of one audio file in a single decoding pass with the player's own
// readers (so every position is the deck's, encoder delay included): beat grid and tempo, key,
// loudness level and both waveforms, handed to a sink as the track data's chunks while the pass
// runs. Runs on the calling thread; the sink is polled for a stop between blocks.
#pragma once

#include "AnalysisRequest.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class zulFileFactory;

// Receives what an analysis produces, in this order: progress and waveform chunks while the
// file is decoded, then the beat-data chunk (when a tempo was found), the track-data chunk and
// the last waveform chunks.
class TrackAnalysisSink
{
public:
    virtual ~TrackAnalysisSink();
    virtual void progress(float fraction) = 0;
    virtual void beatData(const QByteArray& chunk) = 0;
    virtual void trackData(const QByteArray& chunk) = 0;
    virtual void overviewWave(const QByteArray& chunk) = 0;
    virtual void highResolutionWave(const QByteArray& chunk) = 0;
    // Polled between blocks: true ends the analysis as stopped.
    virtual bool stopRequested() = 0;
};

class TrackAnalysis
{
public:
    enum Outcome { Finished, Stopped, Failed };

    // Frames decoded per block.
    static constexpr uint32_t BlockFrames = 8192;
    // Longest time between two progress reports (ms).
    static constexpr int ReportIntervalMs = 250;

    TrackAnalysis(const AnalysisRequest& request, zulFileFactory& files);

    Outcome run(TrackAnalysisSink& sink);

    // After a finished run: the grid's average tempo (0 when none was found), the key index
    // (-1 none), the level and the frames decoded. After a failed run: why.
    double bpm() const { return m_bpm; }
    int key() const { return m_key; }
    float level() const { return m_level; }
    double loudness() const { return m_loudness; }
    int64_t decodedFrames() const { return m_decodedFrames; }
    int sampleRate() const { return m_sampleRate; }
    const QString& error() const { return m_error; }

private:
    Outcome fail(const QString& reason);
    // The key the request asks to keep (a key tag of the file), or -1.
    int taggedKey() const;

    AnalysisRequest m_request;
    zulFileFactory& m_files;
    double m_bpm = 0.0;
    int m_key = -1;
    float m_level = 0.3f;
    double m_loudness = 0.0;
    int64_t m_decodedFrames = 0;
    int m_sampleRate = 0;
    QString m_error;
};
