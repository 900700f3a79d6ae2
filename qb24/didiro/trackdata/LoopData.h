// LoopData: the eight stored loop regions of a loaded track, with change signals, and the loop
// blob in which the library's performance data stores them. Owned by the track data and shared by
// zul::refptr; it belongs to the main thread (the track data moves it there), where the loop
// controls and the pads change it. Signals are emitted on the caller's thread.
#pragma once

#include "didiro/trackdata/LoopRegion.h"
#include "statemap/base/refptr.h"

#include <QByteArray>
#include <QColor>
#include <QObject>

#include <cstdint>
#include <string>
#include <vector>

class LoopData : public QObject, public zul::refcounted
{
    Q_OBJECT

public:
    static constexpr uint32_t regionCount = 8;

    LoopData();
    ~LoopData() override;

    // The loop blob (raw, little-endian, not compressed): the region count (8, unsigned 64-bit),
    // per region a name length byte (255 for longer names), that many name bytes, in and out
    // point (doubles), the two set flags and the colour bytes alpha, red, green, blue. The lock
    // is not stored.
    QByteArray toBlob() const;
    // Reads a loop blob into the eight regions (which stay the same objects) and emits, for each,
    // nameChanged(), inPositionChanged(), outPositionChanged() and isFilledChanged(), then
    // changed(); the regions come out unlocked. A count other than 8 ("Wrong number of loop
    // regions in database") or a blob that ends early is logged as a warning in
    // "zul.brellix.database" and leaves everything unchanged (false).
    bool decodeFrom(const QByteArray& blob);

public slots:
    // Every slot but loopRegion and count throws std::out_of_range for an index not below 8.
    std::string name(uint32_t loopRegionIndex) const;
    double loopIn(uint32_t loopRegionIndex) const;
    double loopOut(uint32_t loopRegionIndex) const;
    bool loopInSet(uint32_t loopRegionIndex) const;
    bool loopOutSet(uint32_t loopRegionIndex) const;
    QColor color(uint32_t loopRegionIndex) const;
    bool isLoopLocked(uint32_t loopRegionIndex) const;
    bool isFilled(uint32_t loopRegionIndex) const;
    // loopOut - loopIn of a filled region, else 0.0.
    double loopSize(uint32_t loopRegionIndex) const;
    // Both points finite (their order is not compared).
    bool inAndOutSane(uint32_t loopRegionIndex) const;
    // Filled and sane.
    bool isValidLoopRegion(uint32_t loopRegionIndex) const;
    // The region, or null for an index out of range.
    LoopRegion* loopRegion(uint32_t loopRegionIndex) const;
    uint32_t count() const { return uint32_t(m_regions.size()); }

    void setName(uint32_t loopRegionIndex, const std::string& name);
    void setLoopIn(uint32_t loopRegionIndex, double positionInSamples);
    void setLoopOut(uint32_t loopRegionIndex, double positionInSamples);
    void unsetLoopIn(uint32_t loopRegionIndex);
    void unsetLoopOut(uint32_t loopRegionIndex);
    void setFilled(uint32_t loopRegionIndex, bool filled);
    void setColor(uint32_t loopRegionIndex, const QColor& color);
    void setLoopRegion(uint32_t loopRegionIndex, double inSamplePos, double outSamplePos,
                       bool filled);
    void removeLoopRegion(uint32_t loopRegionIndex);
    void clearLoops();
    bool lockLoop(uint32_t loopRegionIndex);
    void unlockLoop(uint32_t loopRegionIndex);

signals:
    void changed();
    // Emitted by the track data after it reloaded the loops from the library.
    void changedRemotely();
    void nameChanged();
    void colorChanged();

private:
    LoopRegion& region(uint32_t loopRegionIndex) const;

    std::vector<LoopRegion*> m_regions;
};
