#include "didiro/readers/zulAudioFormatReader.h"

#include "network/files/zulFileLocker.h"

#include <algorithm>
#include <cstring>
#include <limits>

zulAudioFormatReader::zulAudioFormatReader(zul::refptr<zulFile> f) : file(std::move(f)) {}

zulAudioFormatReader::~zulAudioFormatReader() = default;

bool zulAudioFormatReader::openFileAndLock(bool lockEvenIfOpenFails)
{
    if (!file)
        return false;
    const bool ok = file->open(zulFile::ReadBinary);
    if (!ok && !lockEvenIfOpenFails)
        return false;
    fileLock = std::make_unique<zulFileLocker>(file, zulFileLock::SHARED);
    return ok;
}

void zulAudioFormatReader::releaseLock()
{
    fileLock.reset();
}

int64_t zulAudioFormatReader::lengthInSamples()
{
    return lengthInFrames() * int64_t(numChannels());
}

uint32_t zulAudioFormatReader::readFramesToScratch(uint32_t framePosition, uint32_t frameCount)
{
    const uint64_t channels = uint64_t(std::max<int32_t>(numChannels(), 0));
    if (channels == 0 || frameCount == 0)
        return 0;
    const uint64_t position = uint64_t(framePosition) * channels;
    if (position > std::numeric_limits<uint32_t>::max())
        return 0;
    const uint64_t limit = (std::numeric_limits<uint32_t>::max() - position) / channels;
    const uint32_t frames = uint32_t(std::min<uint64_t>(frameCount, limit));
    const size_t needed = size_t(uint64_t(frames) * channels);
    if (scratch.size() < needed)
        scratch.resize(needed);
    const uint32_t samples = read(scratch.data(), uint32_t(position), uint32_t(needed));
    return uint32_t(std::min<uint64_t>(samples / channels, frames));
}

uint32_t zulAudioFormatReader::readChannels(float** channels, uint32_t framePosition,
                                            uint32_t frameCount, uint32_t channelCount)
{
    if (frameCount == 0)
        return 0;
    const int32_t fileChannels = numChannels();
    if (fileChannels <= 0)
        return 0;
    const uint32_t n = channelCount == 0 ? uint32_t(fileChannels) : channelCount;
    const uint32_t delivered = readFramesToScratch(framePosition, frameCount);
    const uint32_t stride = uint32_t(fileChannels);
    for (uint32_t c = 0; c < n && c < stride; ++c) {
        float* out = channels[c];
        const float* in = scratch.data() + c;
        for (uint32_t j = 0; j < delivered; ++j)
            out[j] = in[size_t(j) * stride];
    }
    for (uint32_t c = stride; c < n; ++c)
        std::fill(channels[c], channels[c] + frameCount, 0.0f);
    return delivered;
}

uint32_t zulAudioFormatReader::readStereo(float** leftAndRight, uint32_t framePosition,
                                          uint32_t frameCount)
{
    const int32_t fileChannels = numChannels();
    if (fileChannels == 1) {
        const uint32_t delivered = read(leftAndRight[0], framePosition, frameCount);
        std::memcpy(leftAndRight[1], leftAndRight[0], size_t(delivered) * sizeof(float));
        return delivered;
    }
    if (fileChannels == 2)
        return readChannels(leftAndRight, framePosition, frameCount, 0);
    return 0;
}

uint32_t zulAudioFormatReader::readMono(float* destination, uint32_t framePosition,
                                        uint32_t frameCount)
{
    const int32_t fileChannels = numChannels();
    if (fileChannels <= 0 || frameCount == 0)
        return 0;
    const uint32_t delivered = readFramesToScratch(framePosition, frameCount);
    const float gain = 1.0f / float(fileChannels);
    const size_t stride = size_t(fileChannels);
    for (uint32_t j = 0; j < delivered; ++j) {
        const float* frame = scratch.data() + size_t(j) * stride;
        float sum = 0.0f;
        for (size_t c = 0; c < stride; ++c)
            sum += frame[c];
        destination[j] = sum * gain;
    }
    return delivered;
}
