// ElastiqueFaderControl: what a deck's time-stretching modifier decides for its fader. It keeps
// the transport, scratch, direction, key-lock and loop facts the modifier learns from the deck's
// events and turns each change into the fader's requests (plain or stretched, bypass, resets,
// continuing the old signal) and into the direction of the sample provider. The modifier owns one
// and calls the handler matching each event it receives. Audio thread (between frames), like the
// fader it drives.
#pragma once

#include "didiro/events/LoopRegion.h"
#include "didiro/trackdata/BeatGrid.h"

#include <cstdint>
#include <memory>

class BeatAudioReaderBase;
class ElastiqueFader;
class ElastiqueSampleProvider;

class ElastiqueFaderControl
{
public:
    // Loops this short (seconds of playing time) are played plain.
    static constexpr double ShortLoopSeconds = 0.03125;

    ElastiqueFaderControl() = default;

    // The chain of the loaded track (none: the handlers only keep their facts).
    void setChain(std::shared_ptr<ElastiqueFader> fader, ElastiqueSampleProvider* provider,
                  zul::refptr<BeatGrid> grid);
    void setBeatGrid(zul::refptr<BeatGrid> grid) { m_grid = std::move(grid); }

    // The modifier's position (beats) and speed, updated per frame.
    void setPosition(double beat) { m_lastPosition = beat; }
    void setSpeed(double speed) { m_speed = speed; }
    // Bypass of the modifier and the fader together.
    void setBypass(bool bypass);

    // Handlers, one per event the modifier receives. currentBeat: the modifier's position now.
    void onPlaybackDirectionChange(uint32_t direction, double currentBeat);
    void onScratchDirectionChange(uint32_t direction, double currentBeat);
    void onScratchStart(double currentBeat);
    // playingHeld: the third transport flag of the modifier (a stop that keeps the transport).
    void onScratchStop(double currentBeat, bool playingHeld);
    void onLoopChanged(const zulDj::LoopRegion& loop, double currentBeat);
    void onKeyLockActive(bool keyLock);
    void onPlayStateChanged(bool playing);
    void onCueStateChanged(bool cueing);
    void onStartMovePaused();
    // The prebuffer request, on the sender's thread: the reader keeps the beat decoded under the
    // purpose's prefetch slot.
    static void createPreBufferAt(const std::shared_ptr<BeatAudioReaderBase>& reader, double beat,
                                  int purpose);
    // A jump of a kind other than 1 to a target more than 3 x speed frames away resets the fader.
    void onJump(int kind, double targetBeat);

    bool keyLock() const { return m_keyLock; }
    bool scratching() const { return m_scratching; }
    bool bypass() const { return m_bypass; }
    bool movePaused() const { return m_movePaused; }
    bool playing() const { return m_playing; }
    bool cueing() const { return m_cueing; }
    bool effectiveReverse() const { return m_effectiveReverse; }
    bool shortLoop() const { return m_shortLoop; }

private:
    void directionUpdate(bool first, bool second, double currentBeat);
    void requestStretched();
    void requestPlain();
    double frameOf(double beat) const;
    bool isShortLoopAt(double beat) const;

    std::shared_ptr<ElastiqueFader> m_fader;
    ElastiqueSampleProvider* m_provider = nullptr;
    zul::refptr<BeatGrid> m_grid;
    bool m_keyLock = false;
    bool m_scratching = false;
    bool m_bypass = false;
    bool m_movePaused = false;
    bool m_playing = false;
    bool m_cueing = false;
    uint32_t m_playbackDirection = 0;
    uint32_t m_scratchDirection = 0;
    bool m_effectiveReverse = false;
    double m_lastPosition = 0.0;
    double m_speed = 1.0;
    zulDj::LoopRegion m_loop;
    bool m_shortLoop = false;
};
