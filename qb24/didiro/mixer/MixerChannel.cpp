#include "didiro/mixer/MixerChannel.h"

#include "didiro/mixer/AudioBuffer.h"
#include "didiro/mixer/AudioDelegate.h"

MixerChannel::MixerChannel()
{
    setDelegate(zul::refptr<zul::AudioDelegate>(
        new zul::AudioDelegate(zul::refptr<zul::AudioBuffer>(new zul::AudioBuffer()))));
}

MixerChannel::~MixerChannel() = default;
