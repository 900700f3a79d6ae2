#include "library/remote/RemoteLibrarianObserver.h"

#include "librarian/Database.h"
#include "librarian/Librarian.h"
#include "librarian/TrackNotification.h"
#include "library/remote/DelayedNotificationImpl.h"
#include "library/remote/RemoteChangeMessage.h"
#include "statemap/base/Notifier.h"

RemoteLibrarianObserver::RemoteLibrarianObserver(std::shared_ptr<librarian::Librarian> librarian,
                                                 std::function<bool(long long)> isLoadedOnDeck,
                                                 std::chrono::milliseconds delay)
    : m_librarian(std::move(librarian)), m_isLoadedOnDeck(std::move(isLoadedOnDeck)),
      m_trackChanges(
          new DelayedNotificationImpl<&RemoteLibrarianObserver::announceTrackChanged>(delay)),
      m_performanceDataChanges(
          new DelayedNotificationImpl<&RemoteLibrarianObserver::announcePerformanceDataChanged>(
              delay))
{}

RemoteLibrarianObserver::~RemoteLibrarianObserver() = default;

void RemoteLibrarianObserver::announceTrackChanged(librarian::Librarian& librarian,
                                                   long long universalId)
{
    librarian::TrackNotification::Changed changed;
    changed.flag = true;
    changed.universalId = universalId;
    if (const auto& notifier = librarian.getNotifier())
        notifier->notify(changed);
}

void RemoteLibrarianObserver::announcePerformanceDataChanged(librarian::Librarian& librarian,
                                                             long long universalId)
{
    librarian::TrackNotification::PerformanceDataChanged changed;
    changed.flag = true;
    changed.universalId = universalId;
    if (const auto& notifier = librarian.getNotifier())
        notifier->notify(changed);
}

long long RemoteLibrarianObserver::universalIdOf(const QJsonObject& payload) const
{
    RemoteChangeMessage message;
    if (!m_librarian || !RemoteChangeMessage::parse(payload, message))
        return -1;
    const std::shared_ptr<librarian::Database> database =
        m_librarian->getDatabaseForUuid(message.databaseUuid);
    return database ? database->getUniversalTrackId(message.trackId) : -1;
}

void RemoteLibrarianObserver::deliver(const QJsonObject& payload,
                                      void (*announce)(librarian::Librarian&, long long),
                                      DelayedNotification& delayed)
{
    const long long universalId = universalIdOf(payload);
    if (universalId == -1)
        return;
    if (m_isLoadedOnDeck && m_isLoadedOnDeck(universalId))
        announce(*m_librarian, universalId);
    else
        delayed.notify(m_librarian, universalId);
}

void RemoteLibrarianObserver::onTrackChanged(const QJsonObject& payload)
{
    deliver(payload, &RemoteLibrarianObserver::announceTrackChanged, *m_trackChanges);
}

void RemoteLibrarianObserver::onPerformanceDataChanged(const QJsonObject& payload)
{
    deliver(payload, &RemoteLibrarianObserver::announcePerformanceDataChanged,
            *m_performanceDataChanges);
}
