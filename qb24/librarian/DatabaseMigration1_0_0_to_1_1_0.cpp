#include "librarian/DatabaseMigration1_0_0_to_1_1_0.h"

#include "librarian/DatabaseMigrationManagerInterface.h"

#include <QByteArray>
#include <QDataStream>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace librarian {

namespace {

// The size of a region without its name.
constexpr std::size_t kRegionFixedBytes = 1 + 8 + 8 + 1 + 1 + 4;
// Regions that the conversion handles.
constexpr std::size_t kConvertedRegions = 8;

double limitedTempo(double tempo)
{
    if (tempo > 240.0)
        return 240.0;
    // 30 or below, and a value that is no number, read as 30.
    return tempo > 30.0 ? tempo : 30.0;
}

void appendDouble(Blob& bytes, double value)
{
    unsigned char raw[8];
    qToLittleEndian(value, raw);
    bytes.insert(bytes.end(), raw, raw + 8);
}

} // namespace

bool DatabaseMigration1_0_0_to_1_1_0::BeatDataHelper::read(const Blob& stored)
{
    const QByteArray data = qUncompress(stored.data(), static_cast<int>(stored.size()));
    QDataStream in(data);
    bool hasFirstBeats = false;
    qint32 rate = 0;
    qint64 count = 0;
    qint64 first1 = 0;
    qint64 first2 = 0;
    double t1 = 0.0;
    double t2 = 0.0;
    in >> hasFirstBeats >> rate >> count;
    if (hasFirstBeats)
        in >> first1 >> first2;
    in >> t1 >> t2;
    if (in.status() != QDataStream::Ok)
        return false;
    sampleRate = rate;
    sampleCount = static_cast<double>(count);
    firstBeat1 = static_cast<double>(first1);
    firstBeat2 = static_cast<double>(first2);
    tempo1 = limitedTempo(t1);
    tempo2 = limitedTempo(t2);
    return true;
}

bool DatabaseMigration1_0_0_to_1_1_0::LoopDataHelper::read(const Blob& stored)
{
    regions.clear();
    if (stored.size() < 8)
        return false;
    const std::uint64_t count = qFromLittleEndian<quint64>(stored.data());
    std::size_t at = 8;
    // Every region takes at least its fixed bytes: a larger count runs past the value.
    if (count > (stored.size() - at) / kRegionFixedBytes)
        return false;
    regions.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::size_t nameLength = stored[at];
        if (stored.size() - at < kRegionFixedBytes + nameLength)
            return false;
        LoopRegionHelper region;
        region.name.assign(reinterpret_cast<const char*>(&stored[at + 1]), nameLength);
        at += 1 + nameLength;
        region.loopIn = qFromLittleEndian<double>(&stored[at]);
        region.loopOut = qFromLittleEndian<double>(&stored[at + 8]);
        region.loopInSet = stored[at + 16];
        region.loopOutSet = stored[at + 17];
        std::copy_n(&stored[at + 18], 4, region.colour.begin());
        at += 22;
        regions.push_back(std::move(region));
    }
    return true;
}

Blob DatabaseMigration1_0_0_to_1_1_0::LoopDataHelper::write() const
{
    Blob bytes(8);
    qToLittleEndian(static_cast<quint64>(regions.size()), bytes.data());
    for (const LoopRegionHelper& region : regions) {
        const std::size_t nameLength = std::min<std::size_t>(region.name.size(), 255);
        bytes.push_back(static_cast<unsigned char>(nameLength));
        bytes.insert(bytes.end(), region.name.begin(), region.name.begin() + nameLength);
        appendDouble(bytes, region.loopIn);
        appendDouble(bytes, region.loopOut);
        bytes.push_back(region.loopInSet);
        bytes.push_back(region.loopOutSet);
        bytes.insert(bytes.end(), region.colour.begin(), region.colour.end());
    }
    return bytes;
}

void DatabaseMigration1_0_0_to_1_1_0::LoopDataHelper::convertToSamples(
    const BeatDataHelper& beats)
{
    const std::size_t converted = std::min(regions.size(), kConvertedRegions);
    for (std::size_t i = 0; i < converted; ++i) {
        LoopRegionHelper& region = regions[i];
        if (!region.loopInSet || !region.loopOutSet)
            continue;
        if (beats.sampleRate <= 0.0) {
            region.loopIn = 0.0;
            region.loopOut = 0.0;
            continue;
        }
        const double samplesPerBeat = beats.sampleRate * 60.0 / beats.tempo1;
        region.loopIn = beats.firstBeat1 + samplesPerBeat * region.loopIn;
        region.loopOut = beats.firstBeat1 + samplesPerBeat * region.loopOut;
    }
}

int DatabaseMigration1_0_0_to_1_1_0::runFirstPass(Database& database, DatabaseInterruptor,
                                                  DatabaseMigrationManagerInterface&)
{
    return checkEarlyConnections(database);
}

int DatabaseMigration1_0_0_to_1_1_0::runSecondPass(Database& database,
                                                   DatabaseInterruptor interruptor,
                                                   DatabaseMigrationManagerInterface& manager)
{
    return rewritePerformanceBlobs(
        database, interruptor, manager, [&](long long id, PerformanceBlobs& blobs) {
            // Zero-byte values hold no tempo and no region to convert.
            if (!blobs.beatData || !blobs.loops || blobs.beatData->empty() ||
                blobs.loops->empty())
                return int(Success);
            BeatDataHelper beats;
            LoopDataHelper loops;
            if (!beats.read(*blobs.beatData))
                return damagedValue(database, id, "beat data", blobs.beatData->size());
            if (!loops.read(*blobs.loops))
                return damagedValue(database, id, "loops", blobs.loops->size());
            loops.convertToSamples(beats);
            blobs.loops = loops.write();
            return int(Success);
        });
}

} // namespace librarian
