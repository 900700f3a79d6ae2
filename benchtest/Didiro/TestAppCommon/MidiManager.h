// LMidiManager: the application's owner of MIDI. Built here: its table of the MIDI devices the
// tests need (the required ports) with the default table and the lookups that port detection and
// the MIDI clients use. The communication interface, the port caches and the port detection itself
// come with the MIDI subsystems. Used on the message thread.
#pragma once

#include "Didiro/TestAppCommon/MidiPortProperties.h"
#include "ObjectBase/RefCountedObject.h"
#include "Utilities/Storage/NXArray.h"

namespace NX {

class LMidiManager : public virtual LRefCountedObject
{
public:
    LMidiManager();
    ~LMidiManager() override;

    // The default required-port table: the unit's control surface (function ID 0, index 0).
    static Array<MidiPortProperties> CreateDefaultPortTable();

    void SetRequiredPorts(const Array<MidiPortProperties>& ports) { mRequiredPorts = ports; }
    const Array<MidiPortProperties>& GetRequiredPorts() const { return mRequiredPorts; }
    // The inquiry device IDs of the required ports, each once, in first-seen order.
    Array<signed char> GetDistinctInquiryValues() const;
    // 0 and a copy of the first required port with that function ID and index; NX_E_FAIL and out
    // untouched when none matches.
    NXRESULT GetMidiPortProperties(int functionID, int functionIndex,
                                   MidiPortProperties& out) const;

private:
    Array<MidiPortProperties> mRequiredPorts;
};

} // namespace NX
