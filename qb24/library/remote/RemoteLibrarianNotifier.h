// RemoteLibrarianNotifier: tells the other units that the performance data of a track changed
// here. A local TrackNotification::PerformanceDataChanged (not one that came from another unit)
// becomes the message "korvel.performanceData.changed" with the database's UUID and the track's
// id in it, set as the text of "/Client/Broadcast/Send" (which the broadcast layer sends). The
// handler runs on the thread that raised the notification; the messages leave in order through
// the one-thread pool given (the program's serial pool).
#pragma once

#include "statemap/base/refptr.h"

#include <memory>

class QThreadPool;
class StateMap;

namespace librarian {
class Librarian;
namespace TrackNotification {
struct PerformanceDataChanged;
}
} // namespace librarian

class RemoteLibrarianNotifier
{
public:
    RemoteLibrarianNotifier(std::shared_ptr<librarian::Librarian> librarian, StateMap* stateMap,
                            QThreadPool* serialPool);
    ~RemoteLibrarianNotifier();

    void onPerformanceDataChanged(const librarian::TrackNotification::PerformanceDataChanged& changed);

private:
    std::weak_ptr<librarian::Librarian> m_librarian;
    zul::refptr<StateMap> m_stateMap;
    QThreadPool* m_serialPool;
};
