#include "devices/zulIdentifiedDevice.h"

#include "devices/zulIdentifiedAudioDevice.h"
#include "devices/zulMidiInDevice.h"

zulIdentifiedMidiInPort::zulIdentifiedMidiInPort(const std::string& portName,
                                                 zulMidiInDevice* portDevice)
    : name(portName), device(portDevice)
{}

zulIdentifiedMidiInPort::~zulIdentifiedMidiInPort() = default;

zulIdentifiedMidiOutPort::zulIdentifiedMidiOutPort(zulMidiDevice* portDevice,
                                                   const std::string& portName)
    : device(portDevice), name(portName)
{}

zulIdentifiedMidiOutPort::~zulIdentifiedMidiOutPort() = default;

zulIdentifiedDevice::zulIdentifiedDevice(const std::string& displayName_,
                                         const std::string& systemName_)
    : displayName(displayName_), systemName(systemName_)
{}

zulIdentifiedDevice::~zulIdentifiedDevice()
{
    classProperties.clear();
    attributes.clear();
    audio.reset();
    outPorts.clear();
    inPorts.clear();
}
