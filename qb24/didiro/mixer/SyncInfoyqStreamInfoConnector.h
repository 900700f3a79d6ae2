// zul::SyncInfoyqStreamInfoConnector: connects a sync clock (zul::SyncInfo, created with it: 4/4,
// 120 BPM, beat 0) to a stream description: it advances its own clock block by block, copies
// clocks, and hands tempo and beat to a stream description, telling a stage what changed. Used
// on the audio thread by the participants that keep their own clock (the cue metronome).
#pragma once

#include "statemap/base/refptr.h"

class yqStreamInfo;

namespace zul {

class Dsp;
class SyncInfo;

class SyncInfoyqStreamInfoConnector : public refcounted
{
public:
    // How a clock is handed to a stream description.
    enum ApplyMode { Follow = 1, TempoOnly = 2 };

    SyncInfoyqStreamInfoConnector();
    ~SyncInfoyqStreamInfoConnector() override;

    SyncInfo* syncInfo() const { return m_syncInfo.get(); }

    // Advances the clock by numSamples at its tempo and the stream's sample rate (0 beats for a
    // rate not above 0) and sets the stream's position to the new beat. Nothing without a stream
    // or with a negative tempo. A step that is not finite is logged and handed on, so the clock
    // throws std::runtime_error("beatphase broken: ...").
    void advance(int numSamples, yqStreamInfo* info);
    // The other clock takes this tempo and then this beat.
    void copyTo(SyncInfo& other) const;
    // This clock takes the other's beat and then its tempo.
    void copyFrom(const SyncInfo& other);
    // Hands tempo and beat to the stream: a changed tempo is set on the stream (flag 32, and 8
    // unless TempoOnly), a beat more than 0.01 beat away from the stream's position is reported
    // as a jump (flag 8, with the distance); the stage's syncChanged gets the flags and the
    // stream's position then becomes the clock's beat. Nothing happens when nothing changed.
    void applyTo(yqStreamInfo* info, ApplyMode mode, Dsp* stage) const;

private:
    refptr<SyncInfo> m_syncInfo;
};

} // namespace zul
