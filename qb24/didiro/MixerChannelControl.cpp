#include "didiro/MixerChannelControl.h"

#include "didiro/ChannelMeter.h"
#include "didiro/Configuration.h"
#include "didiro/CueChannel.h"
#include "didiro/Dsp.h"
#include "didiro/MeterControl.h"
#include "didiro/MixerChannel.h"
#include "didiro/SideChainDsp.h"
#include "didiro/SideChainSenderDsp.h"
#include "didiro/VolumeControl.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"

#include <QStringList>

#include <algorithm>
#include <string>

namespace {

constexpr unsigned kCueSendIndex = 3;
constexpr unsigned kMeterIndex = 4;
constexpr unsigned kVolumeIndex = 5;
constexpr unsigned kSideChainIndex = 7;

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
}

MixerChannelControl::~MixerChannelControl()
{
    if (m_volumeControl)
        removeChild(m_volumeControl.get());
    if (m_meterControl)
        removeChild(m_meterControl.get());
    if (m_autoPflIndex)
        m_autoPflIndex->removeObserver(this);
}

void MixerChannelControl::build()
{
    zul::refptr<StateMap> map = stateMap();
    if (Configuration::meter(map.get()) && !m_meterControl) {
        zul::refptr<ChannelMeter> stage(new ChannelMeter);
        m_meterControl = zul::refptr<MeterControl>(new MeterControl(this, map.get(), stage.get()));
        addChild(m_meterControl.get());
        if (m_chain)
            m_chain->setDsp(stage.get(), kMeterIndex);
    }
    if (Configuration::channelVolumeControl(map.get()) && !m_volumeControl) {
        m_volumeControl = zul::refptr<VolumeControl>(new VolumeControl(this, map.get(), 102));
        addChild(m_volumeControl.get());
        m_sideChain = zul::refptr<zul::SideChainDsp>(new zul::SideChainDsp);
        if (m_chain) {
            m_chain->setDsp(m_volumeControl->fader(), kVolumeIndex);
            m_chain->setDsp(m_sideChain.get(), kSideChainIndex);
        }
    }
    if (Configuration::flag(map.get(), "CueChannel") && !m_cueSend) {
        m_cueSend = zul::refptr<zul::SideChainSenderDsp>(new zul::SideChainSenderDsp);
        m_cueSend->setTargetSendGain(0.0f);
        if (m_chain)
            m_chain->setDsp(m_cueSend.get(), kCueSendIndex);
    }
}

void MixerChannelControl::setCueChain(CueChannel* cueChain)
{
    m_cueChain = zul::refptr<CueChannel>(cueChain);
    if (m_cueSend && m_cueChain)
        m_cueSend->setReceiver(dynamic_cast<zul::SideChainDsp*>(m_cueChain->dsp(0)));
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
    if (type == m_dspType && m_chain && m_chain->dsp(0))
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
            sender->setReceiver(dynamic_cast<zul::SideChainDsp*>(m_cueChain->dsp(0)));
    }
    if (m_chain)
        m_chain->setDsp(entry->second.get(), 0);
    m_dspType = type;
    lockObservers();
    for (Observer* observer : m_observers)
        observer->dspTypeChanged(m_dspType);
    unlockObservers();
}

void MixerChannelControl::setPfl(bool on)
{
    if (!m_cueSend || m_cueSend->isBypassed() == !on)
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
    if (!property)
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
