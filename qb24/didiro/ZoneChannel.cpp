#include "didiro/ZoneChannel.h"

#include "didiro/AudioBuffer.h"
#include "didiro/AudioDelegate.h"

ZoneChannel::ZoneChannel()
{
    setDelegate(zul::refptr<zul::AudioDelegate>(
        new zul::AudioDelegate(zul::refptr<zul::AudioBuffer>(new zul::AudioBuffer()))));
}

ZoneChannel::~ZoneChannel() = default;
