// BrellixAudioInfo: the audio stream's sample rate (Hz) and block size (frames) that the client
// hands to the didiro. A small polymorphic record; copied between threads by its owners.
#pragma once

#include <cstdint>

struct BrellixAudioInfo
{
    BrellixAudioInfo() = default;
    BrellixAudioInfo(uint32_t rate, uint32_t frames) : sampleRate(rate), bufferSize(frames) {}
    virtual ~BrellixAudioInfo() = default;
    BrellixAudioInfo(const BrellixAudioInfo&) = default;
    BrellixAudioInfo& operator=(const BrellixAudioInfo&) = default;

    uint32_t sampleRate = 0;
    uint32_t bufferSize = 0;
};
