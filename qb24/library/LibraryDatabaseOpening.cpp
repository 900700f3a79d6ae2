#include "library/LibraryDatabaseOpening.h"

#include "librarian/Database.h"
#include "librarian/DatabaseInterruptor.h"
#include "librarian/DatabaseMigrationNotification.h"
#include "librarian/Device.h"
#include "librarian/DeviceMigrationManager.h"
#include "librarian/DeviceNotification.h"
#include "librarian/EDatabaseType.h"
#include "librarian/Librarian.h"
#include "librarian/LibraryLocations.h"
#include "tables/LoggingCategories.h"

#include <QElapsedTimer>
#include <QString>

namespace {

// Logs the progress of a drive's migration in whole percents.
class MigrationProgressLog : public zul::Notifier::Observer
{
public:
    explicit MigrationProgressLog(librarian::Librarian& librarian)
    {
        if (const std::shared_ptr<zul::Notifier>& notifier = librarian.getNotifier())
            notifier->subscribe(this, &MigrationProgressLog::onProgress);
    }
    ~MigrationProgressLog() override { unsubscribeFromAll(); }

    void onProgress(const librarian::DeviceMigrationNotification::Progress& progress)
    {
        const int percent = static_cast<int>(progress.progress * 100.0f + 0.5f);
        if (percent == m_percent)
            return;
        m_percent = percent;
        qCInfo(lcBrellixDatabase).nospace()
            << "Migrating the library of " << QString::fromStdString(progress.devicePath) << ": "
            << percent << "%";
    }

private:
    int m_percent = -1;
};

template <class Notification>
void announce(librarian::Librarian& librarian, const Notification& notification)
{
    if (const std::shared_ptr<zul::Notifier>& notifier = librarian.getNotifier())
        notifier->notify(notification);
}

} // namespace

std::shared_ptr<librarian::Database>
openDeviceDatabases(librarian::Librarian& librarian,
                    const std::shared_ptr<librarian::Device>& device, const std::string& folder,
                    bool create, const librarian::DatabaseInterruptor& interruptor)
{
    if (!device)
        return nullptr;
    QElapsedTimer clock;
    clock.start();
    announce(librarian, librarian::DeviceNotification::AboutToMigrate{device});
    std::shared_ptr<librarian::Database> main;
    bool migrationFailed = false;
    {
        // Database progress becomes drive progress while the three databases open.
        librarian::DeviceMigrationManager progress(librarian);
        MigrationProgressLog progressLog(librarian);
        main = librarian.openDeviceDatabase(device, folder, librarian::MainDatabase, interruptor,
                                            create, false, &migrationFailed);
        if (main) {
            progress.databaseOpened();
            for (int kind : {int(librarian::SeratoDatabase), int(librarian::StreamingDatabase)}) {
                if (!librarian.openDeviceDatabase(device, folder, kind, interruptor, create, false,
                                                  &migrationFailed))
                    qCWarning(lcBrellixDatabase)
                        << "Failed to open the database of kind" << kind << "for"
                        << QString::fromStdString(device->rootPath());
                progress.databaseOpened();
            }
        }
    }
    announce(librarian, librarian::DeviceNotification::Migrated{device, main && !migrationFailed});
    qCInfo(lcBrellixDatabase).nospace()
        << "Took " << double(clock.nsecsElapsed()) / 1e9 << " seconds to create the database for "
        << QString::fromStdString(device->rootPath());
    return main;
}

DriveRegistration registerDriveWithLibrary(librarian::Librarian& librarian,
                                           const std::string& drivePath)
{
    DriveRegistration result;
    const std::string root = librarian.getDeviceRootPath(drivePath);
    // Only a drive's own root below the mount root: never the file system's root or a folder
    // inside a drive.
    if (root.empty() || root == "/" || root != librarian.normalizePath(drivePath))
        return result;
    std::shared_ptr<librarian::Device> device = librarian.getDeviceForPath(root);
    if (!device)
        device = librarian.createDeviceForPath(root, librarian::Device::Drive);
    if (!device)
        device = librarian.getDeviceForPath(root);
    if (!device)
        return result;
    if (!device->getDatabase(librarian::MainDatabase)) {
        librarian::DatabaseInterruptor interruptor;
        if (!openDeviceDatabases(librarian, device, librarian::locations::kLibraryFolder, true,
                                 interruptor)) {
            // A drive without its library is of no use to the library: it leaves again rather
            // than stay registered without databases.
            librarian.removeDevice(device);
            result.libraryFailed = true;
            return result;
        }
    }
    result.device = device;
    return result;
}
