#include "devices/zulDeviceIdentifier.h"

#include "devices/LinuxMidiDeviceIdentifier.h"
#include "devices/zulDeviceIdentifierPrivate.h"
#include "devices/zulDeviceManager.h"
#include "devices/zulIdentifiedAudioDevice.h"

#include <QString>

zulDeviceIdentifier::zulDeviceIdentifier(zulDeviceManager* deviceManager,
                                         const std::string& knownDevicesPath)
    : m_deviceManager(deviceManager), m_knownDevicesPath(knownDevicesPath)
{
    d = std::make_unique<zulDeviceIdentifierPrivate>(deviceManager, this);
    d->readKnownDevices(QString::fromStdString(knownDevicesPath));
    d->midiIdentifier =
        std::make_unique<LinuxMidiDeviceIdentifier>(deviceManager, this, d->requests);
}

zulDeviceIdentifier::~zulDeviceIdentifier()
{
    d.reset();
    m_identified.clear();
}

std::vector<zul::refptr<zulDeviceDescription>> zulDeviceIdentifier::knownDevices() const
{
    return d->knownDevices;
}

std::vector<zul::refptr<zulDeviceDescription>> zulDeviceIdentifier::knownMidiDevices() const
{
    std::vector<zul::refptr<zulDeviceDescription>> midi;
    for (const zul::refptr<zulDeviceDescription>& description : d->knownDevices) {
        if (description->classBits & zulDeviceDescription::MidiClass)
            midi.push_back(description);
    }
    return midi;
}

std::vector<std::string> zulDeviceIdentifier::identityRequests() const
{
    return d->requests;
}

midiDeviceIdentifier* zulDeviceIdentifier::midiIdentifier() const
{
    return d->midiIdentifier.get();
}

std::map<std::string, std::string> zulDeviceIdentifier::audioNameMap() const
{
    return d->audioNameMap;
}

std::vector<zul::refptr<zulIdentifiedDevice>> zulDeviceIdentifier::identify()
{
    std::vector<zul::refptr<zulIdentifiedDevice>> midi =
        d->midiIdentifier ? d->midiIdentifier->identify()
                          : std::vector<zul::refptr<zulIdentifiedDevice>>();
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
            const auto& audioClass =
                description->propertiesOfClass(zulDeviceDescription::AudioClass);
            auto pattern = audioClass.find("macOSXDriverNamePattern");
            if (pattern == audioClass.end() || pattern->second.empty())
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
