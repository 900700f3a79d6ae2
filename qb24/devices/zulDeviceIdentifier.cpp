#include "devices/zulDeviceIdentifier.h"

#include "devices/zulDeviceManager.h"
#include "devices/zulIdentifiedAudioDevice.h"

struct zulDeviceIdentifier::Private
{
    std::vector<zul::refptr<zulDeviceDescription>> knownDevices;
    std::map<std::string, std::string> audioNameMap;
    zulDeviceManager* deviceManager = nullptr;
    zulDeviceIdentifier* owner = nullptr;
};

zulDeviceIdentifier::zulDeviceIdentifier(zulDeviceManager* deviceManager,
                                         const std::string& knownDevicesPath)
    : d(new Private), m_deviceManager(deviceManager), m_knownDevicesPath(knownDevicesPath)
{
    d->deviceManager = deviceManager;
    d->owner = this;
}

zulDeviceIdentifier::~zulDeviceIdentifier()
{
    d->audioNameMap.clear();
    d->knownDevices.clear();
    d.reset();
    m_identified.clear();
}

void zulDeviceIdentifier::setKnownDevices(
    std::vector<zul::refptr<zulDeviceDescription>> descriptions)
{
    d->knownDevices = std::move(descriptions);
}

std::map<std::string, std::string> zulDeviceIdentifier::audioNameMap() const
{
    return d->audioNameMap;
}

std::vector<zul::refptr<zulIdentifiedDevice>> zulDeviceIdentifier::identify()
{
    // MIDI identification joins here: its devices come first, each taking the audio device of
    // the same display name.
    std::vector<zul::refptr<zulIdentifiedDevice>> midi;
    std::vector<zul::refptr<zulIdentifiedDevice>> audio = identifyAudioDevices();
    if (!midi.empty() && !audio.empty()) {
        for (const zul::refptr<zulIdentifiedDevice>& m : midi) {
            for (auto it = audio.begin(); it != audio.end(); ++it) {
                if ((*it)->displayName == m->displayName) {
                    m->audio = (*it)->audio;
                    audio.erase(it);
                    break;
                }
            }
        }
    }
    midi.insert(midi.end(), audio.begin(), audio.end());
    m_identified = midi;
    return midi;
}

std::vector<zul::refptr<zulIdentifiedDevice>> zulDeviceIdentifier::identifyAudioDevices()
{
    std::vector<zul::refptr<zulIdentifiedDevice>> result;
    if (!m_deviceManager)
        return result;
    for (const zul::refptr<zulDevice>& device :
         m_deviceManager->devicesOfType(zulDevice::AudioOutput)) {
        const std::string systemName = device->name();
        std::string displayName = systemName;
        const zulDeviceDescription* match = nullptr;
        for (const zul::refptr<zulDeviceDescription>& description : d->knownDevices) {
            auto audioClass = description->classProperties.find(zulIdentifiedDevice::AudioClass);
            if (audioClass == description->classProperties.end())
                continue;
            auto pattern = audioClass->second.find("macOSXDriverNamePattern");
            if (pattern == audioClass->second.end() || pattern->second.empty())
                continue;
            if (systemName.find(pattern->second) != std::string::npos) {
                match = description.get();
                break;
            }
        }
        if (match) {
            d->audioNameMap[match->name] = systemName;
            displayName = match->name;
        }
        zul::refptr<zulIdentifiedDevice> identified =
            zul::make_ref<zulIdentifiedDevice>(displayName, systemName);
        identified->audio =
            zul::make_ref<zulIdentifiedAudioDevice>(m_deviceManager->audioDevice(), systemName);
        if (match) {
            identified->attributes = match->attributes;
            identified->classProperties = match->classProperties;
        }
        result.push_back(identified);
    }
    return result;
}
