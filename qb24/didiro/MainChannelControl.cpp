#include "didiro/MainChannelControl.h"

#include "didiro/ChannelLimiter.h"
#include "didiro/ChannelMeter.h"
#include "didiro/Configuration.h"
#include "didiro/LimiterControl.h"
#include "didiro/MainChannel.h"
#include "didiro/MeterControl.h"
#include "didiro/VolumeControl.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/tree/StateMap.h"

namespace {

constexpr unsigned kVolumeIndex = 4;
constexpr unsigned kLimiterIndex = 5;
constexpr unsigned kMeterIndex = 7;

} // namespace

MainChannelControl::MainChannelControl(StateNode* parent, StateMap* stateMap, MainChannel* chain,
                                       StateNode* host)
    : RefcountedStateNode(parent, "Main", stateMap), m_chain(chain), m_host(host)
{
    if (Configuration::channelVolumeControl(stateMap)) {
        m_volume = zul::refptr<VolumeControl>(new VolumeControl(this, stateMap, 127));
        addChild(m_volume.get());
        if (m_chain)
            m_chain->setDsp(m_volume->fader(), kVolumeIndex);
    }
    if (Configuration::limiter(stateMap) && limiterActive(stateMap)) {
        zul::refptr<ChannelLimiter> stage(new ChannelLimiter);
        m_limiter = zul::refptr<LimiterControl>(new LimiterControl(this, stateMap, stage.get()));
        addChild(m_limiter.get());
        if (m_chain)
            m_chain->setDsp(stage.get(), kLimiterIndex);
    }
    if (Configuration::meter(stateMap)) {
        zul::refptr<ChannelMeter> stage(new ChannelMeter);
        m_meter = zul::refptr<MeterControl>(new MeterControl(this, stateMap, stage.get()));
        addChild(m_meter.get());
        if (m_chain)
            m_chain->setDsp(stage.get(), kMeterIndex);
    }
}

MainChannelControl::~MainChannelControl()
{
    for (StateNode* child :
         {static_cast<StateNode*>(m_meter.get()), static_cast<StateNode*>(m_limiter.get()),
          static_cast<StateNode*>(m_volume.get())}) {
        if (child)
            removeChild(child);
    }
}

bool MainChannelControl::limiterActive(StateMap* stateMap)
{
    if (!stateMap)
        return true;
    zul::refptr<Property> constant = stateMap->findProperty("/Constants/LimiterActive");
    auto text =
        constant ? constant->translatorAs<StringTranslator>() : zul::refptr<StringTranslator>();
    if (!text)
        return true;
    return text->string().toLower() == QLatin1String("true");
}
