#include "library/remote/RemoteLibrarianNotifier.h"

#include "librarian/Database.h"
#include "librarian/Device.h"
#include "librarian/Librarian.h"
#include "librarian/TrackNotification.h"
#include "library/remote/RemoteChangeMessage.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/StateMap.h"

#include <QString>
#include <QThreadPool>

namespace {

const char* const kSendPath = "/Client/Broadcast/Send";

// The database that handed out the universal id: the one with its row cached, else the one whose
// id map holds it (a track whose row nobody reads at the moment).
std::shared_ptr<librarian::Database> databaseOfTrack(librarian::Librarian& librarian,
                                                     long long universalId)
{
    if (std::shared_ptr<librarian::Database> cached =
            librarian.getDatabaseForUniversalId(universalId))
        return cached;
    for (const std::weak_ptr<librarian::Device>& weakDevice : librarian.getDevices()) {
        const std::shared_ptr<librarian::Device> device = weakDevice.lock();
        if (!device)
            continue;
        for (const std::weak_ptr<librarian::Database>& weak : device->getDatabases()) {
            const std::shared_ptr<librarian::Database> database = weak.lock();
            if (database && database->holdsTrackUniversalId(universalId))
                return database;
        }
    }
    return nullptr;
}

} // namespace

RemoteLibrarianNotifier::RemoteLibrarianNotifier(std::shared_ptr<librarian::Librarian> librarian,
                                                 StateMap* stateMap, QThreadPool* serialPool)
    : m_librarian(librarian), m_stateMap(stateMap), m_serialPool(serialPool)
{}

RemoteLibrarianNotifier::~RemoteLibrarianNotifier() = default;

void RemoteLibrarianNotifier::onPerformanceDataChanged(
    const librarian::TrackNotification::PerformanceDataChanged& changed)
{
    if (changed.flag || !m_stateMap || !m_serialPool)
        return;
    const zul::refptr<Property> send = m_stateMap->findProperty(kSendPath);
    if (!send || !send->translatorAs<StringTranslator>())
        return;
    const std::shared_ptr<librarian::Librarian> librarian = m_librarian.lock();
    if (!librarian)
        return;
    const std::shared_ptr<librarian::Database> database =
        databaseOfTrack(*librarian, changed.universalId);
    if (!database)
        return;
    RemoteChangeMessage message;
    message.databaseUuid = database->getUuid();
    message.trackId = database->getLocalTrackId(changed.universalId);
    if (message.databaseUuid.empty() || message.trackId < 0)
        return;
    const QString text = QString::fromUtf8(message.performanceDataChangedText());
    m_serialPool->start([send, text] {
        if (const auto string = send->translatorAs<StringTranslator>())
            string->setString(text);
    });
}
