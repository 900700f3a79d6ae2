#include "librarian/DeviceMigrationManager.h"

#include "librarian/Database.h"
#include "librarian/Librarian.h"

#include <algorithm>

namespace librarian {

DeviceMigrationManager::DeviceMigrationManager(Librarian& librarian) : m_librarian(&librarian)
{
    if (const std::shared_ptr<zul::Notifier>& notifier = librarian.getNotifier())
        notifier->subscribe(this, &DeviceMigrationManager::onProgress);
}

DeviceMigrationManager::~DeviceMigrationManager()
{
    unsubscribeFromAll();
}

void DeviceMigrationManager::onProgress(const DatabaseMigrationNotification::Progress& notification)
{
    if (!notification.database)
        return;
    const std::string root = m_librarian->getDeviceRootPath(notification.database->getRootPath());
    const float progress = (static_cast<float>(m_finishedDatabases) + notification.progress) /
                           static_cast<float>(m_totalDatabases);
    if (const std::shared_ptr<zul::Notifier>& notifier = m_librarian->getNotifier())
        notifier->notify(DeviceMigrationNotification::Progress{root, progress});
    m_root = root;
    m_lastFinished = notification.progress == 1.0f;
    if (m_lastFinished)
        ++m_finishedDatabases;
}

void DeviceMigrationManager::databaseOpened()
{
    ++m_openedDatabases;
    if (m_finishedDatabases < m_openedDatabases && m_finishedDatabases < m_totalDatabases)
        m_finishedDatabases = std::min(m_openedDatabases, m_totalDatabases);
    else if (m_lastFinished) {
        m_lastFinished = false;
        return; // its own report ended it
    }
    if (m_root.empty())
        return;
    const float progress =
        static_cast<float>(m_finishedDatabases) / static_cast<float>(m_totalDatabases);
    if (const std::shared_ptr<zul::Notifier>& notifier = m_librarian->getNotifier())
        notifier->notify(DeviceMigrationNotification::Progress{m_root, progress});
}

} // namespace librarian
