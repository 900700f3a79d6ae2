#include "didiro/trackdata/BeatGrid.h"

#include "tables/LoggingCategories.h"

#include <QDataStream>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

constexpr int headerBytes = 17; // sample rate, length, valid flag
constexpr int anchorBytes = int(sizeof(BeatAnchor));

double bigEndianDouble(const char* p)
{
    const quint64 bits = qFromBigEndian<quint64>(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

BeatAnchor littleEndianAnchor(const char* p)
{
    BeatAnchor a;
    const quint64 bits = qFromLittleEndian<quint64>(p);
    std::memcpy(&a.samplePosition, &bits, sizeof a.samplePosition);
    a.beatIndex = qFromLittleEndian<qint64>(p + 8);
    a.beatsToNextAnchor = qFromLittleEndian<quint32>(p + 16);
    a.padding = 0;
    return a;
}

void appendLittleEndian(QByteArray& out, const BeatAnchor& a)
{
    char record[anchorBytes] = {};
    quint64 bits;
    std::memcpy(&bits, &a.samplePosition, sizeof bits);
    qToLittleEndian<quint64>(bits, record);
    qToLittleEndian<qint64>(a.beatIndex, record + 8);
    qToLittleEndian<quint32>(a.beatsToNextAnchor, record + 16);
    out.append(record, anchorBytes);
}

// Reads one counted anchor list at pos. A count of 0 gives the placeholder anchors. The count is
// checked against the bytes that follow before anything is sized by it.
bool readAnchorList(const QByteArray& blob, int& pos, BeatAnchorCollection::Anchors& out,
                    const char*& fault)
{
    if (blob.size() - pos < 8) {
        fault = "truncated before an anchor count";
        return false;
    }
    const qint64 count = qFromBigEndian<qint64>(blob.constData() + pos);
    pos += 8;
    if (count == 0) {
        out = BeatAnchorCollection::placeholderAnchors();
        return true;
    }
    if (count < 0 || count == 1) {
        fault = "impossible anchor count";
        return false;
    }
    if (count > (blob.size() - pos) / anchorBytes) {
        fault = "anchor count exceeds the data";
        return false;
    }
    out.clear();
    out.reserve(size_t(count));
    for (qint64 i = 0; i < count; ++i, pos += anchorBytes)
        out.push_back(littleEndianAnchor(blob.constData() + pos));
    if (!BeatAnchorCollection::isUsable(out)) {
        fault = "anchors out of order, not finite or without beats";
        return false;
    }
    return true;
}

} // namespace

BeatGrid::BeatGrid(BeatAnchorCollection anchors, double sampleRate, double length, bool valid)
    : m_anchors(std::move(anchors)), m_sampleRate(sampleRate), m_length(length), m_valid(valid)
{}

BeatGrid::BeatGrid(const QByteArray& blob)
{
    zul::refptr<BeatGrid> decoded = fromByteArray(blob);
    if (decoded) {
        m_anchors = decoded->m_anchors;
        m_sampleRate = decoded->m_sampleRate;
        m_length = decoded->m_length;
        m_valid = decoded->m_valid;
    } else {
        setToDefault();
    }
}

void BeatGrid::setToDefault()
{
    zul::refptr<BeatGrid> d = createDefault();
    m_anchors = d->m_anchors;
    m_sampleRate = d->m_sampleRate;
    m_length = d->m_length;
    m_valid = d->m_valid;
}

zul::refptr<BeatGrid> BeatGrid::createDefault()
{
    return createForTrack(44100.0, 0.1, false);
}

zul::refptr<BeatGrid> BeatGrid::createForTrack(double sampleRate, double length, bool valid)
{
    if (!std::isfinite(length))
        throw std::invalid_argument("createForTrack needs a finite length");
    zul::refptr<BeatGrid> grid =
        zul::make_ref<BeatGrid>(BeatAnchorCollection(), sampleRate, length, valid);
    BeatAnchorCollection& c = grid->m_anchors;
    c.setConstantTempo(120.0, length, sampleRate);
    if (length > 0.0) {
        // Beat 0 at sample 0 and beat -4 one bar before it.
        BeatAnchorCollection::Anchors a = c.anchors();
        const double bar =
            (a[1].samplePosition - a[0].samplePosition) / a[0].beatsToNextAnchor * 4.0;
        const double shift = -bar - a[0].samplePosition;
        a.front().samplePosition += shift;
        a.back().samplePosition += shift;
        if (!c.setAnchors(std::move(a)))
            throw std::invalid_argument("createForTrack: the grid cannot be placed");
        c.trimToLength(length);
    }
    c.storeAnchorsAsAnalyzed();
    return grid;
}

zul::refptr<BeatGrid> BeatGrid::fromByteArray(const QByteArray& blob)
{
    const char* fault = nullptr;
    if (blob.size() < headerBytes) {
        fault = "truncated header";
    } else {
        const double sampleRate = bigEndianDouble(blob.constData());
        const double length = bigEndianDouble(blob.constData() + 8);
        const bool valid = blob.at(16) != 0;
        int pos = headerBytes;
        BeatAnchorCollection::Anchors analyzed;
        BeatAnchorCollection::Anchors anchors;
        if (!(std::isfinite(sampleRate) && sampleRate > 0.0))
            fault = "sample rate not positive";
        else if (!std::isfinite(length))
            fault = "length not finite";
        else if (readAnchorList(blob, pos, analyzed, fault) &&
                 readAnchorList(blob, pos, anchors, fault))
            return zul::make_ref<BeatGrid>(
                BeatAnchorCollection(std::move(anchors), std::move(analyzed)), sampleRate, length,
                valid);
    }
    qCWarning(lcBrellixDatabase) << "Corrupt beat data (" << fault << ", " << blob.size()
                                 << "bytes ); the beat grid is not used";
    return nullptr;
}

QByteArray BeatGrid::toByteArray() const
{
    QByteArray header;
    {
        QDataStream out(&header, QIODevice::WriteOnly);
        out << m_sampleRate << m_length << m_valid;
    }
    const auto& analyzed = m_anchors.analyzedAnchors();
    const auto& anchors = m_anchors.anchors();
    QByteArray lists;
    lists.reserve(16 + anchorBytes * int(analyzed.size() + anchors.size()));
    {
        QDataStream out(&lists, QIODevice::WriteOnly);
        out << qint64(analyzed.size());
    }
    for (const BeatAnchor& a : analyzed)
        appendLittleEndian(lists, a);
    char count[8];
    qToBigEndian<qint64>(qint64(anchors.size()), count);
    lists.append(count, 8);
    for (const BeatAnchor& a : anchors)
        appendLittleEndian(lists, a);
    return header + lists;
}

double BeatGrid::averageBpm() const noexcept
{
    const auto& a = m_anchors.anchors();
    const BeatAnchor& first = a.front();
    const BeatAnchor& last = a.back();
    return static_cast<double>(last.beatIndex - first.beatIndex) /
           (last.samplePosition - first.samplePosition) * m_sampleRate * 60.0;
}

BeatSegmentPredicate BeatGrid::makeSegmentEndPredicate(double beat) const noexcept
{
    const auto& a = m_anchors.anchors();
    const auto p = m_anchors.getAnchorIteratorBeforeBeatPosition(beat);
    if (p == a.end() - 2)
        return {};
    return {BeatSegmentPredicate::AtOrAbove, static_cast<double>((p + 1)->beatIndex)};
}

BeatSegmentPredicate BeatGrid::makeSegmentStartPredicate(double beat) const noexcept
{
    if (beat <= 0.0)
        return {};
    const auto p = m_anchors.getAnchorIteratorBeforeBeatPosition(beat);
    return {BeatSegmentPredicate::AtOrBelow, static_cast<double>(p->beatIndex)};
}
