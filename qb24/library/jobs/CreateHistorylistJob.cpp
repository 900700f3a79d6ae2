#include "library/jobs/CreateHistorylistJob.h"

#include "librarian/Database.h"
#include "librarian/Device.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EListType.h"
#include "librarian/Librarian.h"
#include "librarian/List.h"
#include "library/jobs/DriveInUseScope.h"
#include "tables/LoggingCategories.h"

#include <algorithm>
#include <mutex>

namespace {

constexpr int kListDatabaseMask = 0x5f;

// Every job reads and sets the databases' current history lists under this lock.
std::mutex& historyListMutex()
{
    static std::mutex mutex;
    return mutex;
}

bool isNetworkDrive(const librarian::Device& device)
{
    return device.rootPath().rfind("net://", 0) == 0;
}

std::shared_ptr<librarian::Database> firstDatabase(const librarian::Device& device)
{
    const auto databases = device.getDatabasePointers();
    return databases.empty() ? nullptr : databases.front();
}

bool hasCurrentHistoryList(const librarian::Device& device)
{
    const auto database = firstDatabase(device);
    return database && database->getCurrentHistoryList();
}

} // namespace

CreateHistorylistJob::CreateHistorylistJob(std::weak_ptr<librarian::Librarian> librarian,
                                           std::weak_ptr<librarian::Device> device,
                                           bool createHistoryList)
    : m_librarian(std::move(librarian)), m_device(std::move(device)),
      m_createHistoryList(createHistoryList)
{}

CreateHistorylistJob::~CreateHistorylistJob() = default;

std::string CreateHistorylistJob::freeTitle(const std::vector<std::string>& taken)
{
    for (int n = 1;; ++n) {
        const std::string title = "History " + std::to_string(n);
        if (std::find(taken.begin(), taken.end(), title) == taken.end())
            return title;
    }
}

void CreateHistorylistJob::runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread*)
{
    reportProgress(self, -1.0f);
    const std::shared_ptr<librarian::Librarian> library = m_librarian.lock();
    const std::shared_ptr<librarian::Device> device = m_device.lock();
    if (!library || !device) {
        setStatus(Status_Failed);
        return;
    }
    const QString root = QString::fromStdString(library->getDeviceRootPath(device->rootPath()));
    const DriveInUseScope mark(drivesInUse(), self, root);

    const bool ownLibrary = device->isMainDrive();
    const bool network = isNetworkDrive(*device);
    if (!network && !ownLibrary && !hasCurrentHistoryList(*device) &&
        !removeEmptyHistoryLists(*device)) {
        setStatus(Status_Failed);
        return;
    }
    if (!m_createHistoryList || ownLibrary || hasCurrentHistoryList(*device)) {
        setStatus(Status_Success);
        return;
    }
    const bool made =
        network ? adoptNewestHistoryList(*device) : createHistoryListOn(*library, *device);
    if (!made)
        qCWarning(lcBrellixDatabase) << "Failed to create history list on device "
                                     << QString::fromStdString(device->rootPath());
    setStatus(made ? Status_Success : Status_Failed);
}

bool CreateHistorylistJob::removeEmptyHistoryLists(const librarian::Device& device)
{
    for (const std::shared_ptr<librarian::Database>& database : device.getDatabasePointers()) {
        if (!database)
            continue;
        const int rc = database->removeEmptyLists(librarian::HistoryList);
        if (rc != 0) {
            qCWarning(lcBrellixDatabase).nospace()
                << "Failed to remove empty history lists of device "
                << QString::fromStdString(device.rootPath()) << ". Error code: " << rc;
            return false;
        }
    }
    return true;
}

bool CreateHistorylistJob::adoptNewestHistoryList(const librarian::Device& device)
{
    std::lock_guard<std::mutex> lock(historyListMutex());
    const std::shared_ptr<librarian::Database> database = firstDatabase(device);
    if (!database || (database->getType() & librarian::MainDatabase) == 0)
        return false;
    database->setCurrentHistoryList(nullptr);
    const auto lists = database->getListsOfType(librarian::HistoryList, kListDatabaseMask);
    if (!lists.empty())
        database->setCurrentHistoryList(lists.back());
    return bool(database->getCurrentHistoryList());
}

bool CreateHistorylistJob::createHistoryListOn(librarian::Librarian& library,
                                               const librarian::Device& device)
{
    std::vector<std::string> taken;
    for (const std::shared_ptr<librarian::Database>& database : device.getDatabasePointers()) {
        if (!database || (database->getType() & librarian::MainDatabase) == 0)
            continue;
        for (const auto& list : database->getListsOfType(librarian::HistoryList, kListDatabaseMask))
            taken.push_back(list->title.getValue());
    }
    const std::string title = freeTitle(taken);

    std::lock_guard<std::mutex> lock(historyListMutex());
    const std::shared_ptr<librarian::Database> database = firstDatabase(device);
    if (!database || (database->getType() & librarian::MainDatabase) == 0)
        return false;
    if (database->getCurrentHistoryList())
        return true;
    auto list = librarian::List::create();
    std::vector<std::string> path{title};
    // The flag is the folder mark: a history list is no folder.
    if (library.createList(librarian::HistoryList, database, path, false, list, false) != 0)
        return false;
    database->setCurrentHistoryList(list);
    return true;
}
