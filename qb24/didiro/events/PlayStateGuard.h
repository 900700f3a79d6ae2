// PlayStateGuard: turns the play and stop requests into one PlaybackEvents::PlayStateChanged per
// change, after every modifier has seen the request. A guard of the position-modifier stack;
// runs on the audio thread.
#pragma once

class PositionModifierStack;
namespace PlaybackEvents {
struct Play;
struct Stop;
struct StopImmediately;
} // namespace PlaybackEvents

class PlayStateGuard
{
public:
    explicit PlayStateGuard(PositionModifierStack* stack);
    PlayStateGuard(const PlayStateGuard&) = delete;
    PlayStateGuard& operator=(const PlayStateGuard&) = delete;
    virtual ~PlayStateGuard();

    bool isPlaying() const { return m_playing; }
    // Not playing, without a notice (the stack's start).
    void reset() { m_playing = false; }

private:
    void onPlay(PlaybackEvents::Play& event);
    void onStop(PlaybackEvents::Stop& event);
    void onStopImmediately(PlaybackEvents::StopImmediately& event);
    void changeTo(bool playing);

    PositionModifierStack* m_stack;
    bool m_playing = false;
};
