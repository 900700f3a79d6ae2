#include "didiro/CueChannel.h"

#include "didiro/AudioBuffer.h"
#include "didiro/AudioDelegate.h"

CueChannel::CueChannel()
{
    setDelegate(zul::refptr<zul::AudioDelegate>(
        new zul::AudioDelegate(zul::refptr<zul::AudioBuffer>(new zul::AudioBuffer()))));
}

CueChannel::~CueChannel() = default;
