#include "librarian/DeviceMigrationManager.h"

#include "librarian/Database.h"
#include "librarian/Librarian.h"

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
    if (notification.progress == 1.0f)
        ++m_finishedDatabases;
}

} // namespace librarian
