#include "didiro/trackdata/CueData.h"

#include "didiro/trackdata/BlobReader.h"
#include "tables/LoggingCategories.h"

#include <QDataStream>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Sample positions compare within a relative 1e-12: tiny rounding differences are no change,
// while any move of a sample or more is one for tracks of any length. NaN is always a change.
bool samePosition(double a, double b)
{
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

} // namespace

CueData::CueData() : m_cues(cueCount) {}

CueData::~CueData() = default;

const CueEntry& CueData::cue(uint32_t index) const
{
    if (index >= cueCount)
        throw std::out_of_range("quick cue index out of range");
    return m_cues[index];
}

CueEntry& CueData::cueAt(uint32_t index)
{
    if (index >= cueCount)
        throw std::out_of_range("quick cue index out of range");
    return m_cues[index];
}

void CueData::setPosition(uint32_t index, double position)
{
    CueEntry& entry = cueAt(index);
    if (samePosition(position, entry.position))
        return;
    entry.position = position;
    emit changed();
}

void CueData::setName(uint32_t index, const std::string& name)
{
    CueEntry& entry = cueAt(index);
    if (entry.name == name)
        return;
    entry.name = name;
    emit nameChanged();
}

void CueData::setColor(uint32_t index, const QColor& color)
{
    CueEntry& entry = cueAt(index);
    const auto a = uint8_t(color.alpha()), r = uint8_t(color.red()), g = uint8_t(color.green()),
               b = uint8_t(color.blue());
    if (entry.alpha == a && entry.red == r && entry.green == g && entry.blue == b)
        return;
    entry.alpha = a;
    entry.red = r;
    entry.green = g;
    entry.blue = b;
    emit colorChanged();
}

void CueData::clearCues()
{
    for (CueEntry& entry : m_cues)
        entry = CueEntry();
    emit nameChanged();
    emit changed();
}

bool CueData::setMainCuePosition(double position, int sourceIndex)
{
    if (samePosition(position, m_mainCuePosition))
        return false;
    m_mainCuePosition = position;
    emit mainCueChanged(sourceIndex);
    return true;
}

void CueData::resetMainCueToDefault()
{
    m_mainCuePosition = m_defaultMainCuePosition;
    emit mainCueChanged(-1);
    m_mainCueSetByUser = false;
}

QByteArray CueData::toByteArray() const
{
    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    out << qint64(m_cues.size());
    for (const CueEntry& entry : m_cues) {
        const int length = int(std::min<size_t>(entry.name.size(), 255));
        out << quint8(length);
        out.writeRawData(entry.name.data(), length);
        out << entry.position << entry.alpha << entry.red << entry.green << entry.blue;
    }
    out << m_mainCuePosition << m_mainCueSetByUser << m_defaultMainCuePosition;
    return blob;
}

bool CueData::decodeFrom(const QByteArray& blob)
{
    BlobReader in(blob);
    qint64 count = 0;
    if (in.bigEndian(count) && count != qint64(cueCount)) {
        qCWarning(lcBrellixDatabase) << "Wrong number of quick cues in database";
        return false;
    }
    std::vector<CueEntry> cues(cueCount);
    for (CueEntry& entry : cues) {
        uint8_t length = 0;
        if (in.byte(length) && in.text(entry.name, length) && in.bigEndianDouble(entry.position))
            in.byte(entry.alpha) && in.byte(entry.red) && in.byte(entry.green) &&
                in.byte(entry.blue);
    }
    double mainCue = -1.0;
    double defaultMainCue = -1.0;
    uint8_t byUser = 0;
    in.bigEndianDouble(mainCue) && in.byte(byUser) && in.bigEndianDouble(defaultMainCue);
    if (in.failed()) {
        qCWarning(lcBrellixDatabase)
            << "Truncated quick cue data in database (" << blob.size() << "bytes)";
        return false;
    }
    m_cues = std::move(cues);
    m_mainCuePosition = mainCue;
    m_mainCueSetByUser = byUser != 0;
    m_defaultMainCuePosition = defaultMainCue;
    return true;
}
