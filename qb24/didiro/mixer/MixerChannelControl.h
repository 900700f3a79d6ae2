// MixerChannelControl: the node "/Didiro/Mixer/Channel<n>" of one deck channel. Builds the
// channel strip for the features the configuration names (trim 1, equalizer 2, cue send 3,
// meter 4, volume 5, sweep effect 6, side-chain receiver 7, crossfader 8, DJ effect 9 of its
// MixerChannel, each with its control as a child), holds the channel's "Line", "PFL" and
// "DSPType" properties, switches the deck content that feeds the channel (the playing stage at
// index 0), drives the channel's cue send, follows "/Didiro/Mixer/AutoPFLDeckIndex" and sets the
// trim from a loaded track's level when automatic gain is on. Idle thread; stateChanged on the
// thread that sets the property; observers are called under a spin lock that the holding thread
// may take again.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <atomic>
#include <map>
#include <thread>
#include <vector>

class ChannelCrossfaderControl;
class CueChannel;
class DJFxControl;
class DualFilterControl;
class EqualizerControl;
class MeterControl;
class MixerChannel;
class SweepFxControl;
class TrimControl;
class VolumeControl;
class WashControl;
class Property;
namespace zul {
class Dsp;
class SideChainDsp;
class SideChainSenderDsp;
} // namespace zul

class MixerChannelControl : public RefcountedStateNode
{
public:
    // Indices of the channel strip's stages.
    enum StageIndex : unsigned {
        DeckIndex = 0,
        TrimIndex = 1,
        EqualizerIndex = 2,
        CueSendIndex = 3,
        MeterIndex = 4,
        VolumeIndex = 5,
        SweepFxIndex = 6,
        SideChainIndex = 7,
        CrossfaderIndex = 8,
        DJFxIndex = 9,
    };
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

    // Creates the channel strip's stages and controls for the features the configuration names
    // (once; a second call adds nothing).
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
    CueChannel* cueChain() const { return m_cueChain.get(); }
    zul::SideChainDsp* sideChain() const { return m_sideChain.get(); }
    TrimControl* trimControl() const { return m_trimControl.get(); }
    EqualizerControl* equalizerControl() const { return m_equalizerControl.get(); }
    SweepFxControl* sweepFxControl() const { return m_sweepFxControl.get(); }
    DualFilterControl* dualFilterControl() const { return m_dualFilterControl.get(); }
    WashControl* washControl() const { return m_washControl.get(); }
    VolumeControl* volumeControl() const { return m_volumeControl.get(); }
    ChannelCrossfaderControl* crossfaderControl() const { return m_crossfaderControl.get(); }
    MeterControl* meterControl() const { return m_meterControl.get(); }
    DJFxControl* djFxControl() const { return m_djFxControl.get(); }
    int channelIndex() const { return m_channelIndex; }

    // A track with the measured level (linear) was loaded into this channel's deck: with
    // "/Client/Preferences/AutoGain" on, the trim moves to the highest position whose gain does
    // not exceed 0.3 / level. Nothing without a trim or for a level that is not positive.
    virtual void applyAutoGain(float level);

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
    zul::refptr<TrimControl> m_trimControl;
    zul::refptr<EqualizerControl> m_equalizerControl;
    zul::refptr<SweepFxControl> m_sweepFxControl;
    zul::refptr<DualFilterControl> m_dualFilterControl;
    zul::refptr<WashControl> m_washControl;
    zul::refptr<VolumeControl> m_volumeControl;
    zul::refptr<ChannelCrossfaderControl> m_crossfaderControl;
    zul::refptr<MeterControl> m_meterControl;
    zul::refptr<DJFxControl> m_djFxControl;
    zul::refptr<zul::SideChainSenderDsp> m_cueSend;
    zul::refptr<zul::SideChainDsp> m_sideChain;
    bool m_built = false;
    int m_dspType = 0;
    int m_channelIndex;
    std::map<int, zul::refptr<zul::Dsp>> m_deckDsps;
    std::vector<Observer*> m_observers;
    std::atomic<std::thread::id> m_observerOwner{std::thread::id()};
    int m_observerDepth = 0;
};
