#include "didiro/mixer/CueChannelControl.h"

#include "didiro/mixer/ChannelLimiter.h"
#include "didiro/mixer/ChannelMeter.h"
#include "didiro/mixer/ChannelMetronome.h"
#include "didiro/Configuration.h"
#include "didiro/Constants.h"
#include "didiro/mixer/CueChannel.h"
#include "didiro/mixer/CueMetronomeControl.h"
#include "didiro/mixer/CueMix.h"
#include "didiro/mixer/CueMixControl.h"
#include "didiro/mixer/LimiterControl.h"
#include "didiro/mixer/MeterControl.h"
#include "didiro/mixer/Mixer.h"
#include "didiro/mixer/SideChainDsp.h"
#include "didiro/mixer/VolumeControl.h"

CueChannelControl::CueChannelControl(StateNode* parent, StateMap* stateMap, CueChannel* chain)
    : RefcountedStateNode(parent, "Cue", stateMap), m_chain(chain)
{
    auto put = [this](zul::Dsp* stage, unsigned index) {
        if (m_chain)
            m_chain->setDsp(stage, index);
    };

    if (Configuration::flag(stateMap, "CueVolume")) {
        m_volumeControl = zul::refptr<VolumeControl>(new VolumeControl(this, stateMap, 127));
        addChild(m_volumeControl.get());
        put(m_volumeControl->fader(), VolumeIndex);
    }

    m_sideChain = zul::refptr<zul::SideChainDsp>(new zul::SideChainDsp);
    put(m_sideChain.get(), SideChainIndex);

    // The cue mix starts at its gains at once (no ramp before the first block). Each deck
    // channel sends into a receive buffer of its own, since the channels of one cycle run on
    // different threads.
    zul::refptr<CueMix> cueMix(new CueMix(int(Mixer::MaxChannels)));
    cueMix->applyMixLaw();
    cueMix->snapGains();
    m_cueMixControl = zul::refptr<CueMixControl>(new CueMixControl(this, stateMap, cueMix.get()));
    addChild(m_cueMixControl.get());
    put(cueMix.get(), CueMixIndex);

    if (Configuration::flag(stateMap, "Metronome")) {
        zul::refptr<ChannelMetronome> metronome(new ChannelMetronome);
        m_metronomeControl = zul::refptr<CueMetronomeControl>(
            new CueMetronomeControl(this, stateMap, metronome.get()));
        addChild(m_metronomeControl.get());
        put(metronome.get(), MetronomeIndex);
    }

    if (Configuration::limiter(stateMap) && Constants(stateMap).limiterActive()) {
        zul::refptr<ChannelLimiter> limiter(new ChannelLimiter);
        m_limiterControl =
            zul::refptr<LimiterControl>(new LimiterControl(this, stateMap, limiter.get()));
        addChild(m_limiterControl.get());
        put(limiter.get(), LimiterIndex);
    }

    if (Configuration::meter(stateMap)) {
        zul::refptr<ChannelMeter> meter(new ChannelMeter);
        m_meterControl = zul::refptr<MeterControl>(new MeterControl(this, stateMap, meter.get()));
        addChild(m_meterControl.get());
        put(meter.get(), MeterIndex);
    }
}

CueChannelControl::~CueChannelControl()
{
    for (StateNode* child : {static_cast<StateNode*>(m_meterControl.get()),
                             static_cast<StateNode*>(m_limiterControl.get()),
                             static_cast<StateNode*>(m_metronomeControl.get()),
                             static_cast<StateNode*>(m_cueMixControl.get()),
                             static_cast<StateNode*>(m_volumeControl.get())}) {
        if (child)
            removeChild(child);
    }
    m_sideChain.reset();
    m_cueMixControl.reset();
    m_meterControl.reset();
    m_limiterControl.reset();
    m_metronomeControl.reset();
    m_volumeControl.reset();
    m_chain.reset();
}

void CueChannelControl::attachSyncGroup(zul::SyncGroup* group)
{
    if (m_metronomeControl)
        m_metronomeControl->attachSyncGroup(group);
}
