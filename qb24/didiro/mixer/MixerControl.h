// MixerControl: the node "/Didiro/Mixer". Builds the Mixer (chains, stream descriptions, worker
// threads), the main channel control and one MixerChannelControl per deck channel, the mixer-wide
// properties, and turns changes of them (and of a few observed preferences) into settings of the
// mixer: the process routine ("InternalMixerMode"), the preview output pair ("/GUI/Decks/Deck/
// Layer"), the cue exclusivity mirror and the channel limiters. Idle thread; stateChanged on the
// thread that sets the property.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <vector>

class CueChannelControl;
class MainChannelControl;
class Mixer;
class MixerChannelControl;
class PreviewChannel;
class Property;
class ZoneChannelControl;
namespace zul {
class Dsp;
}

class MixerControl : public RefcountedStateNode
{
public:
    // host is passed on to the main channel control; zonePlayerStage and previewStage are the
    // players' stages (null when the library side has none), used when their features exist.
    MixerControl(StateNode* parent, StateMap* stateMap, StateNode* host,
                 zul::Dsp* zonePlayerStage = nullptr, zul::Dsp* previewStage = nullptr);
    ~MixerControl() override;

    // The mixer, created (and its workers started) on the first call.
    zul::refptr<Mixer> getMixer();
    zul::refptr<Mixer> mixer() { return getMixer(); }
    bool hasMixer() const { return static_cast<bool>(m_mixer); }

    unsigned channelCount() const { return m_channelCount; }
    const std::vector<zul::refptr<MixerChannelControl>>& channelControls() const
    {
        return m_channelControls;
    }
    MixerChannelControl* channelControl(unsigned index) const;
    MainChannelControl* mainControl() const { return m_mainControl.get(); }
    CueChannelControl* cueControl() const { return m_cueControl.get(); }
    ZoneChannelControl* zoneControl() const { return m_zoneControl.get(); }

    // The meter step of the didiro's idle tick: every channel meter, the cue meter and the main
    // meter that exist and are not switched off by "/Didiro/Master/MeterMode" copy their stage's
    // levels into their properties, then check for clipping. Idle thread.
    void refreshMeters();

    void stateChanged(Property* property) override;

private:
    void selectRoutine();

    std::vector<zul::refptr<MixerChannelControl>> m_channelControls;
    zul::refptr<MainChannelControl> m_mainControl;
    zul::refptr<CueChannelControl> m_cueControl;
    zul::refptr<ZoneChannelControl> m_zoneControl;
    zul::refptr<PreviewChannel> m_previewChain;
    zul::refptr<Mixer> m_mixer;
    zul::refptr<Property> m_dualFilterPoles;
    zul::refptr<Property> m_channelLimiterEnabled;
    zul::refptr<Property> m_internalMixerMode;
    zul::refptr<Property> m_cueSolo;
    zul::refptr<Property> m_cueExclusive;
    zul::refptr<Property> m_deckLayer;
    zul::refptr<Property> m_previewTrackPath;
    unsigned m_channelCount = 0;
};
