// RemoteLibrarianObserver: turns the other units' change messages into library notifications.
// "korvel.track.changed" announces TrackNotification::Changed and
// "korvel.performanceData.changed" TrackNotification::PerformanceDataChanged, both marked as
// coming from another unit: at once for a track loaded on a deck, otherwise gathered and
// announced in batches (DelayedNotificationImpl). A message that names no local database or
// track, or is malformed, changes nothing. Handlers run on the broadcast layer's thread.
#pragma once

#include "library/remote/DelayedNotification.h"

#include <QJsonObject>

#include <chrono>
#include <functional>
#include <memory>

namespace librarian {
class Librarian;
}

class RemoteLibrarianObserver
{
public:
    // isLoadedOnDeck: whether a deck shows the track of that universal id (may be empty: none).
    RemoteLibrarianObserver(std::shared_ptr<librarian::Librarian> librarian,
                            std::function<bool(long long)> isLoadedOnDeck,
                            std::chrono::milliseconds delay = std::chrono::seconds(10));
    ~RemoteLibrarianObserver();

    void onTrackChanged(const QJsonObject& payload);
    void onPerformanceDataChanged(const QJsonObject& payload);

    // The announcements, with the remote flag set (any thread).
    static void announceTrackChanged(librarian::Librarian& librarian, long long universalId);
    static void announcePerformanceDataChanged(librarian::Librarian& librarian,
                                               long long universalId);

private:
    // The universal id of the message's track; -1 when it names none of ours.
    long long universalIdOf(const QJsonObject& payload) const;
    // Announces at once for a track on a deck, else through the batch.
    void deliver(const QJsonObject& payload, void (*announce)(librarian::Librarian&, long long),
                 DelayedNotification& delayed);

    std::shared_ptr<librarian::Librarian> m_librarian;
    std::function<bool(long long)> m_isLoadedOnDeck;
    std::unique_ptr<DelayedNotification> m_trackChanges;
    std::unique_ptr<DelayedNotification> m_performanceDataChanges;
};
