// zulDeviceCallback: the receiver through which devices deliver data. processAudio runs on the
// audio thread once per block; midiReceived on the delivering MIDI input thread.
#pragma once

class zulDevice;
class zulMidiMessage;

class zulDeviceCallback
{
public:
    virtual ~zulDeviceCallback() = default;

    // One audio block: `inputs` and `outputs` are arrays of `inputCount` and `outputCount`
    // pointers (null when the count is 0) to non-interleaved 32-bit float channels of `frames`
    // samples each. `device` may be null and is not used by the receivers of this program.
    virtual void processAudio(zulDevice* device, int inputCount, float* const* inputs,
                              int outputCount, float* const* outputs, unsigned int frames) = 0;
    // `count` consecutive messages received from `device`.
    virtual void midiReceived(zulDevice* device, int count, const zulMidiMessage* messages) = 0;
};
