// DeviceHost: what the devices controller and its drive jobs need of the library's facade (the
// librarian controller): the mounted drives, the services it holds and its drive operations.
// The facade implements it; the devices controller is its child and never outlives it. The
// queries and the drive operations may be called from any thread (the eject and device-switch
// jobs call them on their workers); onDevicesChanged and resetFilters on the idle thread only.
#pragma once

#include "statemap/base/refptr.h"

#include <QString>
#include <QStringList>

#include <memory>

class JobController;
class zulDeviceHotPlugger;

namespace librarian {
class Librarian;
}

// Whether the path names a drive of another unit ("net://" or its file-system form "/net:/").
inline bool isNetworkDrivePath(const QString& path)
{
    return path.startsWith(QLatin1String("net://")) || path.startsWith(QLatin1String("/net:/"));
}

class DeviceHost
{
public:
    virtual ~DeviceHost() = default;

    // The first mount path of every mounted drive, as last refreshed from the hot plugger.
    virtual QStringList mountedDrivePaths() const = 0;
    // The hot plugger of the unit's drives; null when there is none.
    virtual zulDeviceHotPlugger* hotPlugger() const = 0;
    virtual const std::shared_ptr<librarian::Librarian>& librarian() const = 0;
    virtual zul::refptr<JobController> jobController() const = 0;
    // The display name of the drive that holds the path ("(Unknown)" when none holds it).
    virtual QString deviceNameForPath(const QString& path) const = 0;

    // Registers the drive with the library (when it has a library folder).
    virtual void addDevice(QString path) = 0;
    // Takes the drive out of the library; false when that was refused.
    virtual bool releaseDevice(QString path) = 0;
    virtual bool isDeviceRegistered(QString path) const = 0;
    // True while the drives and their lists are being refreshed.
    virtual bool isDeviceChanging() const = 0;
    // The drive lists changed: the devices controller's lists and the list views follow.
    virtual void onDevicesChanged() = 0;
    virtual void setDeviceEjectedImproperly(bool value, const QString& path) = 0;
    // Whether the analysis holds a track of the drive (queued or being analysed).
    virtual bool isAnalysingDrive(const QString& drivePath) const = 0;
    // The switch of the shown drive (worker thread): the shown collections are emptied, a
    // network drive left is released, one chosen is registered, and the library's current
    // device becomes newPath's (the unit's own library for an empty path).
    virtual void switchCurrentDevice(const QString& oldPath, const QString& newPath) = 0;
    // Forgets the filter box's chosen values (idle thread).
    virtual void resetFilters() = 0;
};
