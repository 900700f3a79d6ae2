// zulClient: the program's audio entry behind the device host, implemented by the application's
// client. process runs on the audio thread once per block of at most 1024 frames (the host
// splits larger device buffers); midiReceived on a MIDI input thread; setSampleRate on the audio
// thread before the first block of a new rate.
#pragma once

class zulDevice;
class zulMidiMessage;

class zulClient
{
public:
    virtual ~zulClient() = default;

    // Processes one block; same parameters as zulDeviceCallback::processAudio. Must neither
    // block nor allocate.
    virtual void process(zulDevice* device, int inputCount, float* const* inputs, int outputCount,
                         float* const* outputs, unsigned int frames) = 0;
    // MIDI messages passed on by the host.
    virtual void midiReceived(zulDevice* device, int count, const zulMidiMessage* messages) = 0;
    // The device's sample rate has changed; true when the client has taken it over (until then
    // the host asks again before every block).
    virtual bool setSampleRate(unsigned int rate) = 0;
};
