#include "Didiro/QB24MotorTest.h"

#include "Didiro/QB24MotorMidiProtocol.h"

namespace NX {

Array<MidiMessage> LQB24MotorTest::CreateStartMessages(int direction, int speedSelection)
{
    Array<MidiMessage> messages;
    messages.Add(QB24MotorMidiProtocol::DirectionMessage(direction));
    messages.Add(QB24MotorMidiProtocol::SpeedMessage(speedSelection));
    messages.AppendArray(QB24MotorMidiProtocol::Setting1Messages(1.0));
    messages.AppendArray(QB24MotorMidiProtocol::Setting2Messages(1.0));
    messages.Add(QB24MotorMidiProtocol::InstantStartMessage());
    return messages;
}

Array<MidiMessage> LQB24MotorTest::CreateStopMessages()
{
    Array<MidiMessage> messages;
    messages.Add(QB24MotorMidiProtocol::InstantStopMessage());
    return messages;
}

} // namespace NX
