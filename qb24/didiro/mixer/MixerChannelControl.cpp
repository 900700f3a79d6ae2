#include "didiro/mixer/MixerChannelControl.h"

#include "didiro/mixer/ChannelCrossfader.h"
#include "didiro/mixer/ChannelCrossfaderControl.h"
#include "didiro/mixer/ChannelDJFx.h"
#include "didiro/mixer/ChannelDualFilter.h"
#include "didiro/mixer/ChannelEqualizer.h"
#include "didiro/mixer/ChannelMeter.h"
#include "didiro/mixer/ChannelSweepFx.h"
#include "didiro/mixer/ChannelWash.h"
#include "didiro/Configuration.h"
#include "didiro/mixer/CueChannel.h"
#include "didiro/mixer/DJFxControl.h"
#include "didiro/mixer/Dsp.h"
#include "didiro/mixer/DualFilterControl.h"
#include "didiro/mixer/EqualizerControl.h"
#include "didiro/mixer/MeterControl.h"
#include "didiro/mixer/MixerChannel.h"
#include "didiro/mixer/PreferenceStates.h"
#include "didiro/mixer/SideChainDsp.h"
#include "didiro/mixer/SideChainSenderDsp.h"
#include "didiro/mixer/SweepFxControl.h"
#include "didiro/mixer/TrimControl.h"
#include "didiro/mixer/VolumeControl.h"
#include "didiro/mixer/WashControl.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

bool twoState(Property* property)
{
    auto t =
        property ? property->translatorAs<TwoStateTranslator>() : zul::refptr<TwoStateTranslator>();
    return t && t->state();
}

} // namespace

MixerChannelControl::MixerChannelControl(StateNode* parent, StateMap* stateMap, MixerChannel* chain,
                                         int channelIndex)
    : RefcountedStateNode(parent, "Channel" + std::to_string(channelIndex + 1), stateMap),
      m_chain(chain), m_channelIndex(channelIndex)
{
    const int on = Observe | Force | Persistent;
    m_line = createProperty("Line", State::makeTwoState(false, false, "Off", "On", true), on);
    m_pfl = createProperty("PFL", State::makeTwoState(false, false, "Off", "On", true), on);
    const int typeFlags = Configuration::flag(stateMap, "LockDeckType")
                              ? (Observe | Force | Persistent | Listed | SecondAttribute)
                              : 0;
    m_dspTypeProperty = createProperty(
        "DSPType",
        State::makeStringList(m_dspType, 0, QStringList{"Track", "SuperLooper", "BPC"}, false),
        typeFlags);
    if (stateMap) {
        m_autoPflIndex =
            zul::refptr<Property>(stateMap->getProperty("/Didiro/Mixer/AutoPFLDeckIndex"));
        if (m_autoPflIndex)
            m_autoPflIndex->addObserver(this);
    }
    build();
    // The first report of "PFL" came before the handle was kept: the cue send starts silent.
    stateChanged(m_pfl.get());
}

MixerChannelControl::~MixerChannelControl()
{
    if (m_autoPflIndex)
        m_autoPflIndex->removeObserver(this);
    for (StateNode* child : {static_cast<StateNode*>(m_djFxControl.get()),
                             static_cast<StateNode*>(m_meterControl.get()),
                             static_cast<StateNode*>(m_crossfaderControl.get()),
                             static_cast<StateNode*>(m_volumeControl.get()),
                             static_cast<StateNode*>(m_washControl.get()),
                             static_cast<StateNode*>(m_dualFilterControl.get()),
                             static_cast<StateNode*>(m_sweepFxControl.get()),
                             static_cast<StateNode*>(m_equalizerControl.get()),
                             static_cast<StateNode*>(m_trimControl.get())}) {
        if (child)
            removeChild(child);
    }
    lockObservers();
    m_observers.clear();
    unlockObservers();
    m_deckDsps.clear();
    m_sideChain.reset();
    m_cueSend.reset();
    m_djFxControl.reset();
    m_meterControl.reset();
    m_crossfaderControl.reset();
    m_volumeControl.reset();
    m_washControl.reset();
    m_dualFilterControl.reset();
    m_sweepFxControl.reset();
    m_equalizerControl.reset();
    m_trimControl.reset();
    m_cueChain.reset();
    m_chain.reset();
    m_autoPflIndex.reset();
    m_dspTypeProperty.reset();
    m_pfl.reset();
    m_line.reset();
}

void MixerChannelControl::build()
{
    if (m_built)
        return;
    m_built = true;
    zul::refptr<StateMap> holder = stateMap();
    StateMap* map = holder.get();
    auto put = [this](zul::Dsp* stage, unsigned index) {
        if (m_chain && stage)
            m_chain->setDsp(stage, index);
    };

    if (Configuration::flag(map, "Trim")) {
        m_trimControl = zul::refptr<TrimControl>(new TrimControl(this, map));
        addChild(m_trimControl.get());
        put(m_trimControl->fader(), TrimIndex);
    }

    if (Configuration::flag(map, "Equalizer")) {
        // The equalizer's isolator starts with its 250 Hz and 2500 Hz crossovers.
        zul::refptr<ChannelEqualizer> equalizer(new ChannelEqualizer);
        m_equalizerControl =
            zul::refptr<EqualizerControl>(new EqualizerControl(this, map, equalizer.get()));
        addChild(m_equalizerControl.get());
        put(equalizer.get(), EqualizerIndex);
    }

    if (Configuration::sweepFx(map)) {
        m_sweepFxControl =
            zul::refptr<SweepFxControl>(new SweepFxControl(this, map, "SweepFx", m_channelIndex));
        addChild(m_sweepFxControl.get());
        put(m_sweepFxControl->stage(), SweepFxIndex);
        if (Configuration::flag(map, "SweepFx/DualFilter")) {
            m_dualFilterControl =
                zul::refptr<DualFilterControl>(new DualFilterControl(this, map, "DualFilter"));
            addChild(m_dualFilterControl.get());
            m_sweepFxControl->registerEffect(SweepFxControl::DualFilter, m_dualFilterControl.get());
            m_sweepFxControl->stage()->addEffect(SweepFxControl::DualFilter,
                                                 m_dualFilterControl->filterStage());
            if (Configuration::isLT09(map) && map) {
                // "/Didiro/Mixer/Channel%1/SweepFx/Type" of this channel.
                const std::string path = m_sweepFxControl->getPath() + "/Type";
                if (auto type = zul::refptr<Property>(map->getProperty(path))
                                    ->translatorAs<IntegerTranslator>())
                    type->setUnnormalized(SweepFxControl::DualFilter);
            }
        }
        if (Configuration::flag(map, "SweepFx/Wash")) {
            m_washControl =
                zul::refptr<WashControl>(new WashControl(this, map, "Wash", m_channelIndex));
            addChild(m_washControl.get());
            m_sweepFxControl->registerEffect(SweepFxControl::Wash, m_washControl.get());
            m_sweepFxControl->stage()->addEffect(SweepFxControl::Wash, m_washControl->washStage());
            m_sweepFxControl->stage()->setWash(m_washControl->washStage());
        }
    }

    if (Configuration::flag(map, "DJFx")) {
        m_djFxControl = zul::refptr<DJFxControl>(new DJFxControl(this, map, m_channelIndex));
        addChild(m_djFxControl.get());
        put(m_djFxControl->stage(), DJFxIndex);
    }

    if (Configuration::cueChannel(map)) {
        m_cueSend = zul::refptr<zul::SideChainSenderDsp>(new zul::SideChainSenderDsp);
        m_cueSend->setTargetSendGain(0.0f);
        put(m_cueSend.get(), CueSendIndex);
    }

    if (Configuration::meter(map)) {
        zul::refptr<ChannelMeter> stage(new ChannelMeter);
        m_meterControl = zul::refptr<MeterControl>(new MeterControl(this, map, stage.get()));
        addChild(m_meterControl.get());
        put(stage.get(), MeterIndex);
    }

    if (Configuration::channelVolumeControl(map)) {
        m_volumeControl = zul::refptr<VolumeControl>(new VolumeControl(this, map, 102));
        addChild(m_volumeControl.get());
        put(m_volumeControl->fader(), VolumeIndex);
        m_sideChain = zul::refptr<zul::SideChainDsp>(new zul::SideChainDsp);
        put(m_sideChain.get(), SideChainIndex);
    }

    if (Configuration::flag(map, "CrossFader")) {
        zul::refptr<ChannelCrossfader> crossfader(new ChannelCrossfader);
        m_crossfaderControl = zul::refptr<ChannelCrossfaderControl>(new ChannelCrossfaderControl(
            this, map, crossfader.get(), m_volumeControl.get(), m_channelIndex));
        addChild(m_crossfaderControl.get());
        put(crossfader.get(), CrossfaderIndex);
    }
}

void MixerChannelControl::setCueChain(CueChannel* cueChain)
{
    m_cueChain = zul::refptr<CueChannel>(cueChain);
    // Every channel adds into a receive buffer of its own: the channels run on different threads
    // in the same cycle.
    if (m_cueSend && m_cueChain)
        m_cueSend->setReceiver(dynamic_cast<zul::SideChainDsp*>(m_cueChain->dsp(0)),
                               m_channelIndex);
}

void MixerChannelControl::registerDeckDsp(int type, zul::Dsp* dsp)
{
    m_deckDsps[type] = zul::refptr<zul::Dsp>(dsp);
}

void MixerChannelControl::lockObservers()
{
    const std::thread::id me = std::this_thread::get_id();
    if (m_observerOwner.load() == me) {
        ++m_observerDepth;
        return;
    }
    std::thread::id none;
    while (!m_observerOwner.compare_exchange_weak(none, me))
        none = std::thread::id();
    m_observerDepth = 1;
}

void MixerChannelControl::unlockObservers()
{
    if (--m_observerDepth == 0)
        m_observerOwner.store(std::thread::id());
}

void MixerChannelControl::addObserver(Observer* observer)
{
    lockObservers();
    if (observer &&
        std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
    unlockObservers();
}

void MixerChannelControl::removeObserver(Observer* observer)
{
    lockObservers();
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer),
                      m_observers.end());
    unlockObservers();
}

void MixerChannelControl::setDspType(int type)
{
    auto entry = m_deckDsps.find(type);
    if (entry == m_deckDsps.end()) {
        if (auto list = m_dspTypeProperty ? m_dspTypeProperty->translatorAs<StringListTranslator>()
                                          : zul::refptr<StringListTranslator>()) {
            if (list->index() != 0)
                list->setIndex(0);
        }
        return;
    }
    if (type == m_dspType && m_chain && m_chain->dsp(DeckIndex))
        return;
    zul::refptr<StateMap> map = stateMap();
    const std::string deck = "/Didiro/Deck" + std::to_string(m_channelIndex + 1);
    if (map && m_dspType == Track) {
        if (auto t = zul::refptr<Property>(map->getProperty(deck + "/Track/Unload"))
                         ->translatorAs<TwoStateTranslator>())
            t->setState(true);
    } else if (map && m_dspType == SuperLooper) {
        if (auto t = zul::refptr<Property>(map->getProperty(deck + "/Sampler/GlobalStop"))
                         ->translatorAs<TwoStateTranslator>())
            t->setState(true);
    }
    if (type == SuperLooper && m_cueChain) {
        if (auto* sender = dynamic_cast<zul::SideChainSenderDsp*>(entry->second.get()))
            sender->setReceiver(dynamic_cast<zul::SideChainDsp*>(m_cueChain->dsp(0)),
                                m_channelIndex);
    }
    if (m_chain)
        m_chain->setDsp(entry->second.get(), DeckIndex);
    m_dspType = type;
    lockObservers();
    for (Observer* observer : m_observers)
        observer->dspTypeChanged(m_dspType);
    unlockObservers();
}

void MixerChannelControl::applyAutoGain(float level)
{
    if (!m_trimControl || !(level > 0.0f) || !std::isfinite(level))
        return;
    zul::refptr<StateMap> map = stateMap();
    if (!map ||
        !twoState(zul::refptr<Property>(map->getProperty("/Client/Preferences/AutoGain")).get()))
        return;
    const int position = TrimControl::positionForGain(0.3f / level);
    if (Property* knob = m_trimControl->knob()) {
        if (auto t = knob->translatorAs<IntegerTranslator>())
            t->setUnnormalized(std::clamp(position, 0, 127));
    }
}

void MixerChannelControl::setPfl(bool on)
{
    // The send's requested state tells whether it is already where it should go (the bypass
    // itself is applied by the audio side at its next block).
    if (!m_cueSend || m_cueSend->isBypassRequested() == !on)
        return;
    zul::SideChainDsp* receiver = m_cueSend->receiver();
    if (on) {
        m_cueSend->setTargetSendGain(1.0f);
        if (receiver) {
            receiver->setActiveSenders(receiver->activeSenders() + 1);
            receiver->setMixMode(zul::SideChainDsp::MixMode::FadeIn);
            receiver->setBypassRequested(false);
        }
        m_cueSend->setBypassRequested(false);
        return;
    }
    m_cueSend->setTargetSendGain(0.0f);
    if (receiver) {
        const int n = receiver->activeSenders();
        if (n > 0) {
            receiver->setActiveSenders(n - 1);
            receiver->setMixMode(zul::SideChainDsp::MixMode::FadeOut);
        }
        m_cueSend->setBypassRequested(true);
        if (receiver->activeSenders() == 0)
            receiver->setBypassRequested(true);
    } else {
        m_cueSend->setBypassRequested(true);
    }
}

void MixerChannelControl::stateChanged(Property* property)
{
    if (!property || PreferenceStates::isIgnoredControllerChange(property))
        return;
    if (property == m_dspTypeProperty.get()) {
        if (auto list = property->translatorAs<StringListTranslator>())
            setDspType(list->index());
    } else if (property == m_pfl.get()) {
        setPfl(twoState(property));
    } else if (property == m_autoPflIndex.get()) {
        auto index = property->translatorAs<IntegerTranslator>();
        const bool want = index && index->unnormalizedValue() == m_channelIndex;
        if (auto pfl = m_pfl ? m_pfl->translatorAs<TwoStateTranslator>()
                             : zul::refptr<TwoStateTranslator>()) {
            if (pfl->state() != want)
                pfl->setState(want);
        }
    }
}
