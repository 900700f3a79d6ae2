#include "devices/zulCombinedDevice.h"

#include <algorithm>

namespace {

zulAudioDevice* asAudio(const zul::refptr<zulDevice>& device)
{
    return dynamic_cast<zulAudioDevice*>(device.get());
}

bool contains(const std::vector<unsigned int>& list, unsigned int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

zulCombinedDevice::zulCombinedDevice() = default;

zulCombinedDevice::~zulCombinedDevice()
{
    for (const zul::refptr<zulDevice>& device : m_containedDevices)
        device->removeObserver(this);
}

std::list<zul::refptr<zulDevice>> zulCombinedDevice::outputDevices() const
{
    std::list<zul::refptr<zulDevice>> result;
    for (const zul::refptr<zulDevice>& device : m_containedDevices)
        if (device->type() == zulDevice::AudioOutput)
            result.push_back(device);
    return result;
}

std::list<zul::refptr<zulDevice>> zulCombinedDevice::inputDevices() const
{
    std::list<zul::refptr<zulDevice>> result;
    for (const zul::refptr<zulDevice>& device : m_containedDevices)
        if (device->type() == zulDevice::AudioInput)
            result.push_back(device);
    return result;
}

bool zulCombinedDevice::setSampleRate(unsigned int rate)
{
    if (!isSampleRateSupported(rate))
        return false;
    if (rate == sampleRate())
        return true;
    const std::list<zul::refptr<zulDevice>> devices = m_containedDevices;
    const bool wasActive = isActive();
    if (wasActive)
        stop();
    for (const zul::refptr<zulDevice>& device : devices) {
        const int type = device->type();
        if (type != zulDevice::AudioInput && type != zulDevice::AudioOutput)
            continue;
        if (zulAudioDevice* audio = asAudio(device))
            audio->setSampleRate(rate);
    }
    if (wasActive)
        start();
    return true;
}

bool zulCombinedDevice::setUpsamplingRate(unsigned int)
{
    return false;
}

bool zulCombinedDevice::setBufferSize(unsigned int frames)
{
    if (!isBufferSizeSupported(frames))
        return false;
    if (frames == bufferSize())
        return true;
    const std::list<zul::refptr<zulDevice>> devices = m_containedDevices;
    const bool wasActive = isActive();
    if (wasActive)
        stop();
    for (const zul::refptr<zulDevice>& device : devices) {
        const int type = device->type();
        if (type != zulDevice::AudioInput && type != zulDevice::AudioOutput)
            continue;
        if (zulAudioDevice* audio = asAudio(device))
            audio->setBufferSize(frames);
    }
    if (wasActive)
        start();
    return true;
}

unsigned int zulCombinedDevice::sampleRate() const
{
    if (zulAudioDevice* audio = asAudio(m_primaryDevice))
        return audio->sampleRate();
    return 44100;
}

unsigned int zulCombinedDevice::bufferSize() const
{
    if (zulAudioDevice* audio = asAudio(m_primaryDevice))
        return audio->bufferSize();
    return 512;
}

bool zulCombinedDevice::isSampleRateSupported(unsigned int rate) const
{
    return contains(supportedSampleRates(), rate);
}

bool zulCombinedDevice::isUpsamplingRateSupported(unsigned int rate) const
{
    return contains(supportedUpsamplingRates(), rate);
}

bool zulCombinedDevice::isBufferSizeSupported(unsigned int frames) const
{
    return contains(supportedBufferSizes(), frames);
}

bool zulCombinedDevice::hasDevice(zulDevice* device) const
{
    return std::any_of(m_containedDevices.begin(), m_containedDevices.end(),
                       [device](const zul::refptr<zulDevice>& d) { return d.get() == device; });
}

bool zulCombinedDevice::start()
{
    if (m_running)
        return true;
    for (const zul::refptr<zulDevice>& device : m_containedDevices)
        if (zulAudioDevice* audio = asAudio(device))
            audio->open();
    m_running = true;
    return true;
}

void zulCombinedDevice::stop()
{
    for (const zul::refptr<zulDevice>& device : m_containedDevices)
        if (zulAudioDevice* audio = asAudio(device))
            audio->close();
    m_running = false;
}

int zulCombinedDevice::setOption(int key, int value)
{
    if (zulAudioDevice* audio = asAudio(m_primaryDevice))
        return audio->setOption(key, value);
    return 0;
}

void zulCombinedDevice::showControlPanel()
{
    if (m_primaryDevice)
        m_primaryDevice->showControlPanel();
}

bool zulCombinedDevice::addDevice(zulDevice* device, int setAsPrimary)
{
    if (!device)
        return false;
    bool result = false;
    if (!hasDevice(device)) {
        const bool wasActive = isActive();
        if (wasActive)
            stop();
        device->addObserver(this);
        m_containedDevices.push_back(zul::refptr<zulDevice>(device));
        if (wasActive)
            start();
        result = true;
    }
    if (setAsPrimary)
        m_primaryDevice = device;
    return result;
}

bool zulCombinedDevice::removeDevice(zulDevice* device)
{
    if (m_primaryDevice.get() == device)
        m_primaryDevice.reset();
    const std::size_t before = m_containedDevices.size();
    for (auto it = m_containedDevices.begin(); it != m_containedDevices.end();) {
        if (it->get() == device) {
            device->removeObserver(this);
            it = m_containedDevices.erase(it);
        } else {
            ++it;
        }
    }
    return m_containedDevices.size() < before;
}

void zulCombinedDevice::deviceChanged(zulDeviceObserverEventType, zulDeviceObservable*) {}
