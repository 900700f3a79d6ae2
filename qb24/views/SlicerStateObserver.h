// SlicerStateObserver: keeps the slicer loop's start, length (beats) and active state from a
// waveform zoom item's properties and tells the item when the loop starts or ends. Written on the
// thread that changes a property, read by the waveform item on the GUI thread: atomic values.
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/tree/Property.h"

#include <atomic>

class WaveFormZoomItem;

class SlicerStateObserver : public zul::refcounted, public Property::Observer
{
public:
    enum Place { LoopStart, LoopLength, LoopActive };

    explicit SlicerStateObserver(WaveFormZoomItem* item) : m_item(item) {}
    ~SlicerStateObserver() override;

    // Watches `property` in the place given (null: none there).
    void watch(Place place, zul::refptr<Property> property);

    void stateChanged(Property* property) override;

    std::atomic<double> loopStart{0.0};
    std::atomic<double> loopLength{0.0};
    std::atomic<bool> active{false};
    std::atomic<bool> wasActive{false};

private:
    WaveFormZoomItem* m_item;
    zul::refptr<Property> m_properties[3];
};
