// The notifications about devices that the librarian posts through its zul::Notifier: a device
// was registered, a device left the library. Plain records, delivered synchronously on the
// posting thread, after the librarian's registry lock was released.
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

} // namespace DeviceNotification
} // namespace librarian
