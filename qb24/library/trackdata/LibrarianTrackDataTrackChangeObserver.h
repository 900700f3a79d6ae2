// LibrarianTrackDataTrackChangeObserver: the bridge through which one LibrarianTrackData hears
// the library's track notifications: a changed track row, and performance data saved by another
// party (another unit or process). Its handlers run on whatever thread raises the notification
// and only emit signals; the track data receives them on its own thread.
#pragma once

#include "librarian/TrackNotification.h"
#include "statemap/base/Notifier.h"

#include <QObject>

#include <cstdint>
#include <memory>

class LibrarianTrackDataTrackChangeObserver : public QObject, public zul::Notifier::Observer
{
    Q_OBJECT

public:
    LibrarianTrackDataTrackChangeObserver();
    // Unsubscribes before the signals go away.
    ~LibrarianTrackDataTrackChangeObserver() override;

    // Registers both handlers with the notifier (once per observer and handler).
    void subscribe(const std::shared_ptr<zul::Notifier>& notifier);

    // TrackNotification::Changed: emits trackChanged with the notification's universal id.
    void onChanged(const librarian::TrackNotification::Changed& notification);
    // TrackNotification::PerformanceDataChanged: emits performanceDataChangedRemotely, only for
    // a change announced as remote (this program's own saves are not).
    void
    onPerformanceDataChanged(const librarian::TrackNotification::PerformanceDataChanged& changed);

signals:
    void trackChanged(int64_t universalId);
    void performanceDataChangedRemotely(int64_t universalId);
};
