// MixerChannelControl: the node "/Didiro/Mixer/Channel<n>" of one deck channel. Holds the
// channel's "Line", "PFL" and "DSPType" properties, switches the deck content that feeds the
// channel (the playing stage at index 0 of its MixerChannel), drives the channel's cue send and
// follows "/Didiro/Mixer/AutoPFLDeckIndex". Idle thread; observers are called under a spin lock
// that the holding thread may take again.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <atomic>
#include <map>
#include <thread>
#include <vector>

class CueChannel;
class MeterControl;
class MixerChannel;
class VolumeControl;
class Property;
namespace zul {
class Dsp;
class SideChainDsp;
class SideChainSenderDsp;
} // namespace zul

class MixerChannelControl : public RefcountedStateNode
{
public:
    // Deck content types (entries of "DSPType").
    enum DspType : int { Track = 0, SuperLooper = 1, BPC = 2 };

    class Observer
    {
    public:
        virtual ~Observer() = default;
        virtual void dspTypeChanged(int type) = 0;
    };

    MixerChannelControl(StateNode* parent, StateMap* stateMap, MixerChannel* chain,
                        int channelIndex);
    ~MixerChannelControl() override;

    // Creates the channel strip's stages for the features the configuration names.
    void build();
    // Switches the channel's content; a type without a registered stage resets "DSPType" to
    // "Track".
    void setDspType(int type);
    int dspType() const { return m_dspType; }
    // The deck side registers the playing stage of each content type.
    void registerDeckDsp(int type, zul::Dsp* dsp);
    void setCueChain(CueChannel* cueChain);
    zul::SideChainSenderDsp* cueSend() const { return m_cueSend.get(); }
    MixerChannel* chain() const { return m_chain.get(); }
    VolumeControl* volumeControl() const { return m_volumeControl.get(); }
    MeterControl* meterControl() const { return m_meterControl.get(); }
    int channelIndex() const { return m_channelIndex; }

    void addObserver(Observer* observer);
    void removeObserver(Observer* observer);

    void stateChanged(Property* property) override;

private:
    void lockObservers();
    void unlockObservers();
    void setPfl(bool on);

    zul::refptr<Property> m_line;
    zul::refptr<Property> m_pfl;
    zul::refptr<Property> m_dspTypeProperty;
    zul::refptr<Property> m_autoPflIndex;
    zul::refptr<MixerChannel> m_chain;
    zul::refptr<CueChannel> m_cueChain;
    zul::refptr<zul::SideChainSenderDsp> m_cueSend;
    zul::refptr<zul::SideChainDsp> m_sideChain;
    zul::refptr<VolumeControl> m_volumeControl;
    zul::refptr<MeterControl> m_meterControl;
    int m_dspType = 0;
    int m_channelIndex;
    std::map<int, zul::refptr<zul::Dsp>> m_deckDsps;
    std::vector<Observer*> m_observers;
    std::atomic<std::thread::id> m_observerOwner{std::thread::id()};
    int m_observerDepth = 0;
};
