#include "didiro/trackdata/LoopData.h"

#include "didiro/trackdata/BlobReader.h"
#include "tables/LoggingCategories.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

struct StoredRegion
{
    std::string name;
    double loopIn = -1.0;
    double loopOut = -1.0;
    uint8_t inSet = 0;
    uint8_t outSet = 0;
    uint8_t alpha = 0, red = 0, green = 0, blue = 0;
};

void appendLittleEndianDouble(QByteArray& out, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    char bytes[8];
    qToLittleEndian<quint64>(bits, bytes);
    out.append(bytes, 8);
}

} // namespace

LoopData::LoopData()
{
    m_regions.reserve(regionCount);
    // Children, so that they move with the list to the main thread.
    for (uint32_t i = 0; i < regionCount; ++i)
        m_regions.push_back(new LoopRegion(this));
}

LoopData::~LoopData() = default;

LoopRegion& LoopData::region(uint32_t loopRegionIndex) const
{
    if (loopRegionIndex >= m_regions.size())
        throw std::out_of_range("loop region index out of range");
    return *m_regions[loopRegionIndex];
}

std::string LoopData::name(uint32_t i) const
{
    return region(i).name();
}
double LoopData::loopIn(uint32_t i) const
{
    return region(i).loopIn();
}
double LoopData::loopOut(uint32_t i) const
{
    return region(i).loopOut();
}
bool LoopData::loopInSet(uint32_t i) const
{
    return region(i).loopInSet();
}
bool LoopData::loopOutSet(uint32_t i) const
{
    return region(i).loopOutSet();
}
QColor LoopData::color(uint32_t i) const
{
    return region(i).color();
}
bool LoopData::isLoopLocked(uint32_t i) const
{
    return region(i).isLocked();
}
bool LoopData::isFilled(uint32_t i) const
{
    return region(i).isFilled();
}

double LoopData::loopSize(uint32_t i) const
{
    const LoopRegion& r = region(i);
    return r.isFilled() ? r.loopOut() - r.loopIn() : 0.0;
}

bool LoopData::inAndOutSane(uint32_t i) const
{
    const LoopRegion& r = region(i);
    return std::isfinite(r.loopIn()) && std::isfinite(r.loopOut());
}

bool LoopData::isValidLoopRegion(uint32_t i) const
{
    return isFilled(i) && inAndOutSane(i);
}

LoopRegion* LoopData::loopRegion(uint32_t i) const
{
    return i < m_regions.size() ? m_regions[i] : nullptr;
}

void LoopData::setName(uint32_t i, const std::string& name)
{
    LoopRegion& r = region(i);
    if (r.name() == name)
        return;
    r.setName(name);
    emit nameChanged();
}

void LoopData::setLoopIn(uint32_t i, double positionInSamples)
{
    LoopRegion& r = region(i);
    if (r.loopIn() == positionInSamples)
        return;
    r.setLoopIn(positionInSamples);
    emit changed();
}

void LoopData::setLoopOut(uint32_t i, double positionInSamples)
{
    LoopRegion& r = region(i);
    if (r.loopOut() == positionInSamples)
        return;
    r.setLoopOut(positionInSamples);
    emit changed();
}

void LoopData::unsetLoopIn(uint32_t i)
{
    LoopRegion& r = region(i);
    if (!r.loopInSet())
        return;
    r.unsetLoopIn();
    emit changed();
}

void LoopData::unsetLoopOut(uint32_t i)
{
    LoopRegion& r = region(i);
    if (!r.loopOutSet())
        return;
    r.unsetLoopOut();
    emit changed();
}

void LoopData::setFilled(uint32_t i, bool filled)
{
    LoopRegion& r = region(i);
    if (r.isFilled() == filled)
        return;
    r.setFilled(filled);
    emit changed();
}

void LoopData::setColor(uint32_t i, const QColor& color)
{
    LoopRegion& r = region(i);
    if (r.m_alpha == uint8_t(color.alpha()) && r.m_red == uint8_t(color.red()) &&
        r.m_green == uint8_t(color.green()) && r.m_blue == uint8_t(color.blue()))
        return;
    r.setColor(color);
    emit colorChanged();
}

void LoopData::setLoopRegion(uint32_t i, double inSamplePos, double outSamplePos, bool filled)
{
    LoopRegion& r = region(i);
    if (r.loopIn() == inSamplePos && r.loopOut() == outSamplePos && r.isFilled() == filled)
        return;
    r.setLoopIn(inSamplePos);
    r.setLoopOut(outSamplePos);
    r.setFilled(filled);
    emit changed();
}

void LoopData::removeLoopRegion(uint32_t i)
{
    LoopRegion& r = region(i);
    if (!r.isFilled())
        return;
    r.unlock();
    r.setName(std::string());
    emit nameChanged();
    r.unsetLoopIn();
    r.unsetLoopOut();
    emit changed();
}

void LoopData::clearLoops()
{
    for (uint32_t i = 0; i < count(); ++i)
        removeLoopRegion(i);
}

bool LoopData::lockLoop(uint32_t i)
{
    LoopRegion& r = region(i);
    if (!r.lock())
        return false;
    emit changed();
    return true;
}

void LoopData::unlockLoop(uint32_t i)
{
    LoopRegion& r = region(i);
    if (!r.isLocked())
        return;
    r.unlock();
    emit changed();
}

QByteArray LoopData::toBlob() const
{
    QByteArray blob;
    char count[8];
    qToLittleEndian<quint64>(quint64(m_regions.size()), count);
    blob.append(count, 8);
    for (const LoopRegion* r : m_regions) {
        const int length = int(std::min<size_t>(r->m_name.size(), 255));
        blob.append(char(length));
        blob.append(r->m_name.data(), length);
        appendLittleEndianDouble(blob, r->m_loopIn);
        appendLittleEndianDouble(blob, r->m_loopOut);
        const char tail[6] = {char(r->m_loopInSet), char(r->m_loopOutSet), char(r->m_alpha),
                              char(r->m_red),       char(r->m_green),      char(r->m_blue)};
        blob.append(tail, 6);
    }
    return blob;
}

bool LoopData::decodeFrom(const QByteArray& blob)
{
    BlobReader in(blob);
    quint64 storedCount = 0;
    if (in.littleEndian(storedCount) && storedCount != regionCount) {
        qCWarning(lcBrellixDatabase) << "Wrong number of loop regions in database";
        return false;
    }
    std::vector<StoredRegion> stored(regionCount);
    for (StoredRegion& s : stored) {
        uint8_t length = 0;
        in.byte(length) && in.text(s.name, length) && in.littleEndianDouble(s.loopIn) &&
            in.littleEndianDouble(s.loopOut) && in.byte(s.inSet) && in.byte(s.outSet) &&
            in.byte(s.alpha) && in.byte(s.red) && in.byte(s.green) && in.byte(s.blue);
    }
    if (in.failed()) {
        qCWarning(lcBrellixDatabase)
            << "Truncated loop region data in database (" << blob.size() << "bytes)";
        return false;
    }
    for (uint32_t i = 0; i < regionCount; ++i) {
        LoopRegion& r = *m_regions[i];
        const StoredRegion& s = stored[i];
        r.unlock();
        r.m_name = s.name;
        r.m_loopIn = s.loopIn;
        r.m_loopOut = s.loopOut;
        r.m_loopInSet = s.inSet != 0;
        r.m_loopOutSet = s.outSet != 0;
        r.m_alpha = s.alpha;
        r.m_red = s.red;
        r.m_green = s.green;
        r.m_blue = s.blue;
        emit r.nameChanged();
        emit r.inPositionChanged();
        emit r.outPositionChanged();
        emit r.isFilledChanged();
    }
    emit changed();
    return true;
}
