#include "didiro/core/BeatInfoMessage.h"

#include <QDataStream>

#include <cmath>
#include <cstring>

namespace networkService {

namespace {

constexpr int kBeatInfoStreamVersion = 16; // the Qt 5.4 format
constexpr int kHeaderBytes = 4 + 8 + 4;    // type, time, count
constexpr int kRecordBytes = 4 * 8;

static_assert(sizeof(BeatInfoRecord) == 4 * sizeof(double), "a record holds four doubles");

} // namespace

BeatInfoRecord BeatInfoMessage::makeRecord(double beat, double beatLength, double tempo,
                                           double positionInSamples)
{
    const double v[4] = {beat, beatLength, tempo, positionInSamples};
    BeatInfoRecord record;
    std::memcpy(record.data(), v, sizeof v);
    return record;
}

std::array<double, 4> BeatInfoMessage::values(const BeatInfoRecord& record)
{
    std::array<double, 4> v;
    std::memcpy(v.data(), record.data(), sizeof(double) * 4);
    return v;
}

QByteArray BeatInfoMessage::encode() const
{
    QByteArray bytes;
    if (type == eBeatInfo)
        bytes.reserve(kHeaderBytes + kRecordBytes * count());
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kBeatInfoStreamVersion);
    out.setByteOrder(QDataStream::BigEndian);
    out << type;
    if (type != eBeatInfo)
        return bytes;
    out << qint64(time) << qint32(count());
    for (const BeatInfoRecord& record : records) {
        const std::array<double, 4> v = values(record);
        out << v[0] << v[1] << v[2];
    }
    for (const BeatInfoRecord& record : records)
        out << values(record)[3];
    return bytes;
}

bool BeatInfoMessage::decode(const QByteArray& packet, BeatInfoMessage& message)
{
    if (packet.isEmpty())
        return false;
    QDataStream in(packet);
    in.setVersion(kBeatInfoStreamVersion);
    in.setByteOrder(QDataStream::BigEndian);
    qint32 type = -1;
    in >> type;
    if (in.status() != QDataStream::Ok)
        return false;
    if (type == eSubscribe || type == eUnsubscribe) {
        if (!in.atEnd())
            return false;
        message = BeatInfoMessage();
        message.type = type;
        message.subscribeSeen = type == eSubscribe;
        return true;
    }
    if (type != eBeatInfo)
        return false;
    qint64 time = 0;
    qint32 count = -1;
    in >> time >> count;
    // The count is checked against the bytes that follow before anything is sized from it.
    if (in.status() != QDataStream::Ok || count < 0 || count > kMaxRecords ||
        qint64(packet.size()) != qint64(kHeaderBytes) + qint64(kRecordBytes) * count)
        return false;
    std::vector<std::array<double, 4>> v(size_t(count), std::array<double, 4>{});
    for (auto& record : v)
        in >> record[0] >> record[1] >> record[2];
    for (auto& record : v)
        in >> record[3];
    if (in.status() != QDataStream::Ok)
        return false;
    BeatInfoMessage decoded;
    decoded.type = eBeatInfo;
    decoded.time = time;
    decoded.records.reserve(v.size());
    for (const auto& record : v) {
        for (double value : record)
            if (!std::isfinite(value))
                return false;
        decoded.records.push_back(makeRecord(record[0], record[1], record[2], record[3]));
    }
    message = std::move(decoded);
    return true;
}

} // namespace networkService
