#include "library/DeviceSearchWorker.h"

#include "librarian/Device.h"
#include "librarian/Librarian.h"
#include "library/LibraryDatabaseOpening.h"
#include "tables/LoggingCategories.h"

#include <chrono>

DeviceSearchWorker::DeviceSearchWorker(std::weak_ptr<librarian::Librarian> librarian,
                                       std::shared_ptr<LibrarianDriveLists> driveLists)
    : QObject(nullptr), m_librarian(std::move(librarian)), m_driveLists(std::move(driveLists))
{
    qRegisterMetaType<LibrarianDeviceList>("LibrarianDeviceList");
}

DeviceSearchWorker::~DeviceSearchWorker() = default;

void DeviceSearchWorker::requestStop()
{
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_stopping = true;
    }
    m_stopCondition.notify_all();
}

void DeviceSearchWorker::searchForNewDevices()
{
    LibrarianDeviceList found;
    const std::shared_ptr<librarian::Librarian> librarian = m_librarian.lock();
    if (!librarian) {
        emit searchForNewDevicesFinished(found);
        return;
    }
    for (int pass = 0; pass < kPasses; ++pass) {
        {
            std::lock_guard<std::mutex> lock(m_stopMutex);
            if (m_stopping)
                break;
        }
        QStringList candidates;
        if (m_driveLists) {
            std::lock_guard<std::mutex> lock(m_driveLists->mutex);
            candidates = m_driveLists->mountedDrivePaths;
            for (const QString& corrupted : m_driveLists->corruptedDrivePaths)
                candidates.removeAll(corrupted);
        }
        for (const QString& path : candidates) {
            const DriveRegistration registration =
                registerDriveWithLibrary(*librarian, path.toStdString());
            if (registration.libraryFailed) {
                qCWarning(lcBrellixDatabase)
                    << "The library of the drive cannot be opened; the drive is not used:" << path;
                emit deviceLibraryFailed(path);
            } else if (registration.device) {
                found.push_back(registration.device);
            }
        }
        if (!found.empty() || pass == kPasses - 1)
            break;
        std::unique_lock<std::mutex> lock(m_stopMutex);
        m_stopCondition.wait_for(lock, std::chrono::milliseconds(kPauseMilliseconds),
                                 [this] { return m_stopping; });
    }
    emit searchForNewDevicesFinished(found);
}
