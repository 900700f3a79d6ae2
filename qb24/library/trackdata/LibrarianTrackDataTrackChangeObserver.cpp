#include "library/trackdata/LibrarianTrackDataTrackChangeObserver.h"

LibrarianTrackDataTrackChangeObserver::LibrarianTrackDataTrackChangeObserver()
{
    // The signals carry int64_t ids, also across threads.
    static const int registered = qRegisterMetaType<int64_t>("int64_t");
    (void)registered;
}

LibrarianTrackDataTrackChangeObserver::~LibrarianTrackDataTrackChangeObserver()
{
    unsubscribeFromAll();
}

void LibrarianTrackDataTrackChangeObserver::subscribe(
    const std::shared_ptr<zul::Notifier>& notifier)
{
    if (!notifier)
        return;
    notifier->subscribe(this, &LibrarianTrackDataTrackChangeObserver::onChanged);
    notifier->subscribe(this, &LibrarianTrackDataTrackChangeObserver::onPerformanceDataChanged);
}

void LibrarianTrackDataTrackChangeObserver::onChanged(
    const librarian::TrackNotification::Changed& notification)
{
    emit trackChanged(notification.universalId);
}

void LibrarianTrackDataTrackChangeObserver::onPerformanceDataChanged(
    const librarian::TrackNotification::PerformanceDataChanged& changed)
{
    if (changed.flag)
        emit performanceDataChangedRemotely(changed.universalId);
}
