#include "didiro/mixer/MainChannel.h"

#include "didiro/mixer/AudioBuffer.h"
#include "didiro/mixer/AudioDelegate.h"

MainChannel::MainChannel()
{
    setDelegate(zul::refptr<zul::AudioDelegate>(
        new zul::AudioDelegate(zul::refptr<zul::AudioBuffer>(new zul::AudioBuffer()))));
}

MainChannel::~MainChannel() = default;
