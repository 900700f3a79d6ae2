#include "didiro/MixerChannel.h"

#include "didiro/AudioBuffer.h"
#include "didiro/AudioDelegate.h"

MixerChannel::MixerChannel()
{
    setDelegate(zul::refptr<zul::AudioDelegate>(
        new zul::AudioDelegate(zul::refptr<zul::AudioBuffer>(new zul::AudioBuffer()))));
}

MixerChannel::~MixerChannel() = default;
