#include "didiro/mixer/MainChannelControl.h"

#include "didiro/mixer/ChannelLimiter.h"
#include "didiro/mixer/ChannelMeter.h"
#include "didiro/mixer/ChannelRecorder.h"
#include "didiro/Configuration.h"
#include "didiro/Constants.h"
#include "didiro/mixer/LimiterControl.h"
#include "didiro/mixer/MainChannel.h"
#include "didiro/mixer/MeterControl.h"
#include "didiro/mixer/RecorderControl.h"
#include "didiro/mixer/VolumeControl.h"

MainChannelControl::MainChannelControl(StateNode* parent, StateMap* stateMap, MainChannel* chain,
                                       StateNode* host)
    : RefcountedStateNode(parent, "Main", stateMap), m_chain(chain), m_host(host)
{
    auto put = [this](zul::Dsp* stage, unsigned index) {
        if (m_chain)
            m_chain->setDsp(stage, index);
    };
    if (Configuration::channelVolumeControl(stateMap)) {
        m_volume = zul::refptr<VolumeControl>(new VolumeControl(this, stateMap, 127));
        addChild(m_volume.get());
        put(m_volume->fader(), VolumeIndex);
    }
    {
        const Constants constants(stateMap);
        if (Configuration::limiter(stateMap) && constants.limiterActive()) {
            zul::refptr<ChannelLimiter> stage(new ChannelLimiter);
            m_limiter =
                zul::refptr<LimiterControl>(new LimiterControl(this, stateMap, stage.get()));
            addChild(m_limiter.get());
            put(stage.get(), LimiterIndex);
        }
    }
    if (Configuration::recorder(stateMap)) {
        zul::refptr<ChannelRecorder> stage(new ChannelRecorder);
        m_recorder = zul::refptr<RecorderControl>(new RecorderControl(this, stateMap, stage.get()));
        addChild(m_recorder.get());
        put(stage.get(), RecorderIndex);
    }
    if (Configuration::meter(stateMap)) {
        zul::refptr<ChannelMeter> stage(new ChannelMeter);
        m_meter = zul::refptr<MeterControl>(new MeterControl(this, stateMap, stage.get()));
        addChild(m_meter.get());
        put(stage.get(), MeterIndex);
    }
}

MainChannelControl::~MainChannelControl()
{
    for (StateNode* child :
         {static_cast<StateNode*>(m_meter.get()), static_cast<StateNode*>(m_recorder.get()),
          static_cast<StateNode*>(m_limiter.get()), static_cast<StateNode*>(m_volume.get())}) {
        if (child)
            removeChild(child);
    }
    m_meter.reset();
    m_recorder.reset();
    m_limiter.reset();
    m_volume.reset();
    m_chain.reset();
}

bool MainChannelControl::limiterActive(StateMap* stateMap)
{
    return Constants(stateMap).limiterActive();
}
