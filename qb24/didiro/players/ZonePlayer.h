// ZonePlayer: the zone output's player: a SimplePlayer with a second track state (the idle
// track: the next track while it waits, the previous one while it fades out) that crossfades
// from one track to the next when its controller triggers it, and asks its controller for the
// next track shortly before the current one ends.
//
// Threads as SimplePlayer. The crossfade's own state (gains, block count, scratch) belongs to the
// audio thread: a TriggerCrossfade handled on any thread only requests the crossfade, and the
// audio thread swaps the tracks and starts it at its next block. The crossfade length is written
// by the controller (idle thread) as one word. The scratch buffers are sized off the audio thread
// (reserve, and setStreamInfo on the idle thread when the chain takes the stage).
#pragma once

#include "didiro/players/SimplePlayer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace ZonePlayerEvents {
struct LoadIdleTrack;
struct TriggerCrossfade;
} // namespace ZonePlayerEvents

class ZonePlayer : public SimplePlayer
{
public:
    // A track longer than this many seconds of output asks for the next track to crossfade into.
    static constexpr double kMinimumSecondsForCrossfade = 30.0;

    explicit ZonePlayer(std::shared_ptr<EventManager> eventManager);
    ~ZonePlayer() override;

    // ---- zul::Dsp ---------------------------------------------------------------------------
    void setStreamInfo(yqStreamInfo* info) override;
    void reserve(int maxFrames) override;

    // ---- Controller (idle thread) -------------------------------------------------------------
    // The configured crossfade length in output frames (ceil(output rate x seconds)).
    void setCrossfadeSamples(uint32_t frames) { m_crossfadeSamples.store(frames); }
    uint32_t crossfadeSamples() const { return m_crossfadeSamples.load(); }

    // ---- State (any thread) -------------------------------------------------------------------
    PlayerTrackState& idleTrack() const { return *m_idle.load(std::memory_order_acquire); }
    bool isNextTrackRequested() const { return m_nextTrackRequested.load(); }
    // Blocks rendered in the running crossfade (audio thread's count).
    uint32_t crossfadeBlockCount() const { return m_blockCount.load(std::memory_order_relaxed); }

protected:
    void beforeRender() override;
    void checkTrackEnd() override;

private:
    void onTriggerCrossfade(ZonePlayerEvents::TriggerCrossfade& event);
    void onLoadIdleTrack(ZonePlayerEvents::LoadIdleTrack& event);
    void startCrossfade();
    void renderCrossfade(float** outputs, int channels, int frames);
    void sizeScratch(int frames);

    std::unique_ptr<PlayerTrackState> m_ownIdle;
    std::atomic<PlayerTrackState*> m_idle{nullptr};
    Callback m_crossfadeCallback;
    std::atomic<uint32_t> m_crossfadeSamples{0};
    std::atomic<bool> m_crossfadeRequested{false};
    std::atomic<bool> m_nextTrackRequested{false};
    // Audio thread.
    uint32_t m_activeCrossfadeLength = 0;
    std::atomic<uint32_t> m_blockCount{0};
    float m_fadeInGain = 0.0f;
    float m_fadeOutGain = 1.0f;
    std::vector<float> m_scratch[2];
    int m_channelCount = 2;
    int m_blockSize = 0;
};
