// StopWatch: elapsed time in microseconds of the real-time clock for the timed tests, with the
// framework's clocks (microseconds of the real-time clock, the millisecond counter). A stopwatch is
// used by one thread at a time.
#pragma once

#include <cstdint>

namespace NX {

// The real-time clock as seconds x 1,000,000 + nanoseconds / 1,000, in 64 bits.
int64_t GetMicrosecondTime();
// The millisecond counter of the JUCE layer.
uint32_t GetTickCount();

class StopWatch
{
public:
    StopWatch() = default;
    void Start()
    {
        mStart = GetMicrosecondTime();
        mRunning = true;
    }
    void Stop()
    {
        mStop = GetMicrosecondTime();
        mRunning = false;
    }
    // (now while running, else the stop time) - the start time; 0 before any Start.
    int64_t GetElapsed() const { return (mRunning ? GetMicrosecondTime() : mStop) - mStart; }
    bool IsRunning() const { return mRunning; }

private:
    int64_t mStart = 0;
    int64_t mStop = 0;
    bool mRunning = false;
};

} // namespace NX
