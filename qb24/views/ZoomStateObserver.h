// ZoomStateObserver: keeps the current seconds-visible and speed values of a waveform zoom item's
// properties and tells the item when they change. Written on the thread that changes a property,
// read by the waveform item on the GUI thread: the values are atomic.
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/tree/Property.h"

#include <atomic>

class WaveFormZoomItem;

class ZoomStateObserver : public zul::refcounted, public Property::Observer
{
public:
    explicit ZoomStateObserver(WaveFormZoomItem* item) : m_item(item) {}
    ~ZoomStateObserver() override;

    // Watches `property` in place of the one watched before (null: none).
    void watchSecondsVisible(zul::refptr<Property> property);
    void watchSpeed(zul::refptr<Property> property);
    // While frozen the seconds-visible property cannot be edited.
    void setFrozen(bool frozen);

    void stateChanged(Property* property) override;

    std::atomic<double> secondsVisible{0.0};
    std::atomic<double> savedSecondsVisible{0.0};
    // (pitch in percent + 100) / 100, at least 0.01.
    std::atomic<double> speedFactor{1.0};
    std::atomic<double> heldSpeedFactor{1.0};
    std::atomic<bool> frozen{false};

private:
    void watch(zul::refptr<Property>& place, zul::refptr<Property> property);

    WaveFormZoomItem* m_item;
    zul::refptr<Property> m_secondsVisibleProperty;
    zul::refptr<Property> m_speedProperty;
};
