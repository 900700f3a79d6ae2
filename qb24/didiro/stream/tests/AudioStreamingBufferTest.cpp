// The streaming buffer's chunk protocol (claiming, requests, the reader window, prefetch slots,
// source changes) with its threads held back where the test needs a fixed state, and the buffer
// under its real threads: a reading thread plays through and jumps around while the streaming
// threads decode, and every frame it gets is checked against the track.
#include "StreamTestSupport.h"

#include "didiro/readers/zulAudioFormatReader.h"
#include "didiro/stream/AudioStreamingBuffer.h"
#include "didiro/stream/CompressedAudioSource.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <random>
#include <thread>

using namespace streamtest;
using Chunk = AudioStreamingBufferBase::Chunk;
using ChunkRef = AudioStreamingBufferBase::ChunkRef;

namespace {

// A player-sized buffer (10 chunks, one prefetch slot) whose threads start when the test says.
struct HeldBuffer
{
    explicit HeldBuffer(int64_t length)
    {
        buffer.setSource(std::make_unique<RampSource>(length), length);
    }
    PlayerStreamingBuffer buffer{AudioStreamingBufferBase::ThreadStart::Later};
};

bool rampAt(AudioStreamingBufferBase& buffer, int64_t frame, bool* ready = nullptr)
{
    float out[2] = {1.0f, 1.0f};
    const bool ok = buffer.readSample(frame, out);
    if (ready)
        *ready = ok;
    return ok ? (out[0] == rampLeft(frame) && out[1] == rampRight(frame))
              : (out[0] == 0.0f && out[1] == 0.0f);
}

} // namespace

TEST(AudioStreamingBuffer, IndexTableHasOneEntryPerChunkAndOneMore)
{
    struct Case
    {
        int64_t length;
        int64_t entries;
    } const cases[] = {{0, 0},     {1, 1},     {44099, 1},           {44100, 2},
                       {44101, 2}, {88200, 3}, {5 * kChunk + 777, 6}};
    for (const Case& c : cases) {
        HeldBuffer held(c.length);
        EXPECT_EQ(held.buffer.chunkIndexSize(), c.entries) << c.length;
        EXPECT_EQ(held.buffer.length(), c.length);
    }
}

TEST(AudioStreamingBuffer, NewTrackClaimsTheFirstChunksForItsStart)
{
    HeldBuffer held(3 * kChunk + 10);
    AudioStreamingBufferBase& b = held.buffer;
    const auto& slot = b.slotAt(0);
    ASSERT_TRUE(slot.chunk.load());
    EXPECT_EQ(slot.chunk.load()->index, 0);
    EXPECT_EQ(slot.chunk.load()->startFrame.load(), 0);
    EXPECT_EQ(slot.previous.load(), nullptr) << "no chunk before block 0";
    ASSERT_TRUE(slot.next.load());
    EXPECT_EQ(slot.next.load()->startFrame.load(), kChunk);
    EXPECT_EQ(b.chunkIndexEntry(0), 0);
    // Both are requested once: two wake-ups wait for "Audio Streaming".
    EXPECT_EQ(slot.chunk.load()->state.load(), AudioStreamingBufferBase::Requested);
    EXPECT_EQ(b.pendingStreamingWakeups(), 2);
}

TEST(AudioStreamingBuffer, ClaimsByPosition)
{
    HeldBuffer held(kChunk); // two index entries: frames 0 .. 88199
    AudioStreamingBufferBase& b = held.buffer;
    struct Case
    {
        int64_t frame;
        bool found;
        int64_t start;
    } const cases[] = {
        {-1, false, 0},
        {0, true, 0},
        {44099, true, 0},
        {44100, true, kChunk} /* = length */,
        {88199, true, kChunk},
        {88200, false, 0},
        {int64_t(1) << 40, false, 0},
    };
    for (const Case& c : cases) {
        ChunkRef ref = b.getChunkForPosition(c.frame);
        ASSERT_EQ(bool(ref), c.found) << c.frame;
        if (ref) {
            EXPECT_EQ(ref->startFrame.load(), c.start) << c.frame;
        }
    }
    ChunkRef first = b.getChunkForPosition(100);
    ChunkRef second = b.getChunkForPosition(44099);
    EXPECT_EQ(first.get(), second.get()) << "one chunk per index while it is mapped";
}

TEST(AudioStreamingBuffer, ExhaustedPoolStealsFromNoHolder)
{
    HeldBuffer held(12 * kChunk);
    AudioStreamingBufferBase& b = held.buffer;
    // Slot 0 holds blocks 0 and 1; blocks 2 .. 9 take the other eight chunks.
    std::vector<ChunkRef> holds;
    for (int64_t i = 2; i < 10; ++i) {
        holds.push_back(b.getChunkForPosition(i * kChunk + 5));
        ASSERT_TRUE(holds.back()) << i;
    }
    EXPECT_FALSE(b.getChunkForPosition(10 * kChunk)) << "every chunk is held";
    for (int i = 0; i < b.poolSize(); ++i)
        EXPECT_GE(b.chunkAt(i).startFrame.load(), 0) << "a held chunk keeps its position";
    EXPECT_EQ(b.slotAt(0).chunk.load()->startFrame.load(), 0);

    Chunk* freed = holds[3].get();
    holds[3].reset();
    ChunkRef again = b.getChunkForPosition(11 * kChunk);
    ASSERT_TRUE(again);
    EXPECT_EQ(again.get(), freed);
    EXPECT_EQ(again->startFrame.load(), 11 * kChunk);
    EXPECT_EQ(b.chunkIndexEntry(5), AudioStreamingBufferBase::NoChunk)
        << "its old block is unmapped";
}

TEST(AudioStreamingBuffer, RequestsWakeTheStreamingThreadOncePerIdleChunk)
{
    HeldBuffer held(12 * kChunk);
    AudioStreamingBufferBase& b = held.buffer;
    const int before = b.pendingStreamingWakeups();
    ChunkRef chunk = b.getChunkForPosition(4 * kChunk);
    EXPECT_TRUE(b.requestFill(chunk.get()));
    EXPECT_EQ(b.pendingStreamingWakeups(), before + 1);
    EXPECT_FALSE(b.requestFill(chunk.get())) << "already requested";
    b.requestFrame(4 * kChunk + 1);
    EXPECT_EQ(b.pendingStreamingWakeups(), before + 1);

    b.startThreads();
    ASSERT_TRUE(waitUntil([&] { return chunk->filled.load() == 1; }));
    EXPECT_FALSE(b.requestFill(chunk.get())) << "already decoded";
}

TEST(AudioStreamingBuffer, RequestedChunkClaimedElsewhereIsDecodedForItsNewPosition)
{
    HeldBuffer held(12 * kChunk);
    AudioStreamingBufferBase& b = held.buffer;
    Chunk* first = b.slotAt(0).chunk.load();
    ASSERT_EQ(first->state.load(), AudioStreamingBufferBase::Requested);
    // The slot moves on: blocks 0 and 1 stay requested with nobody holding them.
    b.prepareSlot(0, 6 * kChunk);
    std::vector<ChunkRef> holds;
    for (int64_t i : {2, 3, 4, 8, 10})
        holds.push_back(b.getChunkForPosition(i * kChunk));
    // No chunk without a position is left, so the claim takes the first free one: the one
    // requested for block 0.
    ChunkRef reused = b.getChunkForPosition(9 * kChunk);
    ASSERT_EQ(reused.get(), first);
    EXPECT_EQ(b.chunkIndexEntry(0), AudioStreamingBufferBase::NoChunk);

    b.startThreads();
    b.requestFill(reused.get());
    ASSERT_TRUE(waitUntil([&] { return reused->filled.load() == 1; }));
    EXPECT_EQ(reused->samples[0], rampLeft(9 * kChunk));
    EXPECT_EQ(reused->samples[kChunk - 1], rampLeft(10 * kChunk - 1));
    // Block 0 gets its own chunk again and its own audio.
    ASSERT_TRUE(waitUntil([&] { return b.isAvailable(10); }));
    EXPECT_TRUE(rampAt(b, 10));
}

TEST(AudioStreamingBuffer, ReaderWindowMovesOncePerChunkChange)
{
    HeldBuffer held(12 * kChunk);
    AudioStreamingBufferBase& b = held.buffer;
    bool ready = true;
    EXPECT_TRUE(rampAt(b, 3 * kChunk + 44099, &ready));
    EXPECT_FALSE(ready) << "claimed, not decoded yet: silence, not the chunk's old audio";
    const Chunk* third = b.readerCurrent();
    ASSERT_TRUE(third);
    const int wakes = b.pendingPlayHeadWakeups();
    b.readSample(3 * kChunk + 44099, std::array<float, 2>().data());
    EXPECT_EQ(b.pendingPlayHeadWakeups(), wakes) << "same chunk: the window stays";

    float out[2];
    b.readSample(4 * kChunk, out);
    EXPECT_EQ(b.pendingPlayHeadWakeups(), wakes + 1);
    EXPECT_EQ(b.readerPrevious(), third);
    EXPECT_EQ(third->useCount.load(), 1) << "the chunk left stays held as the previous one";
    b.readSample(5 * kChunk, out);
    EXPECT_EQ(third->useCount.load(), 0) << "released at the next change";

    struct Case
    {
        int64_t frame;
    } const outside[] = {{-1}, {12 * kChunk + 1}, {int64_t(1) << 50}};
    for (const Case& c : outside) {
        out[0] = out[1] = 1.0f;
        EXPECT_TRUE(b.readSample(c.frame, out)) << c.frame;
        EXPECT_EQ(out[0], 0.0f);
        EXPECT_EQ(out[1], 0.0f);
    }
}

TEST(AudioStreamingBuffer, PlayHeadStreamerDecodesTheChunkUnderTheReaderAndItsNeighbours)
{
    TrackDeckStreamingBuffer b;
    b.setSource(std::make_unique<RampSource>(20 * kChunk), 20 * kChunk);
    const int64_t frame = 7 * kChunk + 123;
    float out[2];
    b.readSample(frame, out); // a jump: wakes the Playhead Streamer
    auto filled = [&](int64_t block) {
        const uint8_t entry = b.chunkIndexEntry(block);
        return entry != AudioStreamingBufferBase::NoChunk && b.chunkAt(entry).filled.load() == 1;
    };
    ASSERT_TRUE(waitUntil([&] { return filled(6) && filled(7) && filled(8); }));
    ASSERT_TRUE(waitUntil([&] { return b.headPrevious() && b.headNext(); }));
    EXPECT_EQ(b.headPrevious()->startFrame.load(), 6 * kChunk);
    EXPECT_EQ(b.headNext()->startFrame.load(), 8 * kChunk);
    EXPECT_TRUE(rampAt(b, frame));
}

TEST(AudioStreamingBuffer, PositionsAreExactBeyond32Bits)
{
    // A track of 5,000,000,000 frames (31 hours at 44.1 kHz).
    const int64_t length = 5000000000;
    TrackDeckStreamingBuffer b;
    b.setSource(std::make_unique<RampSource>(length), length);
    EXPECT_EQ(b.chunkIndexSize(), (length + kChunk) / kChunk);
    for (int64_t frame :
         {(int64_t(1) << 31) - 1, int64_t(1) << 31, (int64_t(1) << 32) - 3, length - 1}) {
        ASSERT_TRUE(waitUntil([&] {
            return b.isAvailable(frame - 2) && b.isAvailable(std::min(frame + 2, length));
        })) << frame;
        for (int64_t f = frame - 2; f <= std::min(frame + 2, length - 1); ++f)
            EXPECT_TRUE(rampAt(b, f)) << f;
    }
    float out[2] = {1.0f, 1.0f};
    EXPECT_TRUE(b.readSample(length + 1, out));
    EXPECT_EQ(out[0], 0.0f);
}

TEST(AudioStreamingBuffer, PlaysThroughATrackFileSampleBySample)
{
    qbtest::TempDir dir;
    const int64_t length = 5 * kChunk + 777;
    const QString path = dir.filePath("ramp.wav");
    ASSERT_TRUE(qbtest::WavFile::write(path, makeRamp(length)));
    auto decoder = openDecoder(path);
    ASSERT_TRUE(decoder);
    ASSERT_EQ(decoder->lengthInFrames(), length);

    TrackDeckStreamingBuffer b;
    b.setSource(std::make_unique<CompressedAudioSource>(std::move(decoder)), length);
    // The reading thread plays like the audio thread, holding at a frame until it is decoded.
    std::atomic<int64_t> mismatches{0};
    std::atomic<int64_t> waits{0};
    std::thread reader([&] {
        for (int64_t frame = 0; frame <= length + 1; ++frame) {
            float out[2];
            bool ready = b.readSample(frame, out);
            if (!ready) {
                ++waits;
                if (!waitUntil([&] { return b.isAvailable(frame); }))
                    break;
                ready = b.readSample(frame, out);
            }
            const bool inside = frame < length;
            const float left = inside ? rampLeft(frame) : 0.0f;
            const float right = inside ? rampRight(frame) : 0.0f;
            if (!ready || out[0] != left || out[1] != right)
                ++mismatches;
        }
    });
    reader.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(AudioStreamingBuffer, JumpingReaderNeverGetsAnotherPositionsAudio)
{
    // Ten chunks for a 60-second track: chunks are re-claimed all the time while one thread
    // jumps and reads and another keeps moving the prefetch slot.
    PlayerStreamingBuffer b;
    const int64_t length = 60 * kChunk;
    b.setSource(std::make_unique<RampSource>(length), length);
    std::atomic<bool> done{false};
    std::atomic<int64_t> wrong{0};
    std::atomic<int64_t> good{0};
    std::thread control([&] {
        std::mt19937 random(7);
        while (!done.load()) {
            const int64_t frame = int64_t(random() % uint32_t(length));
            b.prepareSlot(0, frame);
            b.isPrepared(0, frame);
        }
    });
    std::thread reader([&] {
        std::mt19937 random(11);
        for (int jump = 0; jump < 400; ++jump) {
            const int64_t start = int64_t(random() % uint32_t(length - 1000));
            // Every tenth jump waits for its audio (however slow the machine), so that some
            // reads are checked against the audio and not only against silence.
            if (jump % 10 == 0)
                waitUntil([&] { return b.isAvailable(start); }, std::chrono::seconds(2));
            else
                b.isAvailable(start);
            for (int64_t frame = start; frame < start + 1000; ++frame) {
                bool ready = false;
                if (!rampAt(b, frame, &ready))
                    ++wrong;
                else if (ready)
                    ++good;
            }
        }
    });
    reader.join();
    done.store(true);
    control.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(good.load(), 0);
}

TEST(AudioStreamingBuffer, SourceChangesWhileReadingGiveEitherTrackOrSilence)
{
    // Sources of both orientations and very different lengths (one longer than the first index
    // table) are swapped in while a thread reads without pause.
    TrackDeckStreamingBuffer b;
    std::atomic<bool> done{false};
    std::atomic<int64_t> wrong{0};
    std::thread reader([&] {
        std::mt19937 random(3);
        while (!done.load()) {
            const int64_t start = int64_t(random() % uint32_t(90 * kChunk));
            for (int64_t frame = start; frame < start + 500; ++frame) {
                float out[2];
                if (b.readSample(frame, out)) {
                    const bool silent = out[0] == 0.0f && out[1] == 0.0f;
                    const bool ramp = out[0] == rampLeft(frame) && out[1] == rampRight(frame);
                    if (!silent && !ramp)
                        ++wrong;
                }
            }
        }
    });
    const int64_t lengths[] = {90 * kChunk, 0, 10 * kChunk, 5000 * kChunk, 44100, 90 * kChunk, 0};
    for (int round = 0; round < 3; ++round) {
        for (int64_t length : lengths) {
            b.setSource(length ? std::make_unique<RampSource>(length) : nullptr, length);
            ASSERT_TRUE(waitUntil([&] { return length == 0 || b.isAvailable(0); }));
        }
    }
    done.store(true);
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(AudioStreamingBuffer, SourceChangeWaitsForRunningPassesAndFreesEveryChunk)
{
    PlayerStreamingBuffer b;
    std::atomic<int> readsFinished{0};
    auto gated = std::make_unique<RampSource>(20 * kChunk, false, &readsFinished);
    RampSource* source = gated.get();
    b.setSource(std::move(gated), 20 * kChunk); // "Audio Streaming" blocks on slot 0's request
    float out[2];
    b.readSample(9 * kChunk, out); // the Playhead Streamer blocks too
    ASSERT_TRUE(source->waitForWaiting(2));

    std::atomic<int> readsWhenReplaced{-1};
    std::thread loader([&] {
        b.setSource(std::make_unique<RampSource>(20 * kChunk), 20 * kChunk);
        readsWhenReplaced.store(readsFinished.load());
    });
    source->openGate();
    loader.join();
    EXPECT_GE(readsWhenReplaced.load(), 2) << "the change waited for both passes";

    // The reader's next read lets go of the old track's chunk; then every chunk but the two of
    // slot 0 (one of them also under the reader) can be claimed for other blocks.
    b.readSample(0, out);
    std::vector<ChunkRef> all;
    for (int64_t i = 2; i < 2 + 8; ++i)
        all.push_back(b.getChunkForPosition(i * kChunk));
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_TRUE(all[i]) << "block " << i + 2;
}

TEST(AudioStreamingBuffer, DestructionAbortsDecodesInProgress)
{
    std::atomic<int> readsFinished{0};
    auto gated = std::make_unique<RampSource>(20 * kChunk, false, &readsFinished);
    RampSource* source = gated.get();
    {
        PlayerStreamingBuffer b;
        b.setSource(std::move(gated), 20 * kChunk);
        float out[2];
        b.readSample(9 * kChunk, out);
        ASSERT_TRUE(source->waitForWaiting(2));
        EXPECT_EQ(readsFinished.load(), 0);
        // Leaving the scope closes the source, which lets both blocked reads return.
    }
    // The buffer is gone only after both decodes in progress came back.
    EXPECT_GE(readsFinished.load(), 2);
}
