#include "DriveFixture.h"

#include "librarian/DatabaseInterruptor.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/LibraryLocations.h"
#include "librarian/LibrarySchema.h"

#include <QDir>

namespace drivetest {

using namespace librarian;

DriveFixture::DriveFixture()
{
    librarian().setSchemaCreator(&createLibrarySchema);
    librarian().setMountRoot(mountRoot());
}

std::string DriveFixture::mountRoot() const
{
    return fixture.path("media");
}

std::string DriveFixture::drive(const std::string& name) const
{
    const std::string path = mountRoot() + "/" + name;
    QDir().mkpath(QString::fromStdString(path));
    return path;
}

std::shared_ptr<Database> DriveFixture::mainDatabase(const std::string& driveName)
{
    return librarian().getOrCreateDatabaseForDatabaseRootPath(drive(driveName));
}

std::shared_ptr<Database> DriveFixture::databaseOfKind(const std::string& driveName, int kind)
{
    const std::shared_ptr<Device> device = librarian().getOrCreateDeviceForPath(drive(driveName));
    DatabaseInterruptor interruptor;
    return librarian().openDeviceDatabase(device, locations::kLibraryFolder, kind, interruptor);
}

std::vector<std::shared_ptr<Track>> DriveFixture::seed(const std::shared_ptr<Database>& database,
                                                       int count, unsigned seedValue, int first)
{
    auto tracks = tabletest::seedTracks(count, seedValue, first);
    auto transaction = database->beginTransaction();
    if (!transaction)
        return {};
    // Inside the transaction this thread's lease is the transaction's.
    auto lease = database->getMetaDataConnection();
    for (const auto& track : tracks) {
        if (track->insert(*lease) != Success)
            return {};
    }
    if (transaction->commit() != Success)
        return {};
    return tracks;
}

std::string DriveFixture::metaFile(const std::shared_ptr<Database>& database)
{
    return locations::databaseFilePath(database->getRootPath(), database->getType(),
                                       MetaDataSchema);
}

QString DriveFixture::integrity(const std::shared_ptr<Database>& database)
{
    return libtest::shellIntegrity(metaFile(database));
}

} // namespace drivetest
