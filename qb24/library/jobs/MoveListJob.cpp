#include "library/jobs/MoveListJob.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/Device.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/List.h"
#include "tables/LoggingCategories.h"

namespace {

constexpr int kNotFound = 9;

} // namespace

MoveListJob::MoveListJob(std::weak_ptr<librarian::Librarian> librarian, qint64 source,
                         qint64 destination, int option, int targetOrder)
    : m_librarian(std::move(librarian)), m_option(option), m_targetOrder(targetOrder),
      m_source(source), m_destination(destination)
{}

MoveListJob::~MoveListJob() = default;

int MoveListJob::findByPath(librarian::DatabaseConnectionInterface& connection, int listType,
                            const std::vector<std::string>& path, librarian::List& list)
{
    if (path.empty())
        return kNotFound;
    int rc = librarian::List::findRootByTitle(connection, listType, path.front(), list);
    for (std::size_t i = 1; rc == 0 && i < path.size(); ++i) {
        const long long parent = list.id.getValue();
        rc = librarian::List::findChildByTitle(connection, listType, parent, listType, path[i],
                                               list);
    }
    return rc;
}

int MoveListJob::parentIn(librarian::Librarian& librarian,
                          const std::shared_ptr<librarian::Database>& database, int listType,
                          const std::vector<std::string>& path, librarian::List& parent)
{
    const auto lease = database->getMetaDataConnection();
    if (!lease || !lease->getDatabase())
        return NoDatabase;
    if (!lease->getDatabase()->getLibrarian())
        return LibrarianGone;
    int rc = librarian::List::findRootByTitle(*lease, listType, path.front(), parent);
    if (rc == kNotFound) {
        const auto made = librarian::List::create();
        if (librarian.getOrCreateList(listType, database, {path.front()}, false, -1, made) != 0)
            return ParentNotCreated;
        parent = *made;
        rc = 0;
    }
    for (std::size_t i = 1; rc == 0 && i < path.size(); ++i) {
        const long long above = parent.id.getValue();
        rc = librarian::List::findChildByTitle(*lease, listType, above, listType, path[i], parent);
        if (rc == kNotFound) {
            const auto made = librarian::List::create();
            const std::vector<std::string> names(path.begin(),
                                                 path.begin() + std::ptrdiff_t(i + 1));
            rc = librarian.getOrCreateList(listType, database, names, false, -1, made);
            if (rc == 0)
                parent = *made;
        }
    }
    return rc;
}

int MoveListJob::reparent(librarian::Librarian& librarian, const librarian::List& source,
                          const std::vector<std::string>& parentPath, int parentType)
{
    const std::shared_ptr<librarian::Database> sourceDatabase = source.getDatabase();
    const auto device = librarian.getDeviceOfDatabase(*sourceDatabase);
    if (!device)
        return 0;
    const std::vector<std::string> sourcePath = librarian::List::splitPath(source.path.getValue());
    const int sourceType = source.type.getValue();
    for (const auto& database : device->getDatabasePointers()) {
        if (!database || (database->getType() & sourceDatabase->getType()) == 0)
            continue;
        const auto lease = database->getMetaDataConnection();
        if (!lease)
            continue;
        librarian::List found;
        int rc = findByPath(*lease, sourceType, sourcePath, found);
        if (rc == kNotFound)
            continue;
        if (rc != 0)
            return rc;
        librarian::List parent = found;
        int type = sourceType;
        if (!parentPath.empty() && !parentPath.front().empty()) {
            rc = parentIn(librarian, database, parentType, parentPath, parent);
            if (rc != 0)
                return rc;
            type = parentType;
        }
        rc = librarian::Database::moveList(*lease, found.id.getValue(), sourceType,
                                           parent.id.getValue(), type);
        if (rc != 0)
            return rc;
    }
    return 0;
}

void MoveListJob::runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread*)
{
    const std::shared_ptr<librarian::Librarian> librarian = m_librarian.lock();
    if (!librarian) {
        reportProgress(self, 1.0f);
        return;
    }
    std::shared_ptr<librarian::List> source = librarian->getListByUniversalId(m_source);
    const std::shared_ptr<librarian::List> destination =
        librarian->getListByUniversalId(m_destination);
    if (!source) {
        qCWarning(lcBrellixDatabase) << Q_FUNC_INFO << "Unable to move list: nothing to move.";
        return;
    }
    const std::shared_ptr<librarian::Database> database = source->getDatabase();
    if (!database) {
        qCWarning(lcBrellixDatabase)
            << Q_FUNC_INFO << "Unable to move list: list to move does not have a database.";
        return;
    }
    const auto lease = database->getMetaDataConnection();
    if (!lease) {
        qCWarning(lcBrellixDatabase)
            << Q_FUNC_INFO << "Unable to move list: unable to establish database connection.";
        return;
    }
    reportProgress(self, -1.0f);
    if (destination && destination->getUniversalId() == source->getUniversalId()) {
        reportProgress(self, 1.0f);
        return;
    }

    std::vector<std::string> oldParent = librarian::List::splitPath(source->path.getValue());
    if (!oldParent.empty())
        oldParent.pop_back();
    std::vector<std::string> newParent;
    int listType = source->type.getValue();
    if (destination) {
        newParent = librarian::List::splitPath(destination->path.getValue());
        if (m_option != Into && !newParent.empty())
            newParent.pop_back();
        listType = destination->type.getValue();
    }
    bool reparented = false;
    if (newParent != oldParent) {
        int rc = reparent(*librarian, *source, newParent, listType);
        if (rc == 0) {
            source = librarian->getListByUniversalId(m_source);
            if (!source)
                rc = ListLostAfterMove;
        }
        if (rc != 0) {
            qCWarning(lcBrellixDatabase) << "Unable to move list to new parent. ErrorCode:" << rc;
            setStatus(Status_Failed);
            return;
        }
        reparented = librarian->getDeviceOfDatabase(*database) != nullptr;
    }

    bool ordered = false;
    const int current = source->ordering.isNull() ? -1 : source->ordering.getValue();
    if (current != m_targetOrder) {
        const int rc = m_targetOrder < current
                           ? librarian::Database::shiftListOrdering(*lease, source->type.getValue(),
                                                                    1, m_targetOrder, current)
                           : librarian::Database::shiftListOrdering(*lease, source->type.getValue(),
                                                                    -1, current, m_targetOrder);
        if (rc != 0) {
            qCWarning(lcBrellixDatabase) << "Unable to move list. ErrorCode:" << rc;
            setStatus(Status_Failed);
        } else {
            source->ordering.setValue(m_targetOrder);
            const int written = source->update();
            if (written != 0) {
                qCWarning(lcBrellixDatabase)
                    << "Unable to move list to final position. ErrorCode:" << written;
                setStatus(Status_Failed);
            } else {
                ordered = true;
            }
        }
    }
    if (ordered || reparented) {
        m_moved = true;
        m_resultPath.clear();
        if (const auto device = librarian->getDeviceOfDatabase(*database))
            m_resultPath << QString::fromStdString(device->rootPath());
        for (const std::string& name : librarian::List::splitPath(source->path.getValue()))
            m_resultPath << QString::fromStdString(name);
    }
    reportProgress(self, 1.0f);
}
