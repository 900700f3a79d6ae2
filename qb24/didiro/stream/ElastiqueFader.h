// ElastiqueFader: the time-stretching link of a deck's reader chain. Per output frame it plays
// either the plain signal (read straight from the sample provider, so the pitch follows the
// speed) or the stretched signal of its stage's ElastiqueReader, and hides every switch between
// the two, every jump and every reversal behind a linear cross-fade: between the two signals, out
// of 100 frames rendered ahead (the history), or out of the old stretched signal continued from
// where it was. Held with shared ownership by the beat reader (and the deck's time-stretching
// modifier); runs on the audio thread, where the modifier's event handlers write the request
// fields between frames. Allocates nothing after construction.
#pragma once

#include "didiro/stream/ElastiqueStage.h"

#include <cstdint>
#include <memory>
#include <vector>

class ElastiqueSampleProvider;

class ElastiqueFader
{
public:
    enum class State {
        Direct,
        Stretched,
        DirectToStretched,
        StretchedToDirect,
        HistoryToDirect,
        HistoryToStretched,
        OldToDirect
    };

    static constexpr int DefaultHistoryFrames = 100;

    // provider: the plain source; reader: the stretched one (owned through the stage). Starts in
    // Direct with a reset pending.
    ElastiqueFader(ElastiqueSampleProvider* provider, std::unique_ptr<ElastiqueReader> reader,
                   int historyFrames = DefaultHistoryFrames);
    ~ElastiqueFader();
    ElastiqueFader(const ElastiqueFader&) = delete;
    ElastiqueFader& operator=(const ElastiqueFader&) = delete;

    // Prepares the chain for an output rate (the reader's stretcher; throws std::runtime_error
    // when it cannot be created) and sets the rate ratio.
    void prepare(double outputRate);

    // Runs the current state for one frame at a position of the track (source frames, mapped
    // for the direction so that it grows with playing time).
    void read(int channels, float* out, double position);
    // Notes the frame just delivered at the position (the beat reader calls it after read).
    void noteFrameRead(const float* frame, int channels, double position);
    // The stretched frame at a position; the plain one while the stretcher has failed.
    void readStretched(int channels, float* out, double position);
    // Render the next 100 frames of the stretched or plain signal into the history, to fade out
    // of after a jump or reversal; a cross-fade in progress ends with the next frame.
    void prefillFromStretched();
    void prefillFromPlain();
    // Back to Direct with a reset pending and an empty history.
    void reset();

    // Requests written by the time-stretching modifier between frames.
    double requestedSpeed = 1.0;
    bool bypass = false;
    bool switchToPlain = false;
    bool switchToStretched = false;
    bool continueOld = false;
    bool resetRequested = true;

    State state() const { return m_state; }
    bool isStretchedMode() const { return m_stretchedMode; }
    double fade() const { return m_fade; }
    double fadeStep() const { return m_fadeStep; }
    int historyCount() const { return m_historyCount; }
    double lastPosition() const { return m_lastPosition; }
    double lastStep() const { return m_lastStep; }
    double appliedSpeed() const { return m_appliedSpeed; }
    bool appliedBypass() const { return m_appliedBypass; }
    double rateRatio() const { return m_rateRatio; }
    double outputRate() const { return m_outputRate; }
    double resetPosition() const { return m_resetPosition; }
    int channels() const { return m_channels; }
    ElastiqueStage& stage() { return *m_stage; }
    ElastiqueReader& reader() { return *m_stage->reader; }

private:
    void run(State state, float* out, double x);
    void readPlain(float* out, double position);
    void blend(float* out, const float* from, const float* to) const;
    void updateStageSpeed();
    void pushHistory(const float* frame);
    float popHistory(int channel);
    void popHistoryDone();
    void prefill(bool stretched);

    State m_savedState = State::Stretched;
    State m_state = State::Direct;
    ElastiqueSampleProvider* m_provider;
    std::unique_ptr<ElastiqueStage> m_stage;
    std::vector<float> m_frameA;
    std::vector<float> m_frameB;
    std::vector<float> m_lastFrame;
    int m_channels;
    // The history: one ring per channel, filled and consumed together.
    std::vector<float> m_history;
    int m_historyCapacity;
    int m_historyRead = 0;
    int m_historyCount = 0;
    double m_fadeStep = 0.01;
    double m_fade = 0.0;
    double m_lastPosition = 0.0;
    double m_appliedSpeed = 1.0;
    bool m_appliedBypass = false;
    bool m_stretchedMode = false;
    double m_resetPosition = 0.0;
    double m_outputRate = 0.0;
    double m_rateRatio = 1.0;
    double m_oldPosition = 0.0;
    double m_lastStep = 1.0;
};
