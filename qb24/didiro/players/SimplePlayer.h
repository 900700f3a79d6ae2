// SimplePlayer: a mixer stage that plays one audio file without tempo or cue functions: the
// library's preview player, and the base of the zone player. Its controller drives it only
// through player events on the event manager the two share; the player answers with TrackEnded.
// It switches between silence, one-block fades and plain playback by exchanging the callback its
// process runs.
//
// Threads: process on the audio thread dispatches the queued events without blocking, then runs
// the active callback. idle on the idle thread dispatches what the audio thread has not taken,
// completes the events (Load and UnLoad set the track there, never on the audio thread) and
// checks for the end of the track. A controller may also send Load and UnLoad synchronously from
// its own thread. The play state and the active callback are atomics, so a handler running on
// the idle thread meets the audio thread's render safely; track changes follow the rules of
// PlayerTrackState. Built and destroyed on the idle thread; destruction removes the handlers
// before anything they use goes.
#pragma once

#include "didiro/mixer/Dsp.h"
#include "didiro/players/PlayerTrackState.h"

#include <atomic>
#include <functional>
#include <memory>

class EventManager;
namespace PlayerEvents {
struct Deactivate;
struct Load;
struct PlayPause;
struct UnLoad;
} // namespace PlayerEvents

class SimplePlayer : public zul::Dsp
{
public:
    // (outputs, number of output channels, frames)
    using Callback = std::function<void(float**, int, int)>;
    // Which callback process runs.
    enum class Activity { Silent, FadeIn, Plain, FadeOut, Crossfade };

    explicit SimplePlayer(std::shared_ptr<EventManager> eventManager);
    ~SimplePlayer() override;

    // ---- zul::Dsp ---------------------------------------------------------------------------
    // Inputs are ignored; outputs are overwritten by the active callback (the silent one leaves
    // them untouched). Stages honour startFrame.
    int process(int inputCount, float** input, int outputCount, float** output, int frameCount,
                int* blockContext, int startFrame) override;
    void idle() override;
    // The output rate of every track state follows the stream's sample rate.
    void setStreamInfo(yqStreamInfo* info) override;

    // ---- State (any thread) -----------------------------------------------------------------
    const std::shared_ptr<EventManager>& eventManager() const { return m_eventManager; }
    bool isPlaying() const { return m_playing.load(); }
    Activity activity() const;
    // The track being played.
    PlayerTrackState& currentTrack() const { return *m_current.load(std::memory_order_acquire); }
    double outputSampleRate() const { return currentTrack().outputRate(); }
    uint64_t trackLength() const { return currentTrack().length(); }
    double position() const { return currentTrack().position(); }
    // A direct seek of the current track (source frames), as the preview controller's
    // "Position" does; the audio thread takes it at its next block.
    void setPosition(double frames) { currentTrack().setPosition(frames); }

protected:
    // For the zone player: a second track state exists beside the current one.
    void setActive(const Callback* callback) { m_processCallback.store(callback); }
    const Callback* active() const { return m_processCallback.load(); }
    // Runs before the active callback on the audio thread (the zone player starts a requested
    // crossfade there).
    virtual void beforeRender() {}
    // The end check of idle (only while playing).
    virtual void checkTrackEnd();
    // Swaps the current state with another the subclass owns; returns the former current.
    PlayerTrackState* exchangeCurrent(PlayerTrackState* next)
    {
        return m_current.exchange(next, std::memory_order_acq_rel);
    }

    std::shared_ptr<EventManager> m_eventManager;
    Callback m_renderCallback;

private:
    void onPlayPause(PlayerEvents::PlayPause& event);
    void onDeactivate(PlayerEvents::Deactivate& event);
    void onLoad(PlayerEvents::Load& event);
    void onUnLoad(PlayerEvents::UnLoad& event);
    void renderFadeIn(float** outputs, int channels, int frames);
    void renderFadeOut(float** outputs, int channels, int frames);

    std::unique_ptr<PlayerTrackState> m_ownCurrent;
    std::atomic<PlayerTrackState*> m_current{nullptr};
    Callback m_silentCallback;
    Callback m_fadeInCallback;
    Callback m_fadeOutCallback;
    std::atomic<const Callback*> m_processCallback{nullptr};
    std::atomic<bool> m_playing{false};
};

// Multiplies `frames` samples by a ramp that starts at `from` and moves by `step` per sample,
// clamped to [0, 1]. Shared by the players' fades and crossfade.
void applyPlayerRamp(float* samples, int frames, float from, float step);
