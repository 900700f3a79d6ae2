#include "Didiro/TestAppCommon/MidiManager.h"

namespace NX {

LMidiManager::LMidiManager() = default;

LMidiManager::~LMidiManager() = default;

Array<MidiPortProperties> LMidiManager::CreateDefaultPortTable()
{
    MidiPortProperties controlSurface;
    controlSurface.functionID = 0;
    controlSurface.functionIndex = 0;
    for (signed char byte : {0x00, 0x22, 0x7A})
        controlSurface.manufacturerID.Add(byte);
    controlSurface.productID = 0x0A;
    controlSurface.deviceID = 0x00;
    controlSurface.inquiryDeviceID = 0x00;
    controlSurface.inputPortName = "RK7300V Kestra Controller";
    controlSurface.outputPortName = "RK7300V Kestra Controller";
    Array<MidiPortProperties> table;
    table.Add(controlSurface);
    return table;
}

Array<signed char> LMidiManager::GetDistinctInquiryValues() const
{
    Array<signed char> values;
    for (int i = 0; i < mRequiredPorts.GetCount(); ++i) {
        const signed char value = mRequiredPorts[i].inquiryDeviceID;
        if (values.Find(value) < 0)
            values.Add(value);
    }
    return values;
}

NXRESULT LMidiManager::GetMidiPortProperties(int functionID, int functionIndex,
                                             MidiPortProperties& out) const
{
    for (int i = 0; i < mRequiredPorts.GetCount(); ++i) {
        if (mRequiredPorts[i].functionID == functionID &&
            mRequiredPorts[i].functionIndex == functionIndex) {
            out = mRequiredPorts[i];
            return NX_OK;
        }
    }
    return NX_E_FAIL;
}

} // namespace NX
