// Texts shared by the drive hot plug over UDisks (version 1 on the system bus): the service's
// name and the two partition types of an EFI system partition, which carries no music and is
// never mounted. Built before main, read-only, usable from any thread.
#pragma once

#include <QString>

namespace tables {

// The D-Bus service name of UDisks.
extern const QString kUDisksServiceName;
// The object path and interface of the UDisks manager object, and the interface of its devices.
extern const QString kUDisksManagerPath;
extern const QString kUDisksManagerInterface;
extern const QString kUDisksDeviceInterface;
// The GUID partition table type of an EFI system partition ("PartitionType", compared exactly).
extern const QString kEfiPartitionTypeGuid;
// The MBR partition type of an EFI system partition as UDisks writes it.
extern const QString kEfiPartitionTypeMbr;

} // namespace tables
