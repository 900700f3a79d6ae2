// SeekModifier: fast seeking of the deck's seek buttons. While a seek is held it jumps one beat
// every 50 ms in the seek direction and, while the deck is paused, also plays at normal speed in
// the playback direction. A second member of the playback family; runs on the audio thread.
#pragma once

#include "didiro/events/PlaybackModifier.h"

namespace SeekEvents {
struct ForwardStart;
struct ForwardStop;
struct BackwardStart;
struct BackwardStop;
} // namespace SeekEvents

class SeekModifier : public PlaybackModifier
{
public:
    explicit SeekModifier(PositionModifierStack* stack);
    ~SeekModifier() override;

    void process(const double& position) override;
    void reset() override;
    void updateIncrement() override;

    bool isSeekingForward() const { return m_seekingForward; }
    bool isSeekingBackward() const { return m_seekingBackward; }
    int32_t jumpCountdown() const { return m_jumpCountdown; }

private:
    void onForwardStart(SeekEvents::ForwardStart& event);
    void onForwardStop(SeekEvents::ForwardStop& event);
    void onBackwardStart(SeekEvents::BackwardStart& event);
    void onBackwardStop(SeekEvents::BackwardStop& event);
    void onSeekDirectionChange(PlaybackEvents::DirectionChange& event);
    void updateStepping();
    void sendSeekStart();
    void sendSeekStop();

    bool m_seekingForward = false;
    bool m_seekingBackward = false;
    uint32_t m_seekDirection = 0;
    int32_t m_jumpCountdown = 0;
};
