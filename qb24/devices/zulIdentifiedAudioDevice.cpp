#include "devices/zulIdentifiedAudioDevice.h"

#include "devices/zulCombinedDevice.h"

zulIdentifiedAudioDevice::zulIdentifiedAudioDevice(zulCombinedDevice* combinedDevice,
                                                   const std::string& systemName)
    : m_combinedDevice(combinedDevice), m_systemName(systemName)
{}

zulIdentifiedAudioDevice::~zulIdentifiedAudioDevice() = default;

int zulIdentifiedAudioDevice::combinedChannelCount() const
{
    if (!m_combinedDevice)
        return 0;
    const auto outputs = m_combinedDevice->outputDevices();
    if (outputs.empty() || outputs.front()->type() != zulDevice::AudioInput)
        return 0;
    auto* audio = dynamic_cast<zulAudioDevice*>(outputs.front().get());
    return audio ? audio->channelCount() : 0;
}

std::vector<unsigned int> zulIdentifiedAudioDevice::supportedSampleRates(int) const
{
    return m_combinedDevice ? m_combinedDevice->supportedSampleRates()
                            : std::vector<unsigned int>();
}

std::vector<unsigned int> zulIdentifiedAudioDevice::supportedBufferSizes(int) const
{
    return m_combinedDevice ? m_combinedDevice->supportedBufferSizes()
                            : std::vector<unsigned int>();
}

bool zulIdentifiedAudioDevice::setSampleRate(unsigned int rate)
{
    return m_combinedDevice ? m_combinedDevice->setSampleRate(rate) : false;
}

bool zulIdentifiedAudioDevice::setBufferSize(unsigned int frames)
{
    return m_combinedDevice ? m_combinedDevice->setBufferSize(frames) : false;
}

unsigned int zulIdentifiedAudioDevice::sampleRate() const
{
    return m_combinedDevice ? m_combinedDevice->sampleRate() : 0;
}

unsigned int zulIdentifiedAudioDevice::bufferSize() const
{
    return m_combinedDevice ? m_combinedDevice->bufferSize() : 0;
}

std::vector<std::string> zulIdentifiedAudioDevice::channelNames() const
{
    std::vector<std::string> names;
    for (int i = 0; i < channelCount(); ++i)
        names.push_back(std::to_string(i));
    return names;
}

std::string zulIdentifiedAudioDevice::outputDeviceName() const
{
    if (!m_combinedDevice)
        return std::string();
    const auto outputs = m_combinedDevice->outputDevices();
    return outputs.empty() ? std::string() : outputs.front()->name();
}

std::string zulIdentifiedAudioDevice::systemName() const
{
    return m_combinedDevice ? m_systemName : std::string();
}
