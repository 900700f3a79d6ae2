#include "didiro/mixer/ChannelRecorder.h"

#include "didiro/mixer/RecorderRing.h"
#include "statemap/base/StateMapLogging.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

ChannelRecorder::ChannelRecorder() : zul::Thread(5) {}

ChannelRecorder::~ChannelRecorder()
{
    // The writer thread uses the members below: stop it before they go.
    zul::Thread::stop();
    closeFile();
}

// ---- Audio thread
// --------------------------------------------------------------------------------

int ChannelRecorder::process(int inputCount, float** input, int outputCount, float** output,
                             int frameCount, int* blockContext, int startFrame)
{
    Q_UNUSED(outputCount);
    Q_UNUSED(blockContext);
    if (input && output)
        passThrough(input, output, frameCount, startFrame);

    // Announce the access before looking at the state, so that stop() can wait for it.
    m_audioBusy.fetch_add(1);
    if (m_state.load() == Recording && frameCount > 0 && inputCount > 0 && input &&
        !m_overflow.load(std::memory_order_relaxed)) {
        RecorderRing* ring = m_ring.get();
        const uint64_t sampleBytes = uint64_t(frameCount) * 4u * uint64_t(inputCount);
        if (!ring || sampleBytes + kBlockHeaderSize > ring->freeSpace()) {
            m_overflow.store(true);
        } else {
            uint8_t header[kBlockHeaderSize];
            qToLittleEndian<quint32>(kBlockMagic, header);
            qToLittleEndian<quint32>(quint32(sampleBytes), header + 4);
            qToLittleEndian<quint16>(quint16(inputCount), header + 8);
            qToLittleEndian<quint16>(quint16(frameCount & 0xFFFF), header + 10);
            ring->put(header, kBlockHeaderSize);
            for (int c = 0; c < inputCount; ++c) {
                const float* samples = input[c];
                if (samples) {
                    ring->put(samples + startFrame, uint32_t(frameCount) * 4u);
                } else {
                    static const float silence[256] = {};
                    for (int done = 0; done < frameCount; done += 256) {
                        const int n = std::min(256, frameCount - done);
                        ring->put(silence, uint32_t(n) * 4u);
                    }
                }
            }
            // The whole block becomes visible at once: the writer never sees half a block.
            ring->publish(uint32_t(sampleBytes) + kBlockHeaderSize);
            m_recordedFrames.fetch_add(uint64_t(frameCount), std::memory_order_relaxed);
        }
    }
    m_audioBusy.fetch_sub(1);
    return 0;
}

// ---- Control
// --------------------------------------------------------------------------------------

QString ChannelRecorder::path() const
{
    QMutexLocker locker(&m_lock);
    return m_path;
}

uint32_t ChannelRecorder::recordingSampleRate() const
{
    const float rate = sampleRate();
    if (!(rate > 0.0f) || !std::isfinite(rate))
        return 0;
    return uint32_t(rate);
}

QStringList ChannelRecorder::partFileNames() const
{
    std::lock_guard<std::mutex> parts(m_partsMutex);
    return m_parts;
}

bool ChannelRecorder::openLocked(const QString& path, uint32_t sampleRate)
{
    if (m_file.isOpen())
        return false;
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCWarning(lcStatemap) << "Couldn't open outputfile !" << path;
        return false;
    }
    m_sampleRateOfFile = sampleRate;
    m_writer.reset(new Wav24Writer(&m_output, 2, Wav24Writer::Dither::Triangular));
    if (!m_writer->open(m_sampleRateOfFile)) {
        qCWarning(lcStatemap) << "Couldn't open outputfile !" << path;
        m_writer.reset();
        m_file.close();
        return false;
    }
    return true;
}

bool ChannelRecorder::open(const QString& path)
{
    QMutexLocker locker(&m_lock);
    if (!openLocked(path, recordingSampleRate()))
        return false;
    m_path = QFileInfo(path).absoluteFilePath();
    std::lock_guard<std::mutex> parts(m_partsMutex);
    m_parts.clear();
    return true;
}

void ChannelRecorder::prepareCapture(uint32_t ringCapacity)
{
    QMutexLocker locker(&m_lock);
    if (m_state.load() == Recording)
        return;
    if (!m_ring || m_ring->capacity() != ringCapacity) {
        m_ring.reset(new RecorderRing(ringCapacity));
        m_block.assign(ringCapacity, 0);
    } else {
        m_ring->clear();
    }
    m_recordedFrames.store(0);
    m_overflow.store(false);
    m_state.store(Open);
}

bool ChannelRecorder::startRecording(const QString& path)
{
    QMutexLocker locker(&m_lock);
    if (m_state.load() != Closed)
        return false;
    if (!open(path))
        return false;
    prepareCapture(recordingSampleRate() * 32u);
    start();
    return m_state.load() == Recording;
}

void ChannelRecorder::start()
{
    QMutexLocker locker(&m_lock);
    if (m_state.load() != Open)
        return;
    try {
        zul::Thread::start();
    } catch (const std::exception& e) {
        qCWarning(lcStatemap) << "Recorder: the writer thread could not start:" << e.what();
        return;
    }
    m_state.store(Recording);
}

void ChannelRecorder::pause()
{
    QMutexLocker locker(&m_lock);
    if (m_state.load() != Recording)
        return;
    m_state.store(Open);
    // A block the audio thread was queueing when the state changed is finished first.
    while (m_audioBusy.load() != 0)
        std::this_thread::yield();
    zul::Thread::stop(); // the writer drains the ring once more before it ends
}

void ChannelRecorder::stop()
{
    QMutexLocker locker(&m_lock);
    if (m_state.load() == Closed)
        return;
    pause();
    closeFile();
    m_state.store(Closed);
}

void ChannelRecorder::closeFile()
{
    if (m_writer) {
        m_writer->close();
        m_writer.reset();
    }
    if (m_file.isOpen())
        m_file.close();
}

// ---- Writer thread
// ---------------------------------------------------------------------------------

void ChannelRecorder::run()
{
    for (;;) {
        if (m_overflow.load()) {
            emit error(DriveTooSlow);
            return;
        }
        if (!drain()) {
            emit error(WriteFailed);
            return;
        }
        if (m_ring && m_ring->fill() != 0)
            continue;
        {
            std::unique_lock<std::mutex> lock(mutex());
            condition().wait_for(lock, std::chrono::milliseconds(100),
                                 [this] { return isStopRequested(); });
        }
        if (isStopRequested()) {
            if (!drain())
                emit error(WriteFailed);
            return;
        }
    }
}

bool ChannelRecorder::drain()
{
    if (!m_writer || !m_ring)
        return true;
    for (;;) {
        const uint32_t fill = m_ring->fill();
        if (fill == 0) {
            if (m_writer->updateDataSize() && m_file.flush())
                return true;
            closeFile();
            return false;
        }
        if (fill < kBlockHeaderSize) {
            // Blocks are published whole; a partial block means the ring is corrupt.
            return false;
        }
        uint8_t header[kBlockHeaderSize];
        m_ring->peek(header, kBlockHeaderSize);
        const uint32_t sampleBytes = qFromLittleEndian<quint32>(header + 4);
        if (qFromLittleEndian<quint32>(header) != kBlockMagic ||
            uint64_t(sampleBytes) + kBlockHeaderSize > fill ||
            uint64_t(sampleBytes) + kBlockHeaderSize > m_block.size())
            return false;
        m_ring->take(m_block.data(), sampleBytes + kBlockHeaderSize);
        if (!writePendingBlock() && !split())
            return false;
    }
}

bool ChannelRecorder::writePendingBlock()
{
    if (!m_writer || !m_file.isOpen())
        return false;
    const uint32_t sampleBytes = qFromLittleEndian<quint32>(m_block.data() + 4);
    const int channels = qFromLittleEndian<quint16>(m_block.data() + 8);
    const uint32_t samples = sampleBytes / 4u;
    if (channels < 1 || samples % uint32_t(channels) != 0)
        return false;
    const int frames = int(samples / uint32_t(channels));
    const qint64 position = m_file.pos();
    if (position < 0 ||
        uint64_t(position) + uint64_t(frames) * uint64_t(m_writer->bytesPerFrame()) >
            m_maximumFileSize.load())
        return false;
    const float* data = reinterpret_cast<const float*>(m_block.data() + kBlockHeaderSize);
    const float* planes[2] = {data, data + (channels > 1 ? frames : 0)};
    return m_writer->writePlanar(planes, channels > 1 ? 2 : 1, frames);
}

bool ChannelRecorder::split()
{
    if (m_writer)
        m_writer->updateDataSize();
    closeFile();
    if (m_state.load() == Closed)
        return false;
    // m_path is written before the writer thread starts and stays until the file is closed by
    // stop(), which waits for this thread; it is read here without the lock (stop() holds it).
    const QFileInfo info(m_path);
    const QDir dir = info.dir();
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString next;
    for (int n = 2;; ++n) {
        next = dir.filePath(base + QStringLiteral(".part") + QString::number(n) + suffix);
        if (!QFileInfo::exists(next))
            break;
    }
    if (!openLocked(next, m_sampleRateOfFile) || !writePendingBlock())
        return false;
    const QString name = QFileInfo(next).fileName();
    {
        std::lock_guard<std::mutex> parts(m_partsMutex);
        m_parts << name;
    }
    emit recordSplit(name);
    return true;
}
