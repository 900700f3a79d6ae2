// BrellixAudioInfo: the audio stream's sample rate (Hz) and buffer size (frames) that the client
// hands to the didiro. A plain value; copied between threads by its owners.
#pragma once

#include <cstdint>

struct BrellixAudioInfo
{
    uint32_t sampleRate = 0;
    uint32_t bufferSize = 0;
};
