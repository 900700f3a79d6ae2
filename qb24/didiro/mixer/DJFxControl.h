// DJFxControl: the node "DJFx" of a mixer channel's DJ effect: type, "Amount", tempo-synced "Rate",
// "Mix", "Active" and "Assigned", and the knob-target and parameter-name lists. Every change
// becomes an event of ChannelDJFxEvents on the effect's own event manager, which the channel's
// ChannelDJFx (index 9 of its chain) handles on the audio thread. It follows the tempo of the
// channel's deck ("/Didiro/Deck%1/CurrentMixerBPM"). Constructed on the idle thread; stateChanged
// runs on the thread that set the property.
#pragma once

#include "didiro/events/DJFxInterface.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class ChannelDJFx;
class EventManager;
struct Event;

class DJFxControl : public RefcountedStateNode
{
public:
    DJFxControl(StateNode* parent, StateMap* stateMap, int channelIndex);
    ~DJFxControl() override;

    ChannelDJFx* stage() const { return m_stage.get(); }
    int channelIndex() const { return m_channelIndex; }
    DJFxInterface::FxType currentType() const { return DJFxInterface::FxType(m_type.load()); }
    const std::shared_ptr<EventManager>& events() const { return m_events; }
    // Values refused because they were out of range or not finite.
    uint64_t refusedValues() const { return m_refused.load(); }

    static QStringList typeNames();
    static QStringList rateNames();
    static const float RateBeats[13];
    // The two parameter names (active, passive) of a type.
    static QStringList parameterNames(DJFxInterface::FxType type);

    void stateChanged(Property* property) override;

private:
    void post(Event* event);
    void changeType(int index);
    void postOnOff();
    void postRate();
    void postAmount();
    void postMix();
    void updateParameterIndexes();
    float tempo();

    std::shared_ptr<EventManager> m_events;
    zul::refptr<ChannelDJFx> m_stage;
    zul::refptr<Property> m_preselectIndex, m_selectPressed, m_selectTouched, m_knob2Target,
        m_typeProperty, m_activeParameter, m_passiveParameter, m_amount, m_rate, m_mix, m_active,
        m_assigned, m_tempoProperty;
    std::atomic<int32_t> m_type{0};
    float m_lastTempo = 120.0f;
    std::recursive_mutex m_reactionMutex;
    std::atomic<uint64_t> m_refused{0};
    int m_channelIndex;
};
