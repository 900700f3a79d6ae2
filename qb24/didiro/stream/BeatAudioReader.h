// BeatAudioReader: the beat reader of a loaded track. The deck asks it, once per output frame,
// for the audio at a beat position: it converts the beat to a frame of the track through the
// track's beat grid, reads the frame from the deck's sample provider directly or through the
// time-stretching fader, and applies its own 20 ms fade gain (the deck's mute guard fades it in
// and out). It also answers the position modifiers' questions in beats.
//
// Built on the load worker (setSampleRate there prepares the stretcher), then used on the audio
// thread only, where it allocates nothing, takes no lock and never throws: a beat position whose
// frame is not a finite track position (a corrupt grid) reads as silence and is counted for the
// error log, and a stretcher that cannot be created leaves the reader playing unstretched.
#pragma once

#include "didiro/events/BeatAudioReaderBase.h"
#include "didiro/trackdata/BeatGrid.h"

#include <memory>
#include <vector>

class BeatAudioReaderSampleProvider;
class ElastiqueFader;
class ElastiqueSampleProvider;

class BeatAudioReader final : public BeatAudioReaderBase
{
public:
    // Reads from provider (not owned) through the grid (the 120 BPM placeholder when none is
    // given) and, when a fader is given, through it; the fader's plain side is the provider's
    // ElastiqueSampleProvider face. A new reader is muted with gain 0.
    explicit BeatAudioReader(BeatAudioReaderSampleProvider* provider,
                             zul::refptr<BeatGrid> grid = {},
                             std::shared_ptr<ElastiqueFader> timeStretcher = {});
    ~BeatAudioReader() override;

    void readFrame(const double& beat, unsigned channels, float* out) override;
    void seek(const double& beat) override;
    // Stores the output rate and the fade increment; with a fader, prepares the stretcher for the
    // rate. A stretcher that cannot be created is logged and the reader reads directly.
    void setSampleRate(const double& rate) override;
    double outputSampleRate() const override { return m_outputRate; }
    double sourceSampleRate() const override { return m_sourceRate; }
    void setBeatGrid(zul::refptr<BeatGrid> grid) override;
    zul::refptr<BeatGrid> beatGrid() const override { return m_grid; }
    double lengthInBeats() const override;
    double lengthInSamples() const override;
    double samplePosition() const override { return m_samplePosition; }
    double beatPosition() const override;
    bool isPastEnd() const override;
    double minBeat() const override { return m_minBeat; }
    double maxBeat() const override { return m_maxBeat; }
    bool isAtOrBeforeStart(const double& beat) const override;
    bool isAtOrAfterEnd(const double& beat) const override;
    bool isInBeatRange(double beat) const override;
    void prepareAtBeat(const int& slot, double beat) override;
    bool isPreparedAtBeat(const int& slot, double beat) const override;
    bool isAvailableAtBeat(double beat) const override;
    std::shared_ptr<ElastiqueFader> timeStretcher() const override { return m_timeStretcher; }
    void setMuted(bool muted) override;
    bool isMuted() const override { return m_muted; }
    unsigned fadeFramesRemaining() const override;
    void updateBeatRange() override;
    std::pair<double, double> beatRange() const override { return {m_minBeat, m_maxBeat}; }

    float gain() const { return m_gain; }
    float fadeIncrement() const { return m_fadeIncrement; }
    // Whether frames are read through the fader (a fader was given and its stretcher exists).
    bool readsThroughTimeStretcher() const
    {
        return m_readOperation == ReadOperation::ThroughFader;
    }

private:
    enum class FadeStep { None, Out, In };
    enum class ReadOperation { Direct, ThroughFader };

    // The track frame of a beat; false (and the error counted) when it is not a usable position.
    bool frameOfBeat(double beat, double& frame) const;
    double beatOfFrame(double frame) const;
    void runFadeStep();

    FadeStep m_fadeStep = FadeStep::None;
    double m_sourceRate;
    double m_outputRate = 0.0;
    double m_samplePosition = 0.0;
    BeatAudioReaderSampleProvider* m_provider;
    ElastiqueSampleProvider* m_stretchProvider = nullptr;
    std::shared_ptr<ElastiqueFader> m_timeStretcher;
    zul::refptr<BeatGrid> m_grid;
    ReadOperation m_readOperation = ReadOperation::Direct;
    float m_gain = 0.0f;
    float m_fadeIncrement = 0.0f;
    bool m_muted = true;
    std::vector<float> m_scratchFrame;
    double m_minBeat = 0.0;
    double m_maxBeat = 0.0;
};
