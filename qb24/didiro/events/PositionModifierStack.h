// PositionModifierStack: the play position of one track deck in beats and the sixteen position
// modifiers that step it once per output frame, with the deck's EventManager, the mute and
// play-state guards, and the jumps through which modifiers move the position. Processing, the
// dispatch of queued events, the handlers and the jumps run on the audio thread; `idle` (the
// completion of events and the position reports) runs on the idle thread.
#pragma once

#include "didiro/events/BeatAudioReaderBase.h"
#include "didiro/trackdata/BeatGrid.h"
#include "didiro/events/BeatQuantizer.h"
#include "didiro/events/EventManager.h"
#include "didiro/events/MuteGuard.h"
#include "didiro/events/PositionModifierBase.h"
#include "didiro/events/PositionModifierSet.h"
#include "statemap/base/refptr.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class MuteGuard;
class OtherStackListener;
class PlayStateGuard;
class PlaybackModifier;
class PositionModifierBase;
class SeekModifier;
namespace StackEvents {
struct Start;
struct Stop;
} // namespace StackEvents

class PositionModifierStack : public zul::refcounted
{
public:
    // Places of the modifiers in the processing order.
    enum Place : int {
        MuteFadeOutPlace = 0,
        BeatGridPlace = 1,
        JumpPlace = 2,
        PlaybackPlace = 3,
        SlipModePlace = 4,
        QuickCuePlace = 5,
        SlicerPlace = 6,
        LoopRollPlace = 7,
        LoopPlace = 8,
        CuePlace = 9,
        SyncPlace = 10,
        ScratchPlace = 11,
        SeekPlace = 12,
        TimeStretchingPlace = 13,
        RampDownPlace = 14,
        InstantDoublePlace = 15,
    };

    // Builds the modifiers of the set (placeholders where it has none) in the deck's creation
    // order, then the guards; the stack starts stopped on the default grid.
    PositionModifierStack(int deckIndex, int numberOfDecks,
                          const PositionModifierSet& modifierSet = PositionModifierSet::standard());
    ~PositionModifierStack() override;

    // --- audio thread ---
    // One output frame: every modifier's `process` in processing order while running, nothing
    // while stopped.
    void process()
    {
        if (m_running) {
            // In place order. The set of stepped places is read again after every modifier, so
            // that one stepping in or out during the frame is seen when its place comes.
            for (uint32_t pending = m_steppedPlaces; pending != 0;) {
                const unsigned place = static_cast<unsigned>(__builtin_ctz(pending));
                m_byPlace[place]->process(m_position);
                pending = m_steppedPlaces & (~1u << place);
            }
        }
        m_publishedPosition.store(m_position, std::memory_order_relaxed);
    }
    // Start of an audio block (after the deck's events were dispatched): the playable range.
    void beginBlock();
    // One frame as the deck runs it: process, then the mute guard follows the position.
    void processFrame()
    {
        process();
        m_muteGuard->updatePosition(m_position);
    }
    // End of an audio block: evaluates the end-of-audio answers that the idle step reports.
    void endBlock();

    // Moves the position by offset beats for a cue, quick-cue, jump or instant-double jump of
    // `source`; tells the modifiers of the jump and clamps to the playable range.
    void jump(const double& offset, const PositionModifierBase& source);
    // The same for the continuous movers (loops, rolls, slicer, seek, grid, slip); the playback
    // and loop-roll modifiers are not told.
    void relativeJump(const double& offset, const PositionModifierBase& source);

    void setReader(std::shared_ptr<BeatAudioReaderBase> reader);
    // Null means the default grid.
    void setBeatGrid(zul::refptr<BeatGrid> grid);
    void updatePlayableRange();
    // The output sample rate, stored here and given to every modifier.
    void setSampleRate(double rate);

    double position() const { return m_position; }
    void setPosition(double position) { m_position = position; }
    double playableMinimum() const { return m_playableMinimum; }
    double playableMaximum() const { return m_playableMaximum; }
    double clampToPlayableRange(double position) const
    {
        if (position > m_playableMaximum)
            return m_playableMaximum;
        if (position < m_playableMinimum)
            return m_playableMinimum;
        return position;
    }
    const std::shared_ptr<BeatAudioReaderBase>& reader() const { return m_reader; }
    const zul::refptr<BeatGrid>& beatGrid() const { return m_beatGrid; }
    bool isRunning() const;
    void clearEndReached() { m_endReached.store(false); }

    // --- idle thread ---
    // The deck's idle step: completes the dispatched events, runs every modifier's idle step,
    // reports reaching the end (StackEvents::ReachedEndEvent, SlipModeEvents::SlipModeEnd) and
    // a changed position (StackEvents::BeatChanged).
    void idle();

    // --- any thread ---
    EventManager& eventManager() { return *m_eventManager; }
    // The position after the last processed frame or jump.
    double publishedPosition() const { return m_publishedPosition.load(std::memory_order_relaxed); }
    bool endReached() const { return m_endReached.load(); }
    BeatQuantizer& quantizer() { return m_quantizer; }
    const zul::refptr<BeatGrid>& defaultBeatGrid() const { return m_defaultBeatGrid; }
    double sampleRate() const { return m_sampleRate; }
    int deckIndex() const { return m_deckIndex; }
    int numberOfDecks() const { return m_numberOfDecks; }

    PositionModifierBase* modifier(int place) const;
    PlaybackModifier* playbackModifier() const { return m_playback; }
    SeekModifier* seekModifier() const { return m_seek; }
    MuteGuard& muteGuard() { return *m_muteGuard; }
    PlayStateGuard& playStateGuard() { return *m_playStateGuard; }
    // The modifiers that follow other decks, in processing order.
    std::vector<OtherStackListener*> otherStackListeners() const;
    // A modifier of this stack stepped in or out (PositionModifierBase::setStepped).
    void modifierSteppingChanged(const PositionModifierBase& modifier);

private:
    void onStart(StackEvents::Start& event);
    void onStop(StackEvents::Stop& event);
    // First step of both jumps; false when the offset is not finite (the jump is ignored).
    bool prepareJump(const double& offset, const PositionModifierBase& source, double& target);
    void storeJumpTarget(double target);
    void publishTrackLoaded();

    // Started (a track's Start event) and not stopped since: the modifiers are stepped.
    bool m_running = false;
    std::vector<std::unique_ptr<PositionModifierBase>> m_modifiers;
    // The modifiers by place, and the places (bit per place) stepped per frame: those with a
    // modifier (not the do-nothing placeholder) that is stepped now.
    std::array<PositionModifierBase*, PositionModifierSet::PlaceCount> m_byPlace{};
    uint32_t m_modifierPlaces = 0;
    uint32_t m_steppedPlaces = 0;
    double m_position = 0.0;
    double m_reportedPosition = 0.0;
    double m_sampleRate = 44100.0;
    std::shared_ptr<BeatAudioReaderBase> m_reader;
    zul::refptr<BeatGrid> m_beatGrid;
    zul::refptr<BeatGrid> m_defaultBeatGrid;
    PlaybackModifier* m_playback = nullptr;
    SeekModifier* m_seek = nullptr;
    std::unique_ptr<EventManager> m_eventManager;
    BeatQuantizer m_quantizer;
    std::atomic<bool> m_endReached{false};
    bool m_slipEndReached = false;
    double m_playableMinimum = 0.0;
    double m_playableMaximum = 0.0;
    int m_deckIndex;
    int m_numberOfDecks;
    std::unique_ptr<MuteGuard> m_muteGuard;
    std::unique_ptr<PlayStateGuard> m_playStateGuard;

    // Values the audio thread publishes for the idle step.
    std::atomic<double> m_publishedPosition{0.0};
    std::atomic<bool> m_endAnswersValid{false};
    std::atomic<bool> m_shadowAtEnd{false};
    std::atomic<bool> m_positionAtEnd{false};
    std::atomic<bool> m_trackLoaded{false};
};
