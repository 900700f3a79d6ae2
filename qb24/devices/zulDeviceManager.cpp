#include "devices/zulDeviceManager.h"

#include "devices/zulCombinedDevice.h"
#include "devices/zulDeviceHotPlugger.h"
#include "devices/zulMidiInDevice.h"

#include <QDebug>

struct zulDeviceManager::Private
{
    zulDeviceManager* owner = nullptr;
    zul::refptr<zulCombinedDevice> audioDevice;
    std::list<zul::refptr<zulDeviceEnumerator>> enumerators;
    zul::refptr<zulDevice> defaultInputDevice;
    zul::refptr<zulDevice> defaultOutputDevice;
    zul::refptr<zulDeviceHotPlugger> hotPlugger;
};

zulDeviceManager::zulDeviceManager(zulDeviceCallback* deviceCallback)
    : m_deviceCallback(deviceCallback), d(new Private)
{
    d->owner = this;
    d->hotPlugger = zul::make_ref<zulDeviceHotPlugger>();
}

zul::refptr<zulDeviceHotPlugger> zulDeviceManager::hotPlugger() const
{
    return d->hotPlugger;
}

zulDeviceManager::~zulDeviceManager()
{
    if (d->audioDevice)
        d->audioDevice->stop();
    while (!d->enumerators.empty()) {
        zul::refptr<zulDeviceEnumerator> enumerator = d->enumerators.front();
        d->enumerators.pop_front();
        enumerator->removeObserver(this);
        enumerator->shutdown();
    }
    d->defaultOutputDevice.reset();
    d->defaultInputDevice.reset();
    d->audioDevice.reset();
    d.reset();
}

void zulDeviceManager::addEnumerator(zulDeviceEnumerator* enumerator)
{
    if (!enumerator)
        return;
    enumerator->addObserver(this);
    d->enumerators.push_back(zul::refptr<zulDeviceEnumerator>(enumerator));
}

void zulDeviceManager::addAudioEnumerator(zulDeviceEnumerator* enumerator,
                                          zulCombinedDevice* combinedDevice)
{
    if (!enumerator)
        return;
    addEnumerator(enumerator);
    d->audioDevice = combinedDevice;
    d->defaultInputDevice = enumerator->getDefaultDevice(zulDevice::AudioInput);
    d->defaultOutputDevice = enumerator->getDefaultDevice(zulDevice::AudioOutput);
}

zulCombinedDevice* zulDeviceManager::audioDevice() const
{
    return d->audioDevice.get();
}

zulDevice* zulDeviceManager::defaultInputDevice() const
{
    return d->defaultInputDevice.get();
}

zulDevice* zulDeviceManager::defaultOutputDevice() const
{
    return d->defaultOutputDevice.get();
}

std::list<zul::refptr<zulDeviceEnumerator>> zulDeviceManager::enumerators() const
{
    return d->enumerators;
}

std::list<zul::refptr<zulDevice>> zulDeviceManager::devicesOfType(int type) const
{
    std::list<zul::refptr<zulDevice>> result;
    for (const zul::refptr<zulDeviceEnumerator>& enumerator : d->enumerators) {
        for (const zul::refptr<zulDevice>& device : enumerator->devices())
            if (device->type() == type)
                result.push_back(device);
    }
    return result;
}

std::list<std::string> zulDeviceManager::midiDeviceNames() const
{
    std::list<std::string> names;
    for (const zul::refptr<zulDevice>& device : devicesOfType(zulDevice::MidiInput))
        names.push_back(device->name());
    for (const zul::refptr<zulDevice>& device : devicesOfType(zulDevice::MidiOutput))
        names.push_back(device->name());
    return names;
}

zulMidiInDevice* zulDeviceManager::midiInDevice(const std::string& name) const
{
    zulDeviceEnumerator* midi = enumeratorOfType(zulDeviceEnumerator::Midi);
    if (!midi)
        return nullptr;
    return dynamic_cast<zulMidiInDevice*>(midi->deviceByName(name));
}

zulDeviceEnumerator* zulDeviceManager::enumeratorOfType(int type) const
{
    for (const zul::refptr<zulDeviceEnumerator>& enumerator : d->enumerators)
        if (enumerator->type() == type)
            return enumerator.get();
    return nullptr;
}

void zulDeviceManager::deviceListChanged(zulDeviceListObserverEventType type,
                                         zulDeviceListObservable*)
{
    if (type == DevicesAboutToChange)
        qDebug() << "MIDI device list is going to change!";
    notifyObservers(type);
}
