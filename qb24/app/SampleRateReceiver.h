// SampleRateReceiver: something of a deck that must follow the stream's sample rate (registered
// with its deck control; the didiro sets the rate on the idle thread).
#pragma once

class SampleRateReceiver
{
public:
    virtual ~SampleRateReceiver() = default;
    virtual void setSampleRate(double sampleRate) = 0;
};
