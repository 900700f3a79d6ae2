#include "didiro/PreviewChannel.h"

#include "didiro/AudioBuffer.h"
#include "didiro/AudioDelegate.h"

PreviewChannel::PreviewChannel()
{
    setDelegate(zul::refptr<zul::AudioDelegate>(
        new zul::AudioDelegate(zul::refptr<zul::AudioBuffer>(new zul::AudioBuffer()))));
}

PreviewChannel::~PreviewChannel() = default;
