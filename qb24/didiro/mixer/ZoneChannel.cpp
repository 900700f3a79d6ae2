#include "didiro/mixer/ZoneChannel.h"

#include "didiro/mixer/AudioBuffer.h"
#include "didiro/mixer/AudioDelegate.h"

ZoneChannel::ZoneChannel()
{
    setDelegate(zul::refptr<zul::AudioDelegate>(
        new zul::AudioDelegate(zul::refptr<zul::AudioBuffer>(new zul::AudioBuffer()))));
}

ZoneChannel::~ZoneChannel() = default;
