#include "didiro/MainChannel.h"

#include "didiro/AudioBuffer.h"
#include "didiro/AudioDelegate.h"

MainChannel::MainChannel()
{
    setDelegate(zul::refptr<zul::AudioDelegate>(
        new zul::AudioDelegate(zul::refptr<zul::AudioBuffer>(new zul::AudioBuffer()))));
}

MainChannel::~MainChannel() = default;
