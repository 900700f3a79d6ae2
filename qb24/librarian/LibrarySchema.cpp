#include "librarian/LibrarySchema.h"

#include "librarian/AlbumArt.h"
#include "librarian/CopiedTrack.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/EListType.h"
#include "librarian/Information.h"
#include "librarian/List.h"
#include "librarian/ListHierarchy.h"
#include "librarian/ListParentList.h"
#include "librarian/ListTrackList.h"
#include "librarian/MetaData.h"
#include "librarian/MetaDataInteger.h"
#include "librarian/PerformanceData.h"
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
    Information information;
    int rc = information.load(connection, 1);
    if (rc == NoMoreRows) {
        Information fresh;
        fresh.uuid.setValue(newUuid());
        fresh.schemaVersionMajor.setValue(kSupportedSchemaMajor);
        fresh.schemaVersionMinor.setValue(kSupportedSchemaMinor);
        fresh.schemaVersionPatch.setValue(kSupportedSchemaPatch);
        return fresh.insert(connection);
    }
    if (rc != Success)
        return rc;
    bool write = false;
    if (information.uuid.getValue().empty()) {
        information.uuid.setValue(newUuid());
        write = true;
    }
    if (!isReadableVersion(information.schemaVersionMajor.getValue(),
                           information.schemaVersionMinor.getValue(),
                           information.schemaVersionPatch.getValue()))
        return kSchemaTooNew;
    if (write)
        return information.update(connection);
    return Success;
}

int createListTrackListTable(DatabaseConnectionInterface& connection)
{
    const ListTrackList row;
    return connection.createTable(row.getTableName(), row.columnDescriptions(connection));
}

int createListViews(DatabaseConnectionInterface& connection)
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
        const std::string sql = "CREATE VIEW IF NOT EXISTS " + view.name + " AS " + "SELECT " +
                                view.columns + " FROM " + List::kTableName + " WHERE " +
                                List::kType + " = " + std::to_string(view.type);
        const int rc = connection.execute(sql, {});
        if (rc != Success)
            return rc;
    }
    return Success;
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
        [&] { return MappingClassBase::createTableIfMissing<List>(connection); },
        [&] { return List::createOrderingTrigger(connection); },
        [&] { return List::createTrackCountTrigger(connection); },
        [&] { return createListViews(connection); },
        [&] { return MappingClassBase::createTableIfMissing<ListTrackList>(connection); },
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

} // namespace librarian
