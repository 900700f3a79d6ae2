#include "didiro/trackdata/WaveformData.h"

#include "didiro/trackdata/BlobReader.h"
#include "tables/LoggingCategories.h"

#include <QDataStream>

#include <cmath>
#include <cstring>
#include <limits>

template <class Block>
bool WaveformData<Block>::mergeChunk(const QByteArray& chunk)
{
    BlobReader in(chunk);
    qint64 count = 0;
    if (chunk.isEmpty() || (in.bigEndian(count) && count == 0))
        return true;
    qint64 total = 0;
    double perBlock = 0.0;
    in.bigEndian(total) && in.bigEndianDouble(perBlock);
    const size_t held = blocks.size();
    const char* fault = nullptr;
    if (in.failed())
        fault = "truncated header";
    else if (count < 0)
        fault = "negative block count";
    else if (count > (in.remaining() - blockSize) / blockSize)
        fault = "block count exceeds the data";
    else if (total < 0 || total > qint64(std::numeric_limits<uint32_t>::max()))
        fault = "total out of range";
    else if (!(std::isfinite(perBlock) && perBlock > 0.0))
        fault = "samples per block out of range";
    else if (uint64_t(total) < held)
        fault = "total below the blocks already held";
    if (fault) {
        qCWarning(lcBrellixDatabase) << "Corrupt waveform chunk (" << fault << ", " << chunk.size()
                                     << "bytes ); it is not used";
        return false;
    }
    totalBlocks = uint32_t(total);
    samplesPerBlock = perBlock;
    const uint64_t room = uint64_t(total) - held;
    const uint64_t taken = std::min<uint64_t>(uint64_t(count), room);
    const char* data = chunk.constData() + in.position();
    blocks.resize(held + taken);
    if (taken > 0)
        std::memcpy(blocks.data() + held, data, size_t(taken) * blockSize);
    if (room == 0)
        return true;
    std::memcpy(&maximum, data + size_t(count) * blockSize, blockSize);
    return true;
}

template <class Block>
QByteArray WaveformData<Block>::toByteArray() const
{
    if (blocks.empty())
        return QByteArray();
    return encodeChunk(blocks.data(), blocks.size(), totalBlocks, samplesPerBlock, maximum);
}

template <class Block>
QByteArray WaveformData<Block>::encodeChunk(const Block* first, size_t count, uint32_t total,
                                            double samplesPerBlock, const Block& maximum)
{
    QByteArray chunk;
    QDataStream out(&chunk, QIODevice::WriteOnly);
    out << qint64(count);
    if (count == 0)
        return chunk;
    out << qint64(total) << samplesPerBlock;
    out.writeRawData(reinterpret_cast<const char*>(first), int(count) * blockSize);
    out.writeRawData(reinterpret_cast<const char*>(&maximum), blockSize);
    return chunk;
}

template class WaveformData<TriBandRms>;
template class WaveformData<WaveformBlockRms>;
