// AudioStreamingBufferBase: the machinery of AudioStreamingBuffer (see AudioStreamingBuffer.h),
// which only fixes its sizes. The decoded audio of one track is cut into chunks of chunkFrames
// stereo frames; a fixed pool of chunks is allocated once and claimed for positions on demand,
// filled by the buffer's two threads ("Audio Streaming" for prefetch requests in file order,
// "Playhead Streamer" for the chunk under the play head and its neighbours) and re-claimed when
// nobody holds it.
//
// Threads: the audio thread reads frames (readSample) and asks readiness questions; any thread
// may claim chunks and prepare prefetch slots; the two streaming threads decode; the thread that
// loads a track replaces the source. The audio thread never takes a lock or waits: chunk
// ownership is settled by atomic use counts and compare-and-swap on the chunk state. Chunks, and
// every chunk index table the buffer ever made, live as long as the buffer, so a stale pointer is
// always safe to read. Each source change starts a new generation; a chunk counts for a position
// only when it was claimed in the current generation for exactly that position, so a read that
// overlaps a source change gets silence or audio of either track, and a chunk re-claimed for
// another position is never taken for the old one.
#pragma once

#include "didiro/stream/AudioSource.h"

#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <utility>
#include <vector>

class AudioStreamingBufferBase
{
public:
    enum ChunkState : int32_t { Idle = 0, Requested = 1, Filling = 2, Recycling = 3 };
    // Whether the threads start with the buffer (always in the program; tests of the claiming
    // protocol start them later or not at all).
    enum class ThreadStart { Now, Later };

    static constexpr uint8_t NoChunk = 0xFF;
    // A chunk whose decode failed this many times is not requested again until it is re-claimed
    // or the source changes.
    static constexpr int32_t MaxFillAttempts = 3;

    struct Chunk
    {
        // Planar stereo: chunkFrames samples of channel 0, then chunkFrames of channel 1. Zeroed
        // when the buffer is created.
        float* samples = nullptr;
        // First frame held (a multiple of chunkFrames), -1 while the chunk holds no position.
        std::atomic<int64_t> startFrame{-1};
        // Holders: the reader window, the play-head neighbours, prefetch slots, a streaming pass
        // or a caller of getChunkForPosition. Re-claimed only at 0.
        std::atomic<int32_t> useCount{0};
        std::atomic<int32_t> state{Idle};
        // 1 once the samples hold the audio of startFrame in the chunk's generation.
        std::atomic<int32_t> filled{0};
        // The source generation the chunk was claimed in.
        std::atomic<uint32_t> generation{0};
        // Decodes of the current position that failed.
        std::atomic<int32_t> failedFills{0};
        // Set by the audio thread's frame read.
        std::atomic<uint8_t> wasRead{0};
        // Place in the pool.
        uint8_t index = 0;
    };

    // One counted hold on a chunk (or none); dropping it gives the count back.
    class ChunkRef
    {
    public:
        ChunkRef() = default;
        ChunkRef(const ChunkRef&) = delete;
        ChunkRef& operator=(const ChunkRef&) = delete;
        ChunkRef(ChunkRef&& other) noexcept : m_chunk(std::exchange(other.m_chunk, nullptr)) {}
        ChunkRef& operator=(ChunkRef&& other) noexcept
        {
            if (this != &other) {
                reset();
                m_chunk = std::exchange(other.m_chunk, nullptr);
            }
            return *this;
        }
        ~ChunkRef() { reset(); }

        // Takes a new count on the chunk.
        static ChunkRef retain(Chunk* chunk) noexcept
        {
            if (chunk)
                chunk->useCount.fetch_add(1);
            return ChunkRef(chunk);
        }
        // Takes over a count the caller holds.
        static ChunkRef adopt(Chunk* chunk) noexcept { return ChunkRef(chunk); }

        void reset() noexcept
        {
            if (m_chunk) {
                m_chunk->useCount.fetch_sub(1);
                m_chunk = nullptr;
            }
        }
        // Hands the count to the caller.
        Chunk* release() noexcept { return std::exchange(m_chunk, nullptr); }
        Chunk* get() const noexcept { return m_chunk; }
        Chunk* operator->() const noexcept { return m_chunk; }
        explicit operator bool() const noexcept { return m_chunk != nullptr; }

    private:
        explicit ChunkRef(Chunk* chunk) noexcept : m_chunk(chunk) {}
        Chunk* m_chunk = nullptr;
    };

    // A prefetch slot: a position the deck may jump to, held with both neighbours.
    struct PrefetchSlot
    {
        std::atomic<Chunk*> chunk{nullptr};
        std::atomic<Chunk*> previous{nullptr};
        std::atomic<Chunk*> next{nullptr};
    };

    // "Audio Streaming": decodes the requested chunks, in ascending position, one pass per wake.
    class StreamingThread : public QThread
    {
    public:
        StreamingThread(AudioStreamingBufferBase* owner, std::atomic<int>* starts);
        std::atomic<bool> stop{false};
        AudioStreamingBufferBase* buffer;
        QSemaphore wake;
        // Set as the body returns: the buffer reads it after waiting for the thread, which makes
        // the end of the thread visible to race checkers that cannot see into Qt's own wait.
        std::atomic<bool> exited{false};

    protected:
        void run() override;

    private:
        std::atomic<int>* m_starts;
    };

    // "Playhead Streamer": decodes the chunk under the play head and its two neighbours each time
    // the reader moves to another chunk.
    class PlayHeadStreamingThread : public QThread
    {
    public:
        PlayHeadStreamingThread(AudioStreamingBufferBase* owner, std::atomic<int>* starts);
        QSemaphore wake;
        std::atomic<bool> stop{false};
        AudioStreamingBufferBase* buffer;
        std::atomic<bool> exited{false};

    protected:
        void run() override;

    private:
        std::atomic<int>* m_starts;
    };

    // Sizes and per-instance thread start counters, fixed by AudioStreamingBuffer.
    struct Layout
    {
        int64_t chunkFrames;
        int poolSize;
        int slotCount;
        std::atomic<int>* streamingStarts;
        std::atomic<int>* playHeadStarts;
    };

    AudioStreamingBufferBase(const Layout& layout, ThreadStart threadStart);
    AudioStreamingBufferBase(const AudioStreamingBufferBase&) = delete;
    AudioStreamingBufferBase& operator=(const AudioStreamingBufferBase&) = delete;
    // Closes the source (a running decode returns early), stops and waits for both threads,
    // then frees the chunks, the tables and the source.
    virtual ~AudioStreamingBufferBase();

    // Starts the two threads ("Audio Streaming" first) unless they run.
    void startThreads();

    // The chunk holding the frame's block, claiming a free chunk for it when the block has none
    // held in this generation. None for a negative frame, a frame beyond the index table, or an
    // exhausted pool. Any thread; never blocks; the walk over the pool is its only loop.
    ChunkRef getChunkForPosition(int64_t frame);

    // The audio thread's read of one stereo frame into out[0], out[1]. Outside the track (below 0,
    // above the length) or without a track: silence, true. A frame in another chunk than the last
    // one read moves the reader window and wakes the Playhead Streamer. A frame whose chunk could
    // not be had, or is not decoded yet, gives silence and false.
    bool readSample(int64_t frame, float* out);

    // Points a prefetch slot (0 .. slotCount - 1; others are ignored) at a frame: its chunk and
    // both neighbours are held and requested.
    void prepareSlot(int slot, int64_t frame);
    // Whether the slot holds the frame decoded (true outside the track); a frame the slot does
    // not hold moves the slot there and gives false.
    bool isPrepared(int slot, int64_t frame);
    // Whether the frame's chunk is decoded (false outside the track); requests it when not.
    bool isAvailable(int64_t frame);
    // Requests the decode of the frame's chunk.
    void requestFrame(int64_t frame);
    // Idle -> Requested for a chunk that is not decoded; wakes "Audio Streaming" once when the
    // swap succeeds. Returns whether it did.
    bool requestFill(Chunk* chunk);

    // Installs a new source (or none) of the given length in frames: waits for running passes,
    // starts a new generation, frees every chunk that nobody holds, drops the slots and the
    // play-head neighbours, sizes the index table for the length and, with a track, prepares
    // slot 0 at frame 0. Chunks still held by the reader window are released by the reader's next
    // read. The previous source is destroyed after the passes are let go again.
    void setSource(std::unique_ptr<AudioSource> source, int64_t length);
    // Closes the source's files so that decodes in progress end early.
    void closeSource();

    int64_t length() const { return m_length.load(); }
    int64_t chunkFrames() const { return m_chunkFrames; }
    int poolSize() const { return m_poolSize; }
    int slotCount() const { return m_slotCount; }
    uint32_t generation() const { return m_generation.load(); }
    // Entries of the chunk index table: (length + chunkFrames) / chunkFrames, 0 without a track.
    int64_t chunkIndexSize() const { return m_chunkIndexSize.load(); }
    // Pool slot mapped for a chunk index, or NoChunk.
    uint8_t chunkIndexEntry(int64_t index) const;
    const Chunk& chunkAt(int i) const { return m_chunks[i]; }
    const PrefetchSlot& slotAt(int i) const { return m_slots[i]; }
    const Chunk* readerCurrent() const { return m_readerCurrent.load(); }
    const Chunk* readerPrevious() const { return m_readerPrevious.load(); }
    const Chunk* headPrevious() const { return m_headPrevious.load(); }
    const Chunk* headNext() const { return m_headNext.load(); }
    // Wake-ups waiting on each thread's semaphore.
    int pendingStreamingWakeups() const { return m_streamingThread->wake.available(); }
    int pendingPlayHeadWakeups() const { return m_playHeadThread->wake.available(); }
    // Four stereo frames of scratch for the interpolating read (audio thread).
    float* interpolationFrames() { return m_interpolationFrames; }

private:
    struct ChunkIndexTable
    {
        explicit ChunkIndexTable(int64_t entries);
        int64_t capacity;
        std::unique_ptr<std::atomic<uint8_t>[]> entries;
    };

    static void dropChunk(Chunk* chunk) noexcept
    {
        if (chunk)
            chunk->useCount.fetch_sub(1);
    }
    bool holds(const Chunk* chunk, int64_t frame, uint32_t generation) const noexcept;
    bool readFrom(Chunk* chunk, int64_t frame, float* out) noexcept;
    void unmap(int64_t index, uint8_t chunkIndex) noexcept;
    bool fillChunk(Chunk& chunk);
    void streamingPass(const std::atomic<bool>& stop);
    void playHeadPass(const std::atomic<bool>& stop);

    const int64_t m_chunkFrames;
    const int m_poolSize;
    const int m_slotCount;

    // The reader window (written by the reading thread; the Playhead Streamer looks at the current
    // chunk) and the play head's neighbours (Playhead Streamer, or a source change).
    std::atomic<Chunk*> m_readerPrevious{nullptr};
    std::atomic<Chunk*> m_readerCurrent{nullptr};
    std::atomic<Chunk*> m_headPrevious{nullptr};
    std::atomic<Chunk*> m_headNext{nullptr};

    std::unique_ptr<AudioSource> m_source;
    std::atomic<bool> m_closing{false};
    // Shared by each streaming pass, exclusive while the source changes.
    std::shared_mutex m_lock;
    std::unique_ptr<StreamingThread> m_streamingThread;
    std::unique_ptr<PlayHeadStreamingThread> m_playHeadThread;
    std::vector<Chunk*> m_workList;
    std::unique_ptr<PrefetchSlot[]> m_slots;

    std::atomic<ChunkIndexTable*> m_table{nullptr};
    std::vector<std::unique_ptr<ChunkIndexTable>> m_tables;
    std::atomic<int64_t> m_chunkIndexSize{0};
    std::atomic<int64_t> m_length{0};
    std::atomic<uint32_t> m_generation{0};

    std::unique_ptr<float[]> m_sampleMemory;
    std::unique_ptr<Chunk[]> m_chunks;
    float m_interpolationFrames[8] = {};
};
