#include "devices/LinuxMidiDeviceIdentifier.h"

#include "devices/MidiReceiver.h"
#include "devices/zulDeviceDescription.h"
#include "devices/zulDeviceIdentifier.h"
#include "devices/zulDeviceManager.h"
#include "devices/zulMidiInDevice.h"
#include "devices/zulMidiMessage.h"
#include "devices/zulMidiOutDevice.h"
#include "tables/LoggingCategories.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

namespace {

const std::string kInPrefix = "Midi::In::";
const std::string kOutPrefix = "Midi::Out::";
const char* const kInquiryResponse = "InquiryResponse";

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

void eraseAll(std::vector<std::string>& names, const std::string& name, bool* found)
{
    const auto end = std::remove(names.begin(), names.end(), name);
    if (end != names.end() && found)
        *found = true;
    names.erase(end, names.end());
}

zulMidiOutDevice* outputDevice(zulDeviceManager* manager, const std::string& name)
{
    zulDeviceEnumerator* midi = manager->enumeratorOfType(zulDeviceEnumerator::Midi);
    return midi ? dynamic_cast<zulMidiOutDevice*>(midi->deviceByName(name)) : nullptr;
}

// An input port borrowed for the run and the callback it had before.
struct BorrowedInput
{
    zul::refptr<zulDevice> device;
    zulDeviceCallback* previous = nullptr;

    void giveBack() const
    {
        auto* input = dynamic_cast<zulMidiInDevice*>(device.get());
        if (!input)
            return;
        input->close();
        if (previous)
            input->open(previous);
    }
};

} // namespace

LinuxMidiDeviceIdentifier::LinuxMidiDeviceIdentifier(zulDeviceManager* deviceManager,
                                                     zulDeviceIdentifier* identifier,
                                                     std::vector<std::string> requests)
    : m_deviceManager(deviceManager), m_identifier(identifier), m_requests(std::move(requests))
{}

LinuxMidiDeviceIdentifier::~LinuxMidiDeviceIdentifier()
{
    m_result.clear();
    m_requests.clear();
    m_deviceManager.reset();
}

void LinuxMidiDeviceIdentifier::setTimings(int settleMs, int replyWaitMs)
{
    m_settleMs = std::max(0, settleMs);
    m_replyWaitMs = std::max(0, replyWaitMs);
}

std::vector<zul::refptr<zulIdentifiedDevice>> LinuxMidiDeviceIdentifier::identify()
{
    if (!m_deviceManager)
        return {};
    const std::list<std::string> listed = m_deviceManager->midiDeviceNames();
    std::vector<std::string> portNames(listed.begin(), listed.end());
    std::vector<zul::refptr<zulIdentifiedDevice>> result;

    // Devices identified by an answer before stay while their ports are listed.
    for (const zul::refptr<zulIdentifiedDevice>& device : m_result) {
        auto response = device->attributes.find(kInquiryResponse);
        if (response == device->attributes.end() || response->second.empty() || m_force ||
            portNames.empty())
            continue;
        const std::string in = device->inPorts.empty() ? std::string() : device->inPorts[0]->name;
        const std::string out =
            device->outPorts.empty() ? std::string() : device->outPorts[0]->name;
        bool present = false;
        eraseAll(portNames, in, &present);
        if (!portNames.empty())
            eraseAll(portNames, out, &present);
        else
            present = true;
        if (present) {
            qCInfo(lcDeviceidentifierMidi)
                << "Device already properly paired:" << device->displayName.c_str();
            result.push_back(device);
        }
    }

    const std::vector<zul::refptr<zulIdentifiedDevice>> found =
        m_identifier && !m_identifier->knownMidiDevices().empty() ? pairByIdentity(portNames)
                                                                  : pairByName(portNames);
    result.insert(result.end(), found.begin(), found.end());

    m_result = result;
    qCInfo(lcDeviceidentifierMidi) << "Identified Devices:";
    for (const zul::refptr<zulIdentifiedDevice>& device : m_result) {
        qCInfo(lcDeviceidentifierMidi) << "Device:" << device->displayName.c_str();
        for (const auto& port : device->inPorts)
            qCInfo(lcDeviceidentifierMidi) << "\tIn:" << port->name.c_str();
        for (const auto& port : device->outPorts)
            qCInfo(lcDeviceidentifierMidi) << "\tOut:" << port->name.c_str();
    }
    return m_result;
}

std::vector<zul::refptr<zulIdentifiedDevice>>
LinuxMidiDeviceIdentifier::pairByName(const std::vector<std::string>& portNames) const
{
    // One device per input device, in the order of their names.
    std::map<std::string, zul::refptr<zulIdentifiedDevice>> byInput;
    for (const std::string& outName : portNames) {
        if (!startsWith(outName, kOutPrefix))
            continue;
        const std::string outPart = outName.substr(kOutPrefix.size());
        qCInfo(lcDeviceidentifierMidi) << "OUT: look for partner" << outName.c_str();
        for (const std::string& inName : portNames) {
            if (!startsWith(inName, kInPrefix))
                continue;
            qCDebug(lcDeviceidentifierMidi)
                << "Check this in device for partnership" << inName.c_str();
            const std::string inPart = inName.substr(kInPrefix.size());
            if (!startsWith(inPart, outPart))
                continue;
            zulMidiOutDevice* out = outputDevice(m_deviceManager.get(), outName);
            zulMidiInDevice* in = m_deviceManager->midiInDevice(inName);
            zul::refptr<zulIdentifiedDevice>& device = byInput[inName];
            if (!device) {
                // One device per input port, which it lists once.
                device = zul::make_ref<zulIdentifiedDevice>(inPart, inPart);
                device->inPorts.push_back(zul::make_ref<zulIdentifiedMidiInPort>(inName, in));
            }
            device->outPorts.push_back(zul::make_ref<zulIdentifiedMidiOutPort>(out, outName));
            qCInfo(lcDeviceidentifierMidi)
                << "##################### Combined MIDI Device !" << inPart.c_str();
        }
    }
    std::vector<zul::refptr<zulIdentifiedDevice>> devices;
    for (const auto& entry : byInput)
        devices.push_back(entry.second);
    return devices;
}

std::vector<zul::refptr<zulIdentifiedDevice>>
LinuxMidiDeviceIdentifier::pairByIdentity(const std::vector<std::string>& portNames)
{
    std::vector<std::string> remaining = portNames;
    MidiReceiver receiver;

    // Borrow every input port for the replies.
    std::map<std::string, BorrowedInput> borrowed;
    for (const std::string& name : portNames) {
        if (!startsWith(name, kInPrefix))
            continue;
        zulMidiInDevice* input = m_deviceManager->midiInDevice(name);
        if (!input)
            continue;
        qCInfo(lcDeviceidentifierMidi) << "Starting Midi IN Device: " << input->name().c_str()
                                       << "internal name: " << input->internalName().c_str();
        BorrowedInput entry{zul::refptr<zulDevice>(input), input->callback()};
        receiver.setPreviousCallback(input, entry.previous);
        input->close();
        input->open(&receiver);
        borrowed[name] = entry;
        std::this_thread::sleep_for(std::chrono::milliseconds(m_settleMs));
    }

    std::map<std::string, zul::refptr<zulIdentifiedDevice>> byInput;
    for (const std::string& outName : portNames) {
        if (!startsWith(outName, kOutPrefix) ||
            std::find(remaining.begin(), remaining.end(), outName) == remaining.end())
            continue;
        zulMidiOutDevice* output = outputDevice(m_deviceManager.get(), outName);
        if (!output)
            continue;
        qCInfo(lcDeviceidentifierMidi) << "Started Midi OUT Device: " << output->name().c_str()
                                       << "internal name: " << output->internalName().c_str();
        receiver.clearAnswer();
        output->open(nullptr);
        for (const std::string& request : m_requests)
            output->send(sysExFromHexString(request));
        zul::refptr<zulDevice> answering;
        zulMidiMessage reply;
        const bool answered = receiver.waitForAnswer(m_replyWaitMs, &answering, &reply);
        output->close();
        if (!answered)
            continue;
        const std::string inName = answering->name();
        qCInfo(lcDeviceidentifierMidi)
            << inName.c_str() << "answered with:" << toHexString(reply).c_str();

        zul::refptr<zulIdentifiedDevice>& device = byInput[inName];
        if (!device) {
            const std::string part =
                startsWith(inName, kInPrefix) ? inName.substr(kInPrefix.size()) : inName;
            device = zul::make_ref<zulIdentifiedDevice>(part, part);
            qCInfo(lcDeviceidentifierMidi) << "Combining Device: " << part.c_str();
            device->inPorts.push_back(zul::make_ref<zulIdentifiedMidiInPort>(
                inName, dynamic_cast<zulMidiInDevice*>(answering.get())));
            eraseAll(remaining, inName, nullptr);
            auto it = borrowed.find(inName);
            if (it != borrowed.end()) {
                it->second.giveBack();
                borrowed.erase(it);
            }
        }
        device->outPorts.push_back(zul::make_ref<zulIdentifiedMidiOutPort>(output, outName));
        eraseAll(remaining, outName, nullptr);
        matchReply(*device, reply.bytes);
    }

    for (const auto& entry : borrowed)
        entry.second.giveBack();
    std::vector<zul::refptr<zulIdentifiedDevice>> devices;
    for (const auto& entry : byInput)
        devices.push_back(entry.second);
    return devices;
}

void LinuxMidiDeviceIdentifier::matchReply(zulIdentifiedDevice& device,
                                           const std::vector<unsigned char>& reply) const
{
    const std::string text = toHexString(reply);
    zulMidiMessage message;
    message.bytes = reply;
    std::map<std::string, std::string> attributes;
    for (const zul::refptr<zulDeviceDescription>& description : m_identifier->knownMidiDevices()) {
        auto midiClass = description->classProperties.find(zulDeviceDescription::MidiClass);
        if (midiClass == description->classProperties.end())
            continue;
        auto pattern = midiClass->second.find("DeviceInquiryResponse");
        if (pattern == midiClass->second.end() || !message.matchesPattern(pattern->second))
            continue;
        device.classProperties = description->classProperties;
        device.classProperties[zulDeviceDescription::MidiClass][kInquiryResponse] = text;
        attributes = description->attributes;
        device.displayName = description->name;
    }
    attributes[kInquiryResponse] = text;
    device.attributes = attributes;
}
