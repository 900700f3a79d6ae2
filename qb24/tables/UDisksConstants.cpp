#include "tables/UDisksConstants.h"

namespace tables {

const QString kUDisksServiceName = QStringLiteral("org.freedesktop.UDisks");
const QString kUDisksManagerPath = QStringLiteral("/org/freedesktop/UDisks");
const QString kUDisksManagerInterface = QStringLiteral("org.freedesktop.UDisks");
const QString kUDisksDeviceInterface = QStringLiteral("org.freedesktop.UDisks.Device");
const QString kEfiPartitionTypeGuid = QStringLiteral("C12A7328-F81F-11D2-BA4B-00A0C93EC93B");
const QString kEfiPartitionTypeMbr = QStringLiteral("0xEF");

} // namespace tables
