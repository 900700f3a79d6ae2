#include "librarian/LibrarySchema.h"

#include "librarian/AlbumArt.h"
#include "librarian/CopiedTrack.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/EListType.h"
#include "librarian/Information.h"
#include "librarian/LegacyListViews.h"
#include "librarian/List.h"
#include "librarian/ListHierarchy.h"
#include "librarian/ListParentList.h"
#include "librarian/ListTrackList.h"
#include "librarian/MetaData.h"
#include "librarian/MetaDataInteger.h"
#include "librarian/PerformanceData.h"
#include "librarian/StatementInterface.h"
#include "librarian/Track.h"

#include <QUuid>

#include <functional>
#include <string>

namespace librarian {

namespace {

// The names of the per-type list views of older schema versions.
const std::string kPlaylistView = "Playlist";
const std::string kHistorylistView = "Historylist";
const std::string kPreparelistView = "Preparelist";
const std::string kCrateView = "Crate";

std::string newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString();
}

// The stored version is readable: any 1.x.y; otherwise no component may be above the
// supported one (compared major, minor, patch).
bool isReadableVersion(int major, int minor, int patch)
{
    if (major == kSupportedSchemaMajor)
        return true;
    return major <= kSupportedSchemaMajor && minor <= kSupportedSchemaMinor &&
           patch <= kSupportedSchemaPatch;
}

} // namespace

int ensureInformationRow(DatabaseConnectionInterface& connection)
{
    // Only the columns the check needs are read and written, so that the row of an older schema
    // with fewer Information columns is checked as well.
    std::shared_ptr<StatementInterface> statement;
    int rc = connection.createStatement(
        "SELECT " + Information::kUuid + ", " + Information::kSchemaVersionMajor + ", " +
            Information::kSchemaVersionMinor + ", " + Information::kSchemaVersionPatch + " FROM " +
            Information::kTableName + " WHERE " + Information::kId + " = ?",
        statement);
    if (rc != Success)
        return rc;
    if (!statement)
        return NoConnection;
    std::string uuid;
    int major = 0;
    int minor = 0;
    int patch = 0;
    {
        std::unique_lock<StatementInterface> lock(*statement);
        rc = statement->bindValues({ValueVariant(std::in_place_type<long long>, 1LL)});
        if (rc == Success)
            rc = statement->executeForNextResult();
        if (rc == NoMoreRows) {
            lock.unlock();
            Information fresh;
            fresh.id.setValue(1);
            fresh.uuid.setValue(newUuid());
            fresh.schemaVersionMajor.setValue(kSupportedSchemaMajor);
            fresh.schemaVersionMinor.setValue(kSupportedSchemaMinor);
            fresh.schemaVersionPatch.setValue(kSupportedSchemaPatch);
            return fresh.insert(connection);
        }
        // NULL counts as empty (uuid) or 0 (version numbers).
        const auto read = [&rc](int code) {
            if (rc == Success && code != Success && code != ValueIsNull)
                rc = code;
        };
        if (rc == Success) {
            read(statement->getColumnString(0, uuid));
            read(statement->getColumnInt(1, major));
            read(statement->getColumnInt(2, minor));
            read(statement->getColumnInt(3, patch));
        }
    }
    if (rc != Success)
        return rc;
    if (!isReadableVersion(major, minor, patch))
        return kSchemaTooNew;
    if (!uuid.empty())
        return Success;
    return connection.execute("UPDATE " + Information::kTableName + " SET " + Information::kUuid +
                                  " = ? WHERE " + Information::kId + " = ?",
                              {newUuid(), ValueVariant(std::in_place_type<long long>, 1LL)});
}

int createInternalDatabaseTable(DatabaseConnectionInterface& connection)
{
    return connection.execute("CREATE TABLE IF NOT EXISTS InternalDatabase([uuid] TEXT, [name] "
                              "TEXT, PRIMARY KEY([uuid]))",
                              {});
}

int createListTrackListTable(DatabaseConnectionInterface& connection)
{
    const ListTrackList row;
    return connection.createTable(row.getTableName(), row.columnDescriptions(connection));
}

int createListViews(DatabaseConnectionInterface& connection, bool withCrates)
{
    const std::string idAndTitle = List::kId + ", " + List::kTitle;
    const std::string crateColumns = List::kId + " AS " + List::kId + ", " + List::kTitle + " AS " +
                                     List::kTitle + ", " + List::kPath + " AS " + List::kPath;
    const struct
    {
        const std::string& name;
        const std::string& columns;
        int type;
    } views[] = {
        {kPlaylistView, idAndTitle, Playlist},
        {kHistorylistView, idAndTitle, HistoryList},
        {kPreparelistView, idAndTitle, PrepareList},
        {kCrateView, crateColumns, Crate},
    };
    for (const auto& view : views) {
        if (view.type == Crate && !withCrates)
            continue;
        const std::string sql = "CREATE VIEW IF NOT EXISTS " + view.name + " AS " + "SELECT " +
                                view.columns + " FROM " + List::kTableName + " WHERE " +
                                List::kType + " = " + std::to_string(view.type);
        int rc = connection.execute(sql, {});
        if (rc == Success)
            rc = createListTitleViewTriggers(connection, view.name, view.type);
        if (rc != Success)
            return rc;
    }
    return createLegacyTrackListViews(connection, withCrates);
}

int createLibrarySchema(DatabaseConnectionInterface& connection, int schemaType)
{
    int rc = Success;
    if (schemaType == 1) {
        rc = MappingClassBase::createTableIfMissing<Information>(connection);
        if (rc == Success)
            rc = ensureInformationRow(connection);
        if (rc == Success)
            rc = MappingClassBase::createTableIfMissing<PerformanceData>(connection);
        return rc;
    }
    if (schemaType != 0)
        return UnsupportedSchemaKind;
    const std::function<int()> steps[] = {
        [&] { return MappingClassBase::createTableIfMissing<Track>(connection); },
        [&] { return MappingClassBase::createTableIfMissing<Information>(connection); },
        [&] { return ensureInformationRow(connection); },
        [&] { return MappingClassBase::createTableIfMissing<MetaData>(connection); },
        [&] { return MappingClassBase::createTableIfMissing<MetaDataInteger>(connection); },
        [&] { return MappingClassBase::createTableIfMissing<AlbumArt>(connection); },
        [&] { return MappingClassBase::createTableIfMissing<CopiedTrack>(connection); },
        [&] { return createInternalDatabaseTable(connection); },
        [&] { return MappingClassBase::createTableIfMissing<List>(connection); },
        [&] { return List::createOrderingTrigger(connection); },
        [&] { return List::createTrackCountTrigger(connection); },
        [&] { return createListViews(connection); },
        [&] { return MappingClassBase::createTableIfMissing<ListTrackList>(connection); },
        [&] { return List::createEntryCountTriggers(connection); },
        [&] { return MappingClassBase::createTableIfMissing<ListHierarchy>(connection); },
        [&] { return MappingClassBase::createTableIfMissing<ListParentList>(connection); },
    };
    for (const auto& step : steps) {
        rc = step();
        if (rc != Success)
            return rc;
    }
    return Success;
}

int createOwnIndexes(DatabaseConnectionInterface& connection)
{
    // The sort index of the text categories: the categories (literal in the track queries) imply
    // its condition, so a query of one category reads the category's order from it.
    std::string condition;
    for (int category : kIndexedSortTextCategories)
        condition +=
            (condition.empty() ? "" : " OR ") + std::string("type = ") + std::to_string(category);
    int rc = connection.execute(std::string("CREATE INDEX IF NOT EXISTS ") + kOwnIndexPrefix +
                                    "MetaData_sort ON MetaData (type, UPPER(text), id) WHERE " +
                                    condition,
                                {});
    // The tempo order of the tracks: a sort by tempo walks it and hands out its first rows
    // without sorting the whole table first.
    if (rc == Success)
        rc = connection.execute(std::string("CREATE INDEX IF NOT EXISTS ") + kOwnIndexPrefix +
                                    "Track_bpm ON Track (bpm)",
                                {});
    return rc;
}

bool isOwnIndex(const std::string& name)
{
    return name.compare(0, std::string(kOwnIndexPrefix).size(), kOwnIndexPrefix) == 0;
}

} // namespace librarian
