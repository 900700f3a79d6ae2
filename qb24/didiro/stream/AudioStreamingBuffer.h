// AudioStreamingBuffer: the decoded audio of one loaded track, kept ready for the audio thread in
// a fixed pool of chunks of ChunkFrames stereo frames that two threads of the buffer fill from
// the track's decoder ahead of the play head. Besides the position being played, SlotCount
// prefetch slots keep further positions (cue points, loop starts, jump targets) decoded with both
// neighbours. The pool holds HeadChunks + 3 x SlotCount chunks, allocated once; at most 255.
//
// Two sizes are in use: AudioStreamingBuffer<44100, 5, 49> for every track deck (152 chunks,
// 53,625,600 bytes of samples) and AudioStreamingBuffer<44100, 7, 1> for the zone and preview
// players (10 chunks). A chunk is ChunkFrames frames whatever the track's rate; positions are
// frames of the track. Threads and operations: see AudioStreamingBufferBase.
#pragma once

#include "didiro/stream/AudioStreamingBufferBase.h"

template <unsigned ChunkFrames, unsigned HeadChunks, unsigned SlotCount>
class AudioStreamingBuffer final : public AudioStreamingBufferBase
{
public:
    static constexpr int PoolSize = int(HeadChunks + 3 * SlotCount);
    static_assert(ChunkFrames > 0, "chunks hold at least one frame");
    static_assert(PoolSize > 0 && PoolSize < 255, "pool indices are bytes, 255 meaning none");

    explicit AudioStreamingBuffer(ThreadStart threadStart = ThreadStart::Now)
        : AudioStreamingBufferBase(Layout{int64_t(ChunkFrames), PoolSize, int(SlotCount),
                                          &s_streamingStarts, &s_playHeadStarts},
                                   threadStart)
    {}

private:
    // Threads of each kind started so far for buffers of this size (CPU pinning).
    static inline std::atomic<int> s_streamingStarts{0};
    static inline std::atomic<int> s_playHeadStarts{0};
};

// The track deck's buffer and the zone and preview players' buffer.
using TrackDeckStreamingBuffer = AudioStreamingBuffer<44100, 5, 49>;
using PlayerStreamingBuffer = AudioStreamingBuffer<44100, 7, 1>;
