#include "didiro/stream/AudioStreamingBufferBase.h"

#include "statemap/base/CpuAffinity.h"
#include "tables/LoggingCategories.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// Index tables hold at least this many entries (68 minutes of a track), so that most source
// changes reuse the table in place.
constexpr int64_t kMinTableEntries = 4096;

} // namespace

// --- threads -----------------------------------------------------------------------------------

AudioStreamingBufferBase::StreamingThread::StreamingThread(AudioStreamingBufferBase* owner,
                                                           std::atomic<int>* starts)
    : buffer(owner), m_starts(starts)
{
    setObjectName(QStringLiteral("Audio Streaming"));
}

void AudioStreamingBufferBase::StreamingThread::run()
{
    // The n-th thread of this kind and buffer size (counting from 1) runs on CPU n mod 4.
    const int n = m_starts->fetch_add(1) + 1;
    zul::setCpuAffinity(n % 4);
    for (;;) {
        if (stop.load())
            break;
        wake.acquire();
        if (stop.load())
            break;
        buffer->streamingPass(stop);
    }
    exited.store(true);
}

AudioStreamingBufferBase::PlayHeadStreamingThread::PlayHeadStreamingThread(
    AudioStreamingBufferBase* owner, std::atomic<int>* starts)
    : buffer(owner), m_starts(starts)
{
    setObjectName(QStringLiteral("Playhead Streamer"));
}

void AudioStreamingBufferBase::PlayHeadStreamingThread::run()
{
    const int n = m_starts->fetch_add(1) + 1;
    zul::setCpuAffinity(n % 4);
    for (;;) {
        if (stop.load())
            break;
        wake.acquire();
        if (stop.load())
            break;
        buffer->playHeadPass(stop);
    }
    exited.store(true);
}

// --- construction ------------------------------------------------------------------------------

AudioStreamingBufferBase::ChunkIndexTable::ChunkIndexTable(int64_t entryCount)
    : capacity(entryCount), entries(new std::atomic<uint8_t>[size_t(entryCount)])
{
    for (int64_t i = 0; i < entryCount; ++i)
        entries[i].store(NoChunk, std::memory_order_relaxed);
}

AudioStreamingBufferBase::AudioStreamingBufferBase(const Layout& layout, ThreadStart threadStart)
    : m_chunkFrames(layout.chunkFrames), m_poolSize(layout.poolSize), m_slotCount(layout.slotCount),
      m_streamingThread(std::make_unique<StreamingThread>(this, layout.streamingStarts)),
      m_playHeadThread(std::make_unique<PlayHeadStreamingThread>(this, layout.playHeadStarts)),
      m_slots(new PrefetchSlot[size_t(std::max(layout.slotCount, 1))]),
      m_sampleMemory(new float[size_t(layout.poolSize) * 2 * size_t(layout.chunkFrames)]()),
      m_chunks(new Chunk[size_t(layout.poolSize)])
{
    {
        std::unique_lock<std::shared_mutex> lock(m_lock);
        for (int i = 0; i < m_poolSize; ++i) {
            Chunk& chunk = m_chunks[i];
            chunk.samples = m_sampleMemory.get() + size_t(i) * 2 * size_t(m_chunkFrames);
            chunk.index = uint8_t(i);
        }
    }
    m_workList.reserve(64);
    if (threadStart == ThreadStart::Now)
        startThreads();
}

AudioStreamingBufferBase::~AudioStreamingBufferBase()
{
    closeSource();
    m_playHeadThread->stop.store(true);
    m_playHeadThread->wake.release();
    m_streamingThread->stop.store(true);
    m_streamingThread->wake.release();
    m_playHeadThread->quit();
    m_streamingThread->quit();
    m_playHeadThread->wait();
    m_streamingThread->wait();
    (void)m_playHeadThread->exited.load();
    (void)m_streamingThread->exited.load();

    dropChunk(m_readerPrevious.exchange(nullptr));
    dropChunk(m_readerCurrent.exchange(nullptr));
    dropChunk(m_headPrevious.exchange(nullptr));
    dropChunk(m_headNext.exchange(nullptr));
    for (int i = 0; i < m_slotCount; ++i) {
        dropChunk(m_slots[i].chunk.exchange(nullptr));
        dropChunk(m_slots[i].previous.exchange(nullptr));
        dropChunk(m_slots[i].next.exchange(nullptr));
    }
}

void AudioStreamingBufferBase::startThreads()
{
    if (!m_streamingThread->isRunning() && !m_streamingThread->isFinished())
        m_streamingThread->start(QThread::NormalPriority);
    if (!m_playHeadThread->isRunning() && !m_playHeadThread->isFinished())
        m_playHeadThread->start(QThread::NormalPriority);
}

// --- claiming ----------------------------------------------------------------------------------

bool AudioStreamingBufferBase::holds(const Chunk* chunk, int64_t frame,
                                     uint32_t generation) const noexcept
{
    if (!chunk || chunk->state.load() == Recycling || chunk->generation.load() != generation)
        return false;
    const int64_t start = chunk->startFrame.load();
    return start >= 0 && start <= frame && frame < start + m_chunkFrames;
}

uint8_t AudioStreamingBufferBase::chunkIndexEntry(int64_t index) const
{
    const ChunkIndexTable* table = m_table.load();
    if (!table || index < 0 || index >= std::min(m_chunkIndexSize.load(), table->capacity))
        return NoChunk;
    return table->entries[index].load();
}

void AudioStreamingBufferBase::unmap(int64_t index, uint8_t chunkIndex) noexcept
{
    ChunkIndexTable* table = m_table.load();
    if (!table || index < 0 || index >= table->capacity)
        return;
    // Only this chunk's own entry is cleared: another chunk may hold the index by now.
    uint8_t expected = chunkIndex;
    table->entries[index].compare_exchange_strong(expected, NoChunk);
}

AudioStreamingBufferBase::ChunkRef AudioStreamingBufferBase::getChunkForPosition(int64_t frame)
{
    if (frame < 0)
        return ChunkRef();
    ChunkIndexTable* table = m_table.load();
    if (!table)
        return ChunkRef();
    const int64_t index = frame / m_chunkFrames;
    if (index >= std::min(m_chunkIndexSize.load(), table->capacity))
        return ChunkRef();
    const uint32_t generation = m_generation.load();
    const int64_t start = index * m_chunkFrames;

    // A chunk mapped for the index counts only when, once held, it still belongs to this
    // generation and this very position (it may have been re-claimed since the entry was read).
    ChunkRef kept;
    const uint8_t mapped = table->entries[index].load();
    if (mapped < m_poolSize) {
        kept = ChunkRef::retain(&m_chunks[mapped]);
        if (kept->state.load() != Recycling && kept->generation.load() == generation &&
            kept->startFrame.load() == start)
            return kept;
    }

    // Chunks that hold no position are taken first, so that decoded audio nobody holds stays
    // mapped as long as the pool has room; only then is such a chunk re-claimed. Both walks
    // start at the first chunk.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < m_poolSize; ++i) {
            Chunk& chunk = m_chunks[i];
            if (chunk.useCount.load() != 0 || (pass == 0 && chunk.startFrame.load() >= 0))
                continue;
            int32_t previousState = Idle;
            if (!chunk.state.compare_exchange_strong(previousState, Recycling)) {
                previousState = Requested;
                if (!chunk.state.compare_exchange_strong(previousState, Recycling))
                    continue;
            }
            // Someone took a hold between the test and the swap: give the chunk back untouched.
            if (chunk.useCount.load() != 0) {
                chunk.state.store(previousState);
                if (previousState == Requested)
                    m_streamingThread->wake.release(); // a pass may have skipped it meanwhile
                continue;
            }
            // Held from here on, so that no other claim can take it before it is registered.
            chunk.useCount.fetch_add(1);
            ChunkRef claimed = ChunkRef::adopt(&chunk);
            const int64_t oldStart = chunk.startFrame.exchange(-1);
            chunk.filled.store(0);
            chunk.wasRead.store(0);
            chunk.failedFills.store(0);
            if (oldStart >= 0)
                unmap(oldStart / m_chunkFrames, chunk.index);
            chunk.generation.store(generation);
            chunk.startFrame.store(start);
            table->entries[index].store(chunk.index);
            chunk.state.store(Idle);
            return claimed;
        }
    }
    return ChunkRef();
}

bool AudioStreamingBufferBase::requestFill(Chunk* chunk)
{
    if (!chunk || chunk->filled.load() != 0 || chunk->failedFills.load() >= MaxFillAttempts)
        return false;
    int32_t expected = Idle;
    if (!chunk->state.compare_exchange_strong(expected, Requested))
        return false;
    m_streamingThread->wake.release();
    return true;
}

// --- audio thread reads ------------------------------------------------------------------------

bool AudioStreamingBufferBase::readFrom(Chunk* chunk, int64_t frame, float* out) noexcept
{
    chunk->wasRead.store(1, std::memory_order_relaxed);
    if (chunk->filled.load() != 1) {
        out[0] = 0.0f;
        out[1] = 0.0f;
        return false;
    }
    const int64_t offset = frame - chunk->startFrame.load();
    out[0] = chunk->samples[offset];
    out[1] = chunk->samples[m_chunkFrames + offset];
    return true;
}

bool AudioStreamingBufferBase::readSample(int64_t frame, float* out)
{
    if (frame < 0 || frame > m_length.load() || m_chunkIndexSize.load() == 0) {
        out[0] = 0.0f;
        out[1] = 0.0f;
        return true;
    }
    const uint32_t generation = m_generation.load();
    Chunk* current = m_readerCurrent.load();
    if (holds(current, frame, generation))
        return readFrom(current, frame, out);

    if (current && current->generation.load() != generation) {
        // The source changed since the window was taken: let go of the old track's chunks.
        dropChunk(m_readerPrevious.exchange(nullptr));
        dropChunk(m_readerCurrent.exchange(nullptr));
    } else {
        // The current chunk stays held one more step as the previous one.
        dropChunk(m_readerPrevious.exchange(m_readerCurrent.exchange(nullptr)));
    }
    current = getChunkForPosition(frame).release();
    m_readerCurrent.store(current);
    m_playHeadThread->wake.release();
    if (!current) {
        out[0] = 0.0f;
        out[1] = 0.0f;
        return false;
    }
    return readFrom(current, frame, out);
}

void AudioStreamingBufferBase::prepareSlot(int slot, int64_t frame)
{
    if (slot < 0 || slot >= m_slotCount)
        return;
    ChunkRef chunk = getChunkForPosition(frame);
    ChunkRef previous;
    ChunkRef next;
    if (chunk) {
        const int64_t start = chunk->startFrame.load();
        if (start >= m_chunkFrames)
            previous = getChunkForPosition(start - m_chunkFrames);
        next = getChunkForPosition(start + m_chunkFrames);
    }
    requestFill(chunk.get());
    requestFill(previous.get());
    requestFill(next.get());
    PrefetchSlot& s = m_slots[slot];
    dropChunk(s.chunk.exchange(chunk.release()));
    dropChunk(s.previous.exchange(previous.release()));
    dropChunk(s.next.exchange(next.release()));
}

bool AudioStreamingBufferBase::isPrepared(int slot, int64_t frame)
{
    if (frame < 0 || frame > m_length.load() || m_chunkIndexSize.load() == 0)
        return true;
    if (slot < 0 || slot >= m_slotCount)
        return false;
    const uint32_t generation = m_generation.load();
    const PrefetchSlot& s = m_slots[slot];
    for (const std::atomic<Chunk*>* held : {&s.chunk, &s.previous, &s.next}) {
        const Chunk* chunk = held->load();
        if (holds(chunk, frame, generation))
            return chunk->filled.load() == 1;
    }
    prepareSlot(slot, frame);
    return false;
}

bool AudioStreamingBufferBase::isAvailable(int64_t frame)
{
    if (frame < 0 || frame > m_length.load() || m_chunkIndexSize.load() == 0)
        return false;
    ChunkRef chunk = getChunkForPosition(frame);
    if (!chunk)
        return false;
    if (chunk->filled.load() == 1)
        return true;
    requestFill(chunk.get());
    return false;
}

void AudioStreamingBufferBase::requestFrame(int64_t frame)
{
    ChunkRef chunk = getChunkForPosition(frame);
    requestFill(chunk.get());
}

// --- source ------------------------------------------------------------------------------------

void AudioStreamingBufferBase::setSource(std::unique_ptr<AudioSource> source, int64_t length)
{
    if (length < 0)
        length = 0;
    std::unique_ptr<AudioSource> previousSource;
    {
        std::unique_lock<std::shared_mutex> lock(m_lock);
        previousSource = std::move(m_source);
        m_source = std::move(source);
        m_closing.store(false);
        const uint32_t generation = m_generation.fetch_add(1) + 1;

        const int64_t entries = length > 0 ? (length + m_chunkFrames) / m_chunkFrames : 0;
        ChunkIndexTable* table = m_table.load();
        if (entries > 0 && (!table || table->capacity < entries)) {
            // Readers may still look into the old table; it stays until the buffer goes.
            const int64_t capacity =
                std::max({entries, kMinTableEntries, table ? 2 * table->capacity : int64_t(0)});
            m_tables.push_back(std::make_unique<ChunkIndexTable>(capacity));
            m_table.store(m_tables.back().get());
        } else if (table) {
            for (int64_t i = 0; i < table->capacity; ++i)
                table->entries[i].store(NoChunk);
        }
        m_chunkIndexSize.store(entries);
        m_length.store(length);

        for (int i = 0; i < m_slotCount; ++i) {
            dropChunk(m_slots[i].chunk.exchange(nullptr));
            dropChunk(m_slots[i].previous.exchange(nullptr));
            dropChunk(m_slots[i].next.exchange(nullptr));
        }
        dropChunk(m_headPrevious.exchange(nullptr));
        dropChunk(m_headNext.exchange(nullptr));

        // Every chunk nobody holds is freed; one the reader window still holds stays out of the
        // pool until the reader's next read lets go of it.
        for (int i = 0; i < m_poolSize; ++i) {
            Chunk& chunk = m_chunks[i];
            if (chunk.useCount.load() != 0)
                continue;
            int32_t previousState = Idle;
            if (!chunk.state.compare_exchange_strong(previousState, Recycling)) {
                previousState = Requested;
                if (!chunk.state.compare_exchange_strong(previousState, Recycling))
                    continue;
            }
            if (chunk.useCount.load() != 0) {
                chunk.state.store(previousState);
                continue;
            }
            chunk.startFrame.store(-1);
            chunk.filled.store(0);
            chunk.wasRead.store(0);
            chunk.failedFills.store(0);
            chunk.generation.store(generation);
            chunk.state.store(Idle);
        }
    }
    previousSource.reset();
    if (length > 0)
        prepareSlot(0, 0);
}

void AudioStreamingBufferBase::closeSource()
{
    m_closing.store(true);
    if (m_source)
        m_source->close();
}

// --- streaming passes --------------------------------------------------------------------------

bool AudioStreamingBufferBase::fillChunk(Chunk& chunk)
{
    ChunkRef hold = ChunkRef::retain(&chunk);
    const int64_t start = chunk.startFrame.load();
    const int64_t length = m_length.load();
    float* planes[2] = {chunk.samples, chunk.samples + m_chunkFrames};
    int64_t delivered = m_source ? m_source->read(planes, 2, start, m_chunkFrames) : 0;
    delivered = std::clamp<int64_t>(delivered, 0, m_chunkFrames);
    if (delivered < m_chunkFrames) {
        const size_t rest = size_t(m_chunkFrames - delivered);
        std::memset(planes[0] + delivered, 0, rest * sizeof(float));
        std::memset(planes[1] + delivered, 0, rest * sizeof(float));
    }
    // Frames the track has in this chunk. Anywhere but in the chunk holding the end, a short read
    // is a read error; the last chunk may come up short because decoders only estimate the
    // length of some formats, and what they do not deliver there is silence past the end.
    const int64_t expected = std::clamp<int64_t>(length - start, 0, m_chunkFrames);
    const bool holdsEnd = start + m_chunkFrames >= length;
    if (delivered < expected && !holdsEnd) {
        const int32_t attempts = chunk.failedFills.fetch_add(1) + 1;
        if (!m_closing.load() && (attempts == 1 || attempts == MaxFillAttempts)) {
            qCWarning(lcBrellixDidiroTrackdeck).nospace()
                << "Could not decode frames " << start << " to " << (start + expected - 1)
                << " of the track (" << delivered << " of " << expected << " delivered)"
                << (attempts >= MaxFillAttempts ? "; the chunk stays silent" : "");
        }
        return false;
    }
    chunk.filled.store(1);
    return true;
}

void AudioStreamingBufferBase::streamingPass(const std::atomic<bool>& stop)
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    const uint32_t generation = m_generation.load();
    for (int i = 0; i < m_poolSize; ++i) {
        Chunk& chunk = m_chunks[i];
        if (chunk.state.load() != Requested)
            continue;
        chunk.useCount.fetch_add(1);
        int32_t expected = Requested;
        if (chunk.startFrame.load() >= 0 && chunk.generation.load() == generation &&
            chunk.state.compare_exchange_strong(expected, Filling))
            m_workList.push_back(&chunk);
        else
            chunk.useCount.fetch_sub(1);
    }
    // Ascending positions keep compressed decoders reading forwards.
    std::sort(m_workList.begin(), m_workList.end(), [](const Chunk* a, const Chunk* b) {
        return a->startFrame.load() < b->startFrame.load();
    });
    for (Chunk* chunk : m_workList) {
        if (chunk->filled.load() != 1 && !stop.load())
            fillChunk(*chunk);
        chunk->state.store(Idle);
    }
    for (Chunk* chunk : m_workList)
        chunk->useCount.fetch_sub(1);
    m_workList.clear();
}

void AudioStreamingBufferBase::playHeadPass(const std::atomic<bool>& stop)
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    const uint32_t generation = m_generation.load();
    ChunkRef current = ChunkRef::retain(m_readerCurrent.load());
    if (!current)
        return;
    // The window may have moved on and the chunk been re-claimed meanwhile; a chunk of another
    // generation or one being claimed is left alone.
    if (current->state.load() == Recycling || current->generation.load() != generation)
        return;
    const int64_t start = current->startFrame.load();
    if (start < 0)
        return;
    ChunkRef next = getChunkForPosition(start + m_chunkFrames);
    ChunkRef previous =
        start >= m_chunkFrames ? getChunkForPosition(start - m_chunkFrames) : ChunkRef();

    for (Chunk* chunk : {current.get(), next.get(), previous.get()}) {
        if (!chunk || chunk->filled.load() == 1 || chunk->failedFills.load() >= MaxFillAttempts)
            continue;
        int32_t expected = Idle;
        if (!chunk->state.compare_exchange_strong(expected, Filling))
            continue; // requested chunks are left to "Audio Streaming"
        if (chunk->filled.load() != 1 && !stop.load())
            fillChunk(*chunk);
        chunk->state.store(Idle);
    }
    dropChunk(m_headPrevious.exchange(previous.release()));
    dropChunk(m_headNext.exchange(next.release()));
}
