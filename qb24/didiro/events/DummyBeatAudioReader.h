// DummyBeatAudioReader: the silent reader of a deck without a track. One shared instance serves
// every empty deck; it holds no state, so any thread may use it.
#pragma once

#include "didiro/events/BeatAudioReaderBase.h"

class DummyBeatAudioReader final : public BeatAudioReaderBase
{
public:
    // The process-wide instance.
    static std::shared_ptr<BeatAudioReaderBase> shared();

    void readFrame(const double& beat, unsigned channels, float* out) override;
    void seek(const double& beat) override;
    void setSampleRate(const double& rate) override;
    double outputSampleRate() const override;
    double sourceSampleRate() const override;
    void setBeatGrid(zul::refptr<BeatGrid> grid) override;
    zul::refptr<BeatGrid> beatGrid() const override;
    double lengthInBeats() const override;
    double lengthInSamples() const override;
    double samplePosition() const override;
    double beatPosition() const override;
    bool isPastEnd() const override;
    double minBeat() const override;
    double maxBeat() const override;
    bool isAtOrBeforeStart(const double& beat) const override;
    bool isAtOrAfterEnd(const double& beat) const override;
    bool isInBeatRange(double beat) const override;
    void prepareAtBeat(const int& slot, double beat) override;
    bool isPreparedAtBeat(const int& slot, double beat) const override;
    bool isAvailableAtBeat(double beat) const override;
    std::shared_ptr<ElastiqueFader> timeStretcher() const override;
    void setMuted(bool muted) override;
    bool isMuted() const override;
    unsigned fadeFramesRemaining() const override;
    void updateBeatRange() override;
    std::pair<double, double> beatRange() const override;
};
