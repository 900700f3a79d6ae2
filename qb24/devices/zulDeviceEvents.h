// Event types and observer interfaces of the device layer: device-list events sent by the device
// enumerators and passed on by the device manager, and a device's own events (which no device of
// this program sends). Handlers run on the sender's thread (the idle thread).
#pragma once

#include "devices/zulObservable.h"

enum zulDeviceListObserverEventType : int {
    DevicesChanged = 6,       // a device list has changed
    DevicesAboutToChange = 7, // a device list is going to change or be dropped
};

enum zulDeviceObserverEventType : int {
    DeviceStateChanged = 0,
};

using zulDeviceListObservable = zulObservable<zulDeviceListObserverEventType>;
using zulDeviceObservable = zulObservable<zulDeviceObserverEventType>;

// Observer of device lists: handleEvent arrives as deviceListChanged.
class zulDeviceListObserver : public zulObserver<zulDeviceListObserverEventType>
{
public:
    virtual void deviceListChanged(zulDeviceListObserverEventType type,
                                   zulDeviceListObservable* observable) = 0;

    void handleEvent(zulDeviceListObserverEventType type, zulDeviceListObservable* observable) final
    {
        deviceListChanged(type, observable);
    }
};

// Observer of one device's own events.
class zulDeviceObserver : public zulObserver<zulDeviceObserverEventType>
{
public:
    virtual void deviceChanged(zulDeviceObserverEventType type,
                               zulDeviceObservable* observable) = 0;

    void handleEvent(zulDeviceObserverEventType type, zulDeviceObservable* observable) final
    {
        deviceChanged(type, observable);
    }
};
