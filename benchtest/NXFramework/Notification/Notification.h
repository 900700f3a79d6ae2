// LNotification: what a distributor sends: a notification ID (the interned name, "NID_...") and
// an optional payload object. Names are interned once per process (GetNotificationID) so that IDs
// are compared as pointers. Notifications may be pooled: while pooling is on, the last release of
// one puts it back into a process-wide pool from which LNotification::Create takes it again. The
// name table and the pool are guarded by one process-wide recursive mutex; a notification object
// itself is used by the threads that hold it, its posted mark by the queue holding it.
#pragma once

#include "ObjectBase/RefCountedObject.h"
#include "Utilities/Storage/StringT.h"
#include "Utilities/Threading/Mutex.h"

#include <atomic>
#include <cstdint>

namespace NX {

// The result of a notification handler: 0 not handled, 1 (the framework's handlers) handled.
typedef int32_t NotificationHandlerResultCode;

// The ID of a notification name (the character pointer of its one interned copy; a name that is an
// ID already is returned unchanged). A null or empty name is a failed check and has no ID (null).
const char* GetNotificationID(const char* name);
// The interned name of an ID, or the empty string (with a failed check) for an unknown ID.
const String& GetNotificationName(const char* id);
// The process-wide notification mutex (name table and pool).
Mutex& GetNotificationMutex();

class LNotification : public virtual LRefCountedObject
{
public:
    LNotification();
    ~LNotification() override;

    // A notification with the ID of name and the payload; taken from the pool while pooling is on.
    // Null (and nothing else happens) when the name has no ID.
    static RCPtr<LNotification>
    Create(const char* name, const RCPtr<LRefCountedObject>& payload = RCPtr<LRefCountedObject>());
    // The interned names, in order of first use (grows only).
    static StringArray& GetIDNames();
    // Switches notification pooling; switching it off empties the pool.
    static void SetPooling(bool pooling);
    static bool IsPooling();
    static int GetPoolCount();

    // The last release of a pooled notification recycles it into the pool.
    int32_t Release() const override;

    // NX_E_FAIL while posted, NX_E_OUT_OF_RANGE for a name without ID, else 0.
    NXRESULT SetID(const char* name);
    // NX_E_FAIL while posted, else 0.
    NXRESULT SetData(const RCPtr<LRefCountedObject>& payload);
    const char* GetID() const { return mID; }
    const RCPtr<LRefCountedObject>& GetData() const { return mPayload; }
    // Clears the payload and, while pooling is on, adds the notification to the pool.
    void Recycle();

    // Set while the notification waits in a posting queue.
    bool IsPosted() const { return mPosted.load(std::memory_order_acquire); }
    void SetPosted(bool posted) { mPosted.store(posted, std::memory_order_release); }

private:
    const char* mID = nullptr;
    RCPtr<LRefCountedObject> mPayload;
    std::atomic<bool> mPosted{false};
    mutable bool mRecycling = false;
};

} // namespace NX
