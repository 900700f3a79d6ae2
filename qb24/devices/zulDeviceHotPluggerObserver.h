// zulDeviceHotPluggerObserver: what hears the drive hot plugger: drives and sound devices that came
// or went, ejection requests (each observer may refuse), drives with a file system the unit does
// not use, and drives that stayed mounted after an unmount. Observers are called on the thread
// that produced the event (the idle thread for additions, the idle thread or an ejection job's
// thread for removals); one that must act on another thread queues the work itself.
#pragma once

#include <QMetaType>
#include <QString>

class zulDeviceHotPluggerObserver
{
public:
    enum NotificationType : int {
        USBDeviceAdded = 0,          // a sound device became ready (empty path)
        USBDeviceAddedDelayed = 1,   // reserved; never sent by the hot plugger
        USBDeviceRemoved = 2,        // a sound device went away (empty path)
        USBDeviceRemovedDelayed = 3, // reserved; observers treat it as a removal
        AudioDeviceAdded = 4,        // right after USBDeviceAdded (empty path)
        AudioDeviceRemoved = 5,      // right after USBDeviceRemoved (empty path)
        StorageDeviceAdded = 6,      // a partition is mounted: its first mount path
        StorageDeviceRemoved = 7,    // one mount path that went away
    };

    virtual ~zulDeviceHotPluggerObserver() = default;

    virtual void notifyDeviceChanged(zulDeviceHotPluggerObserver::NotificationType notificationType,
                                     QString path) = 0;
    // Whether this observer allows the drive holding `path` to be ejected.
    virtual bool notifyDeviceEjectionRequested(QString path) = 0;
    // A drive with a file system outside the supported set was seen (its display name).
    virtual void notifyUnsupportedStorageDeviceDetected(QString name) = 0;
    // A mount path is still present after an unmount attempt.
    virtual void notifyDeviceEjectionFailed(QString path) = 0;
};

Q_DECLARE_METATYPE(zulDeviceHotPluggerObserver::NotificationType)
