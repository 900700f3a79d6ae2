#include "library/jobs/RemoveTracksFromFilesystemDatabaseJob.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EDatabaseType.h"
#include "librarian/Librarian.h"
#include "librarian/ValueVariant.h"

RemoveTracksFromFilesystemDatabaseJob::RemoveTracksFromFilesystemDatabaseJob(
    std::weak_ptr<librarian::Librarian> librarian, std::string drivePath)
    : m_librarian(std::move(librarian)), m_drivePath(std::move(drivePath))
{}

RemoveTracksFromFilesystemDatabaseJob::~RemoveTracksFromFilesystemDatabaseJob() = default;

void RemoveTracksFromFilesystemDatabaseJob::runJob(ThreadWeaver::JobPointer self,
                                                   ThreadWeaver::Thread*)
{
    if (abortFlag()) {
        setStatus(Status_Aborted);
        return;
    }
    reportProgress(self, -1.0f);
    const std::shared_ptr<librarian::Librarian> librarian = m_librarian.lock();
    const std::shared_ptr<librarian::Database> database =
        librarian ? librarian->getSingleDatabase(librarian::FileSystemDatabase) : nullptr;
    const auto lease = database ? database->getMetaDataConnection() : nullptr;
    if (!lease) {
        setStatus(Status_Failed);
        return;
    }
    reportProgress(self, 0.05f);
    std::string prefix = m_drivePath;
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';
    // The drive's prefix compared as it stands: a LIKE pattern would read "%" and "_" in a drive
    // name as wildcards (and ignore letter case), reaching the tracks of other drives.
    const int rc =
        lease->execute("DELETE FROM Track WHERE substr([path], 1, length(?)) = ?",
                       {librarian::ValueVariant(prefix), librarian::ValueVariant(prefix)});
    if (rc != 0) {
        setStatus(Status_Failed);
        return;
    }
    setStatus(Status_Success);
    reportProgress(self, 1.0f);
}
