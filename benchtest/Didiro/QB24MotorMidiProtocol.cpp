#include "Didiro/QB24MotorMidiProtocol.h"

#include "Include/Assert.h"

namespace {

NX::Array<NX::MidiMessage> ScaledValueMessages(int highController, int lowController, double x)
{
    const int v = QB24MotorMidiProtocol::ScaledValue(x);
    NX::Array<NX::MidiMessage> messages;
    messages.Add(NX::MidiMessage(0xB0, highController, v >> 7));
    messages.Add(NX::MidiMessage(0xB0, lowController, v & 0x7F));
    return messages;
}

} // namespace

int QB24MotorMidiProtocol::ScaledValue(double x)
{
    const double scaled = x * 8191.0;
    int v;
    if (!(scaled == scaled))
        v = 0;
    else if (scaled >= 2147483647.0)
        v = 2147483647;
    else if (scaled <= -2147483648.0)
        v = -2147483647 - 1;
    else
        v = static_cast<int>(scaled);
    return v < 0 ? 0 : (v > 0x3FFF ? 0x3FFF : v);
}

NX::MidiMessage QB24MotorMidiProtocol::InstantStartMessage()
{
    return NX::MidiMessage(0xB0, 65, 0);
}

NX::MidiMessage QB24MotorMidiProtocol::InstantStopMessage()
{
    return NX::MidiMessage(0xB0, 66, 0);
}

NX::MidiMessage QB24MotorMidiProtocol::SpeedMessage(int speedSelection)
{
    if (speedSelection != 0 && speedSelection != 1) {
        NX::ReportAssertion("Didiro/QB24MotorMidiProtocol", 43);
        return NX::MidiMessage();
    }
    return NX::MidiMessage(0xB0, 69, speedSelection);
}

NX::MidiMessage QB24MotorMidiProtocol::DirectionMessage(int direction)
{
    if (direction != 0 && direction != 1) {
        NX::ReportAssertion("Didiro/QB24MotorMidiProtocol", 56);
        return NX::MidiMessage();
    }
    return NX::MidiMessage(0xB0, 70, direction);
}

NX::Array<NX::MidiMessage> QB24MotorMidiProtocol::Setting1Messages(double x)
{
    return ScaledValueMessages(105, 73, x);
}

NX::Array<NX::MidiMessage> QB24MotorMidiProtocol::Setting2Messages(double x)
{
    return ScaledValueMessages(106, 74, x);
}
