// The notifications about devices that the librarian posts through its zul::Notifier: a device
// was registered, a device left the library, its databases are being opened and migrated. Plain
// records, delivered synchronously on the posting thread, after the librarian's registry lock was
// released.
#pragma once

#include <memory>

namespace librarian {

class Device;

namespace DeviceNotification {

struct Added
{
    std::shared_ptr<Device> device;
};

struct Removed
{
    std::shared_ptr<Device> device;
};

// The drive's databases are about to be opened (and migrated when they are of an older schema).
struct AboutToMigrate
{
    std::shared_ptr<Device> device;
};

// The opening of the drive's databases ended; success is false when the main database did not
// open or a migration failed (the library then opens as it was, without writes).
struct Migrated
{
    std::shared_ptr<Device> device;
    bool success = false;
};

} // namespace DeviceNotification
} // namespace librarian
