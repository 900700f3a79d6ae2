// CompressedAudioSource: the AudioSource of a track file. It wraps the track's decoder and gives
// every thread that reads from it a decoder of its own (a clone made on the thread's first read),
// because a decoder object serves one thread at a time. Read from the two threads of a streaming
// buffer at once; close() from the thread that destroys the buffer.
#pragma once

#include "didiro/stream/AudioSource.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <pthread.h>

class zulAudioFormatReader;

class CompressedAudioSource final : public AudioSource
{
public:
    explicit CompressedAudioSource(std::unique_ptr<zulAudioFormatReader> decoder);
    ~CompressedAudioSource() override;

    // With a channel count of 2, the calling thread's decoder reads stereo planes (a mono file
    // comes out on both); any other channel count, a thread whose clone failed, or a position
    // beyond the decoders' 32-bit range delivers 0 frames.
    int64_t read(float* const* channels, int channelCount, int64_t firstFrame,
                 int64_t frameCount) override;
    int64_t length() override;
    // Closes the file of the wrapped decoder and of every per-thread decoder; later reads
    // deliver nothing and make no new clones.
    void close() override;

    // Per-thread decoders made so far (failed clones included).
    int threadDecoderCount() const;
    int sampleRate() const { return m_sampleRate; }

private:
    zulAudioFormatReader* decoderForThisThread();

    std::unique_ptr<zulAudioFormatReader> m_decoder;
    std::vector<std::pair<pthread_t, std::unique_ptr<zulAudioFormatReader>>> m_threadDecoders;
    mutable std::mutex m_mutex;
    bool m_closed = false;
    int64_t m_length = 0;
    int m_sampleRate = 0;
};
