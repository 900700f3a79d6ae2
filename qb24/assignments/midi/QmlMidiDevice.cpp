#include "assignments/midi/QmlMidiDevice.h"

#include "assignments/midi/DeviceAdapter.h"
#include "devices/zulMidiOutDevice.h"

#include <QDebug>

namespace zulAssignments {
namespace Midi {

namespace {
unsigned char low(int value)
{
    return static_cast<unsigned char>(value & 0xFF);
}
} // namespace

QmlMidiDevice::QmlMidiDevice(zul::refptr<zulIdentifiedDevice> device, bool enabled,
                             QObject* parent)
    : QObject(parent), m_device(std::move(device)), m_enabled(enabled)
{
}

void QmlMidiDevice::setEnabled(bool enabled)
{
    if (m_enabled.exchange(enabled) != enabled)
        emit enabledChanged(enabled);
}

void QmlMidiDevice::send(const zulMidiMessage& message)
{
    if (!m_enabled.load() || !m_device)
        return;
    for (const zul::refptr<zulIdentifiedMidiOutPort>& port : m_device->outPorts) {
        zul::refptr<zulMidiDevice> device = port->device.lock();
        if (auto* out = dynamic_cast<zulMidiOutDevice*>(device.get()))
            out->send(message);
    }
}

void QmlMidiDevice::sendControlChange(int channel, int ccIndex, int value)
{
    send(zulMidiMessage(low(0xB0 | channel), low(ccIndex), low(value)));
}

void QmlMidiDevice::sendNoteOn(int channel, int noteIndex, int velocity)
{
    send(zulMidiMessage(low(0x90 | channel), low(noteIndex), low(velocity)));
}

void QmlMidiDevice::sendNoteOff(int channel, int noteIndex)
{
    send(zulMidiMessage(low(0x80 | channel), low(noteIndex), 0));
}

void QmlMidiDevice::sendPitch(int channel, float position)
{
    const int v = static_cast<int>(static_cast<double>(position * 16383.0f) + 0.5);
    send(zulMidiMessage(low(0xE0 | channel), low(v & 0x7F), low((v >> 7) & 0x7F)));
}

void QmlMidiDevice::sendAftertouch(int channel, int noteIndex, int aftertouch)
{
    send(zulMidiMessage(low(0xA0 | channel), low(noteIndex & 0x7F), low(aftertouch & 0x7F)));
}

void QmlMidiDevice::sendProgram(int channel, int prg)
{
    const unsigned char bytes[2] = {low(0xC0 | channel), low(prg & 0x7F)};
    send(zulMidiMessage(bytes, 2));
}

void QmlMidiDevice::sendSysEx(const QString& message)
{
    const std::string text = message.trimmed().toStdString();
    const std::vector<unsigned char> bytes = bytesFromHexText(text);
    if (bytes.size() == 1 && (bytes[0] == 0xF0 || bytes[0] == 0xF7)) {
        qWarning() << "Invalid sysex";
        return;
    }
    send(sysExFromHexString(text));
}

void QmlMidiDevice::sendByteArrays(const QByteArrayList& byteArrays)
{
    for (const QByteArray& bytes : byteArrays)
        send(zulMidiMessage(reinterpret_cast<const unsigned char*>(bytes.constData()),
                            static_cast<std::size_t>(bytes.size())));
}

} // namespace Midi
} // namespace zulAssignments
