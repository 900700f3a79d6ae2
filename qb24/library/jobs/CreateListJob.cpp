#include "library/jobs/CreateListJob.h"

#include "library/jobs/DrivesInUseInterface.h"

#include "librarian/Database.h"
#include "librarian/Device.h"
#include "librarian/Librarian.h"
#include "librarian/List.h"
#include "tables/LoggingCategories.h"

CreateListJob::CreateListJob(std::shared_ptr<librarian::Librarian> librarian,
                             std::shared_ptr<librarian::Database> database,
                             std::vector<std::string> path, int listType, bool isFolder)
    : m_librarian(std::move(librarian)), m_database(std::move(database)), m_path(std::move(path)),
      m_listType(listType), m_isFolder(isFolder)
{}

CreateListJob::~CreateListJob() = default;

void CreateListJob::runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread*)
{
    if (!m_database || !m_librarian) {
        qCWarning(lcBrellixDatabase)
            << Q_FUNC_INFO << "Unable to create list: lost track of database.";
        // Nothing was created: the user's request failed.
        setStatus(Status_Failed);
        return;
    }
    reportProgress(self, -1.0f);
    if (const auto device = m_librarian->getDeviceOfDatabase(*m_database)) {
        if (drivesInUse())
            drivesInUse()->addJobUsingDrive(self, QString::fromStdString(device->rootPath()));
    }
    std::vector<std::string> path = m_path;
    const auto list = librarian::List::create();
    const int rc =
        m_librarian->createList(m_listType, m_database, path, m_isFolder, list, m_uniqueName);
    if (rc != 0) {
        qCDebug(lcBrellixDatabase)
            << "Failed to create new list"
            << (m_path.empty() ? QStringLiteral("NO NAME") : QString::fromStdString(m_path.back()))
            << ". Error code:" << rc;
        setStatus(Status_Failed);
        return;
    }
    m_createdPath = path;
    setStatus(Status_Success);
}
