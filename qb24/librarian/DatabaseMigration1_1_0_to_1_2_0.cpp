#include "librarian/DatabaseMigration1_1_0_to_1_2_0.h"

#include "librarian/DatabaseMigrationManagerInterface.h"

#include <QByteArray>
#include <QDataStream>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <limits>

namespace librarian {

namespace {

// A double truncated toward zero into an unsigned 32-bit number: negative values (and values
// that are no number) give 0, values beyond the range its largest value.
std::uint32_t u32(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= 4294967295.0)
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

// Every cue takes at least its length byte, position and colour.
constexpr qint64 kCueFixedBytes = 1 + 8 + 4;

void writeGrid(QDataStream& out, const DatabaseMigration1_1_0_to_1_2_0::BeatGrid& grid)
{
    out << static_cast<qint64>(grid.size());
    for (const auto& anchor : grid) {
        unsigned char raw[16];
        qToLittleEndian(anchor.samplePosition, raw);
        qToLittleEndian(anchor.beatsToNextAnchor, raw + 8);
        qToLittleEndian(anchor.beatIndex, raw + 12);
        out.writeRawData(reinterpret_cast<const char*>(raw), sizeof raw);
    }
}

} // namespace

bool DatabaseMigration1_1_0_to_1_2_0::CueDataHelper::read(const Blob& stored)
{
    cues.clear();
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(stored.data()),
                                                    static_cast<int>(stored.size()));
    QDataStream in(data);
    qint64 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || count < 0 ||
        count > (static_cast<qint64>(stored.size()) - 8) / kCueFixedBytes)
        return false;
    cues.reserve(static_cast<std::size_t>(count));
    for (qint64 i = 0; i < count; ++i) {
        quint8 nameLength = 0;
        in >> nameLength;
        QuickCueHelper cue;
        cue.name.resize(nameLength);
        qint64 position = 0;
        if (in.readRawData(cue.name.data(), nameLength) != nameLength)
            return false;
        in >> position;
        if (in.readRawData(reinterpret_cast<char*>(cue.colour.data()), 4) != 4)
            return false;
        if (in.status() != QDataStream::Ok)
            return false;
        cue.position = static_cast<double>(position);
        cues.push_back(std::move(cue));
    }
    qint64 main1 = 0;
    qint64 main2 = 0;
    in >> main1 >> flag >> main2;
    if (in.status() != QDataStream::Ok)
        return false;
    mainCue1 = static_cast<double>(main1);
    mainCue2 = static_cast<double>(main2);
    return true;
}

Blob DatabaseMigration1_1_0_to_1_2_0::CueDataHelper::write() const
{
    QByteArray data;
    {
        QDataStream out(&data, QIODevice::WriteOnly);
        out << static_cast<qint64>(cues.size());
        for (const QuickCueHelper& cue : cues) {
            const int nameLength = static_cast<int>(std::min<std::size_t>(cue.name.size(), 255));
            out << static_cast<qint8>(nameLength);
            out.writeRawData(cue.name.data(), nameLength);
            out << cue.position;
            out.writeRawData(reinterpret_cast<const char*>(cue.colour.data()), 4);
        }
        out << mainCue1 << flag << mainCue2;
    }
    return Blob(data.begin(), data.end());
}

DatabaseMigration1_1_0_to_1_2_0::BeatGrid
DatabaseMigration1_1_0_to_1_2_0::convertGrid(double tempo, double firstBeat, double sampleRate,
                                             double sampleCount)
{
    BeatGrid grid{};
    BeatAnchor& a0 = grid[0];
    BeatAnchor& a1 = grid[1];
    const double beatsPerSample = tempo / 60.0 / sampleRate;
    const std::uint32_t n = u32((sampleCount - a0.samplePosition) * beatsPerSample);
    a0.beatIndex = u32(beatsPerSample * a0.samplePosition);
    const double m = static_cast<double>(n) + 1.0;
    const double end = m / beatsPerSample + a0.samplePosition;
    double samplesPerBeat = (end - a0.samplePosition) / m;
    double k = std::floor((end - sampleCount) / samplesPerBeat);
    a0.beatsToNextAnchor = u32(m - k);
    a1.samplePosition = end - k * samplesPerBeat;
    a1.beatIndex = u32(m + a0.beatIndex - k);

    // Onto the first beat's place within one 4-beat bar.
    samplesPerBeat = (a1.samplePosition - a0.samplePosition) / a0.beatsToNextAnchor;
    const double bar = 4.0 * samplesPerBeat;
    double phase = std::fmod(firstBeat, bar);
    if (phase < 0.0)
        phase += bar;
    const double shift = phase - a0.samplePosition;
    a0.samplePosition += shift;
    a1.samplePosition += shift;
    a1.beatIndex = u32(a1.samplePosition / samplesPerBeat);
    a0.beatIndex = u32(a0.samplePosition / samplesPerBeat);

    // The last anchor on the first beat at or after the end.
    samplesPerBeat = (a1.samplePosition - a0.samplePosition) / a0.beatsToNextAnchor;
    k = std::floor((a1.samplePosition - sampleCount) / samplesPerBeat);
    a0.beatsToNextAnchor = u32(a0.beatsToNextAnchor - k);
    a1.samplePosition -= k * samplesPerBeat;
    a1.beatIndex = u32(a1.beatIndex - k);
    return grid;
}

Blob DatabaseMigration1_1_0_to_1_2_0::writeBeatData(
    const DatabaseMigration1_0_0_to_1_1_0::BeatDataHelper& beats)
{
    QByteArray data;
    {
        QDataStream out(&data, QIODevice::WriteOnly);
        out << beats.sampleRate << beats.sampleCount << (beats.sampleCount > 1.0);
        writeGrid(out, convertGrid(beats.tempo2, beats.firstBeat2, beats.sampleRate,
                                   beats.sampleCount));
        writeGrid(out, convertGrid(beats.tempo1, beats.firstBeat1, beats.sampleRate,
                                   beats.sampleCount));
    }
    const QByteArray compressed = qCompress(data, -1);
    return Blob(compressed.begin(), compressed.end());
}

int DatabaseMigration1_1_0_to_1_2_0::runFirstPass(Database& database, DatabaseInterruptor,
                                                  DatabaseMigrationManagerInterface&)
{
    return checkEarlyConnections(database);
}

int DatabaseMigration1_1_0_to_1_2_0::runSecondPass(Database& database,
                                                   DatabaseInterruptor interruptor,
                                                   DatabaseMigrationManagerInterface& manager)
{
    return rewritePerformanceBlobs(
        database, interruptor, manager, [&](long long id, PerformanceBlobs& blobs) {
            // Zero-byte values hold nothing to convert.
            if (blobs.beatData && !blobs.beatData->empty()) {
                DatabaseMigration1_0_0_to_1_1_0::BeatDataHelper beats;
                if (!beats.read(*blobs.beatData))
                    return damagedValue(database, id, "beat data", blobs.beatData->size());
                blobs.beatData = writeBeatData(beats);
            }
            if (blobs.quickCues && !blobs.quickCues->empty()) {
                CueDataHelper cues;
                if (!cues.read(*blobs.quickCues))
                    return damagedValue(database, id, "quick cues", blobs.quickCues->size());
                blobs.quickCues = cues.write();
            }
            return int(Success);
        });
}

} // namespace librarian
