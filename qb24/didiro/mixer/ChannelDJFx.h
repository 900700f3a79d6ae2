// ChannelDJFx: the DJ effect stage of a mixer channel (index 9 of its chain). It takes the DJ
// effect control's events at the start of each block, renders the effect unit that the type
// binds over an input-gated copy of the channel and mixes it back with the dry signal (added for
// the tail types Echo, Hall and Reverb, crossfaded for the others). process and the event
// handlers run on the channel's audio thread, idle on the idle thread; construction (which
// allocates the units' rings, about 94 MiB) and reserve on the idle thread.
#pragma once

#include "didiro/events/ChannelDJFxEvents.h"
#include "didiro/events/DJFxInterface.h"
#include "didiro/mixer/Dsp.h"
#include "didiro/mixer/SmoothedValue.h"
#include "didiro/mixer/djfx/AutoGate.h"
#include "didiro/mixer/djfx/BeatBreak.h"
#include "didiro/mixer/djfx/BitCrusher.h"
#include "didiro/mixer/djfx/EchoDelay.h"
#include "didiro/mixer/djfx/Flanger.h"
#include "didiro/mixer/djfx/LfoFilter.h"
#include "didiro/mixer/djfx/Phaser.h"
#include "didiro/mixer/djfx/PingPong.h"
#include "didiro/mixer/djfx/Reverb.h"
#include "didiro/mixer/djfx/ReverseRoll.h"
#include "didiro/mixer/djfx/Roll.h"
#include "didiro/mixer/djfx/ScratchEffect.h"

#include <memory>
#include <vector>

class EventManager;

class ChannelDJFx : public zul::Dsp
{
public:
    // The stage registers its handlers with events (which it shares with its control); a null
    // manager gives the stage one of its own.
    explicit ChannelDJFx(std::shared_ptr<EventManager> events = nullptr);
    ~ChannelDJFx() override;

    int process(int inputCount, float** input, int outputCount, float** output, int frameCount,
                int* blockContext, int startFrame) override;
    void idle() override;
    void setStreamInfo(yqStreamInfo* info) override;
    void reserve(int maxFrames) override;

    // False when the rings could not be allocated: the stage then stays at type None.
    bool unitsAvailable() const { return m_unitsAvailable; }
    DJFxInterface::FxType type() const { return m_type; }
    bool isOn() const { return m_on; }
    static bool isTailType(DJFxInterface::FxType type);
    const std::shared_ptr<EventManager>& events() const { return m_events; }

    SmoothedValue& inputGate() { return m_gate; }
    SmoothedValue& mix() { return m_mix; }
    djfx::EchoDelay& echo() { return m_echo; }
    djfx::Reverb& reverb() { return *m_reverb; }

    // Event handlers (audio thread, through the event manager).
    void onEffectChange(ChannelDJFxEvents::EffectChange& event);
    void onAmountChange(ChannelDJFxEvents::AmountChange& event);
    void onRateChange(ChannelDJFxEvents::RateChange& event);
    void onMixChange(ChannelDJFxEvents::MixChange& event);
    void onTurnOn(ChannelDJFxEvents::TurnOn& event);
    void onTurnOff(ChannelDJFxEvents::TurnOff& event);

    // One operation set per effect type.
    struct Binding
    {
        void (*render)(ChannelDJFx&, float**, int);
        void (*activate)(ChannelDJFx&);
        void (*turnOn)(ChannelDJFx&);
        void (*turnOff)(ChannelDJFx&);
        void (*setAmount)(ChannelDJFx&, float);
        void (*setRate)(ChannelDJFx&, float, float);
    };

private:
    static const Binding& bindingFor(DJFxInterface::FxType type);
    void selectType(DJFxInterface::FxType type);
    void prepareUnits(float sampleRate);
    void processChunk(float** input, float** output, int frames, int offset);

    std::shared_ptr<EventManager> m_events;
    DJFxInterface::FxType m_type = DJFxInterface::None;
    const Binding* m_binding;
    bool m_additive = false;

    djfx::EchoDelay m_echo;
    djfx::PingPong m_pingPong;
    djfx::AutoGate m_autoGate;
    djfx::Flanger m_flanger;
    djfx::LfoFilter m_lfoFilter;
    djfx::Phaser m_phaser;
    djfx::BitCrusher m_crusher;
    djfx::Roll m_roll;
    djfx::ReverseRoll m_reverseRoll;
    djfx::BeatBreak m_beatBreak;
    djfx::ScratchEffect m_scratch;
    std::unique_ptr<djfx::Reverb> m_reverb;
    bool m_unitsAvailable = false;

    SmoothedValue m_gate{1.0f};
    bool m_on = false;
    SmoothedValue m_mix;
    std::vector<float> m_work[2];
};
