#include "devices/RTAudioEnumerator.h"

#include "devices/RTAudioCombinedDevice.h"
#include "devices/RTAudioDevice.h"
#include "tables/LoggingCategories.h"

#include <rtaudio/RtAudio.h>

namespace {

std::shared_ptr<RtAudio> createRtAudio()
{
    try {
        auto rtAudio = std::make_shared<RtAudio>(RtAudio::UNSPECIFIED);
        return rtAudio;
    } catch (const RtAudioError& error) {
        qCCritical(lcDevicemanagerRtaudio())
            << "RTAudio error:" << error.getType() << ":" << error.getMessage().c_str();
        return nullptr;
    }
}

} // namespace

RTAudioEnumerator::RTAudioEnumerator(zulDeviceCallback* callback)
{
    qCDebug(lcDevicemanagerRtaudio()) << "RTAudioEnumerator::RTAudioEnumerator(zulDeviceCallback*)";
    m_rtAudio = createRtAudio();
    m_combinedDevice = zul::make_ref<RTAudioCombinedDevice>(callback, m_rtAudio);
    qCInfo(lcDevicemanagerRtaudio()) << "Number of audio devices:" << rtDeviceCount();
    qCInfo(lcDevicemanagerRtaudio()) << "Default output device:" << rtDefaultOutputDevice();
}

RTAudioEnumerator::~RTAudioEnumerator() = default;

unsigned int RTAudioEnumerator::rtDeviceCount() const
{
    if (!m_rtAudio)
        return 0;
    try {
        return m_rtAudio->getDeviceCount();
    } catch (const RtAudioError&) {
        return 0;
    }
}

unsigned int RTAudioEnumerator::rtDefaultOutputDevice() const
{
    if (!m_rtAudio)
        return 0;
    try {
        return m_rtAudio->getDefaultOutputDevice();
    } catch (const RtAudioError&) {
        return 0;
    }
}

unsigned int RTAudioEnumerator::rtDefaultInputDevice() const
{
    if (!m_rtAudio)
        return 0;
    try {
        return m_rtAudio->getDefaultInputDevice();
    } catch (const RtAudioError&) {
        return 0;
    }
}

std::list<zul::refptr<zulDevice>> RTAudioEnumerator::devices()
{
    if (m_cache.empty()) {
        for (unsigned int i = 0; i < rtDeviceCount(); ++i) {
            zul::refptr<RTAudioOutDevice> out = zul::make_ref<RTAudioOutDevice>(m_rtAudio, i);
            qCDebug(lcDevicemanagerRtaudio()).nospace()
                << "New Out device: " << out->deviceInfo().name.c_str()
                << " (nChannels:" << out->deviceInfo().outputChannels << ")";
            zul::refptr<RTAudioInDevice> in = zul::make_ref<RTAudioInDevice>(m_rtAudio, i);
            qCDebug(lcDevicemanagerRtaudio()).nospace()
                << "New In device: " << in->deviceInfo().name.c_str()
                << " (nChannels:" << in->deviceInfo().inputChannels << ")";
            m_cache.push_back(out);
            m_cache.push_back(in);
        }
    }
    return m_cache;
}

zulDevice* RTAudioEnumerator::getDefaultDevice(int type)
{
    unsigned int wanted = 0;
    if (type == zulDevice::AudioOutput)
        wanted = rtDefaultOutputDevice();
    else if (type == zulDevice::AudioInput)
        wanted = rtDefaultInputDevice();
    else
        return nullptr;
    for (const zul::refptr<zulDevice>& device : devices()) {
        auto* rt = dynamic_cast<RTAudioDevice*>(device.get());
        if (rt && device->type() == type && rt->deviceIndex() == wanted)
            return device.get();
    }
    return nullptr;
}

void RTAudioEnumerator::idle()
{
    if (m_combinedDevice)
        m_combinedDevice->reportAudioThreadEvents();
}
