#include "devices/RTAudioDevice.h"

#include <rtaudio/RtAudio.h>

#include <QDebug>
#include <QVector>

RTAudioDeviceInfo RTAudioDeviceInfo::query(RtAudio& rtAudio, unsigned int deviceIndex)
{
    RTAudioDeviceInfo result;
    try {
        const RtAudio::DeviceInfo info = rtAudio.getDeviceInfo(deviceIndex);
        result.probed = info.probed;
        result.name = info.name;
        result.outputChannels = info.outputChannels;
        result.inputChannels = info.inputChannels;
        result.duplexChannels = info.duplexChannels;
        result.isDefaultOutput = info.isDefaultOutput;
        result.isDefaultInput = info.isDefaultInput;
        result.sampleRates = info.sampleRates;
        result.preferredSampleRate = info.preferredSampleRate;
        result.nativeFormats = info.nativeFormats;
    } catch (const RtAudioError&) {
        // A device that cannot be probed is listed with no channels and no rates.
    }
    return result;
}

RTAudioDevice::RTAudioDevice(std::shared_ptr<RtAudio> rtAudio, unsigned int deviceIndex)
    : m_rtAudio(std::move(rtAudio)), m_deviceIndex(deviceIndex)
{
    if (m_rtAudio)
        m_info = RTAudioDeviceInfo::query(*m_rtAudio, deviceIndex);
}

RTAudioDevice::~RTAudioDevice() = default;

std::vector<unsigned int> RTAudioDevice::supportedBufferSizes() const
{
    return {32, 48, 64, 128, 256, 450, 512, 1024};
}

RTAudioOutDevice::RTAudioOutDevice(std::shared_ptr<RtAudio> rtAudio, unsigned int deviceIndex)
    : RTAudioDevice(std::move(rtAudio), deviceIndex)
{}

std::string RTAudioOutDevice::internalName() const
{
    return "RTAUDIO::Out::" + m_info.name;
}

std::vector<unsigned int> RTAudioOutDevice::supportedSampleRates() const
{
    QVector<unsigned int> rates;
    for (unsigned int rate : m_info.sampleRates)
        rates.append(rate);
    qDebug() << "Supported samplerates:" << rates;
    return m_info.sampleRates;
}

bool RTAudioOutDevice::isDefault() const
{
    if (!m_rtAudio)
        return false;
    try {
        return m_rtAudio->getDefaultOutputDevice() == m_deviceIndex;
    } catch (const RtAudioError&) {
        return false;
    }
}

RTAudioInDevice::RTAudioInDevice(std::shared_ptr<RtAudio> rtAudio, unsigned int deviceIndex)
    : RTAudioDevice(std::move(rtAudio), deviceIndex)
{}

std::string RTAudioInDevice::internalName() const
{
    return "RTAUDIO::In::" + m_info.name;
}

bool RTAudioInDevice::isDefault() const
{
    if (!m_rtAudio)
        return false;
    try {
        return m_rtAudio->getDefaultInputDevice() == m_deviceIndex;
    } catch (const RtAudioError&) {
        return false;
    }
}
