#include "app/MixerControl.h"

#include "app/Mixer.h"

MixerControl::MixerControl(StateNode* parent, StateMap* stateMap, LocationControl*, ZonePlayerController*,
                           PreviewPlayerController*)
    : RefcountedStateNode(parent, "Mixer", stateMap)
{
}

MixerControl::~MixerControl() = default;

zul::refptr<Mixer> MixerControl::mixer()
{
    if (!m_mixer)
        m_mixer = zul::refptr<Mixer>(new Mixer);
    return m_mixer;
}
