// PlayerTrackState: one track of a zone or preview player: its direct-access source (owned, with
// the two streaming threads of the players' buffer size), the track's length, the read position
// in source frames and the step per output frame (source rate / output rate).
//
// Threads: the audio thread renders from it and reads its questions; tracks are set on the
// player's control threads (the idle thread, a controller's loading thread), one at a time under
// the state's mutex, while the audio thread may be reading: the source then gives silence or
// audio of either track for that block, and the render's position update yields to the position
// a track change or a seek wrote meanwhile (compare-and-swap), so neither is lost.
#pragma once

#include "didiro/stream/DirectAccessSource.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class zulAudioFormatReader;

class PlayerTrackState
{
public:
    static constexpr double kDefaultOutputRate = 44100.0;

    PlayerTrackState();
    ~PlayerTrackState();
    PlayerTrackState(const PlayerTrackState&) = delete;
    PlayerTrackState& operator=(const PlayerTrackState&) = delete;

    // Set-track (control threads): the source takes the decoder (none: no track; the old one is
    // destroyed here, never on the audio thread), ended := false, position := 0, length := the
    // source's length in frames, step := source rate / output rate.
    void setTrack(std::unique_ptr<zulAudioFormatReader> reader);
    // The rate of the stream the player renders into; the step follows it. Rates that are not
    // positive and finite are ignored.
    void setOutputRate(double rate);

    // ---- Audio thread -------------------------------------------------------------------------
    // Overwrites outputs[0] (and outputs[1] when channels >= 2) with `frames` frames from the
    // position, advancing it by the step per frame; without data the frames are zeros.
    void render(float** outputs, int channels, int frames);
    // The source holds a track.
    bool holdsData() const { return m_source->hasSource(); }
    // The frames under the position are decoded and ready.
    bool isReadable() const;

    // ---- Any thread ---------------------------------------------------------------------------
    uint64_t length() const { return m_length.load(std::memory_order_relaxed); }
    double position() const { return m_position.load(std::memory_order_relaxed); }
    // A direct write of the read position (a seek); the audio thread takes it at its next block.
    void setPosition(double frames) { m_position.store(frames, std::memory_order_relaxed); }
    bool ended() const { return m_ended.load(std::memory_order_relaxed); }
    void setEnded(bool ended) { m_ended.store(ended, std::memory_order_relaxed); }
    double step() const { return m_step.load(std::memory_order_relaxed); }
    double outputRate() const { return m_outputRate.load(std::memory_order_relaxed); }
    double sourceRate() const { return m_source->sampleRate(); }
    PlayerDirectAccessSource& source() { return *m_source; }

private:
    std::mutex m_trackMutex;
    std::unique_ptr<PlayerDirectAccessSource> m_source;
    std::atomic<uint64_t> m_length{0};
    std::atomic<double> m_position{0.0};
    std::atomic<bool> m_ended{false};
    std::atomic<double> m_outputRate{kDefaultOutputRate};
    std::atomic<double> m_step{1.0};
};
