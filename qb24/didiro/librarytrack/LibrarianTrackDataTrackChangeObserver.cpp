#include "didiro/librarytrack/LibrarianTrackDataTrackChangeObserver.h"

LibrarianTrackDataTrackChangeObserver::LibrarianTrackDataTrackChangeObserver() = default;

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
