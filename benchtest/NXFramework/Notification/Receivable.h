// Receivable: the key of the handler tables: a distributor (not referenced) and a notification ID,
// ordered by distributor address, then by ID pointer.
#pragma once

#include "Notification/Notification.h"

#include <cstdint>

namespace NX {

class LNotificationDistributor;

struct Receivable
{
    LNotificationDistributor* Distributor = nullptr;
    const char* NotificationID = nullptr;

    Receivable() = default;
    Receivable(LNotificationDistributor* distributor, const char* name)
        : Distributor(distributor), NotificationID(name ? GetNotificationID(name) : nullptr)
    {}
    virtual ~Receivable() = default;

    bool operator<(const Receivable& other) const
    {
        const uintptr_t a = reinterpret_cast<uintptr_t>(Distributor);
        const uintptr_t b = reinterpret_cast<uintptr_t>(other.Distributor);
        if (a != b)
            return a < b;
        return reinterpret_cast<uintptr_t>(NotificationID) <
               reinterpret_cast<uintptr_t>(other.NotificationID);
    }
    bool operator==(const Receivable& other) const
    {
        return Distributor == other.Distributor && NotificationID == other.NotificationID;
    }
};

} // namespace NX
