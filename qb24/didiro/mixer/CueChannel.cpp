#include "didiro/mixer/CueChannel.h"

#include "didiro/mixer/AudioBuffer.h"
#include "didiro/mixer/AudioDelegate.h"

CueChannel::CueChannel()
{
    setDelegate(zul::refptr<zul::AudioDelegate>(
        new zul::AudioDelegate(zul::refptr<zul::AudioBuffer>(new zul::AudioBuffer()))));
}

CueChannel::~CueChannel() = default;
