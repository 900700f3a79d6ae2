#include "library/LibraryDatabaseOpening.h"

#include "librarian/Database.h"
#include "librarian/DatabaseInterruptor.h"
#include "librarian/Device.h"
#include "librarian/EDatabaseType.h"
#include "librarian/Librarian.h"
#include "librarian/LibraryLocations.h"
#include "tables/LoggingCategories.h"

#include <QElapsedTimer>
#include <QString>

std::shared_ptr<librarian::Database>
openDeviceDatabases(librarian::Librarian& librarian,
                    const std::shared_ptr<librarian::Device>& device, const std::string& folder,
                    bool create, const librarian::DatabaseInterruptor& interruptor)
{
    if (!device)
        return nullptr;
    QElapsedTimer clock;
    clock.start();
    std::shared_ptr<librarian::Database> main =
        librarian.openDeviceDatabase(device, folder, librarian::MainDatabase, interruptor, create);
    if (main) {
        for (int kind : {int(librarian::SeratoDatabase), int(librarian::StreamingDatabase)}) {
            if (!librarian.openDeviceDatabase(device, folder, kind, interruptor, create))
                qCWarning(lcBrellixDatabase) << "Failed to open the database of kind" << kind
                                             << "for" << QString::fromStdString(device->rootPath());
        }
    }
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
