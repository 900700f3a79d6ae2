// zulPlugin::IDSPInterface: the module view of a DSP module as hosts drive it: life end, stream
// changes and the normalised parameters. A module is also a DSP parent and a MIDI receiver.
// Parameter access may come from the audio or the idle thread.
#pragma once

#include "dsp/framework/IDSPParentInterface.h"
#include "dsp/framework/IMIDIInterface.h"

struct yqParameterRecord;

namespace zulPlugin {

class IDSPInterface : public IDSPParentInterface, public IMIDIInterface
{
public:
    ~IDSPInterface() override = default;

    // Tells the observer that the module goes away, then destroys it.
    virtual void release() = 0;
    // The stream moved (flags: 0x4 running, 0x8 position jump of `jump` beats, 0x20 tempo,
    // 0x40 metre).
    virtual void streamInfoChanged(int changeFlags, double jump) = 0;
    // The public parameter count for which = 0, the total count otherwise.
    virtual int parameterCount(int which) = 0;
    virtual void setParameter(int index, float value) = 0;
    virtual float getParameter(int index) = 0;
    // The record of parameter `index`, or null when there is none.
    virtual const yqParameterRecord* parameterInfo(int index) = 0;
    // Reserved; writes 0 to `out` and answers 0.
    virtual float reservedParameterQuery(int index, float& out) = 0;
};

} // namespace zulPlugin
