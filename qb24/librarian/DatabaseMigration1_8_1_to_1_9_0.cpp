#include "librarian/DatabaseMigration1_8_1_to_1_9_0.h"

#include "librarian/CrateTrackList_1_8_1.h"
#include "librarian/DatabaseAlterationHelperSqlite.h"
#include "librarian/DatabaseMigrationManagerInterface.h"
#include "librarian/EListType.h"
#include "librarian/LibrarySchema.h"
#include "librarian/List.h"
#include "librarian/ListHierarchy.h"
#include "librarian/ListParentList.h"
#include "librarian/List_1_9_1.h"

#include <functional>
#include <map>
#include <set>

namespace librarian {

namespace {

// U+037E GREEK QUESTION MARK, which stands for ";" in list names.
constexpr char kEscapedSemicolon[] = "\xCD\xBE";

} // namespace

std::string DatabaseMigration1_8_1_to_1_9_0::listNameSql(const std::string& column)
{
    return "CASE WHEN " + column + " IS NULL OR " + column + " = '' THEN '" + kUnnamedList +
           "' ELSE replace(" + column + ", ';', '" + kEscapedSemicolon + "') END";
}

std::string DatabaseMigration1_8_1_to_1_9_0::listName(const std::string& title)
{
    return title.empty() ? std::string(kUnnamedList) : List::escapeName(title);
}

int DatabaseMigration1_8_1_to_1_9_0::runFirstPass(Database& database,
                                                  DatabaseInterruptor interruptor,
                                                  DatabaseMigrationManagerInterface& manager)
{
    const auto metaData = database.getMetaDataConnection();
    if (!metaData)
        return kNoMetaDataConnection;
    DatabaseInterruptorGuard guard(interruptor, metaData);
    const auto helper = std::make_shared<DatabaseAlterationHelperSqlite>(*metaData);
    const auto run = [&](const std::string& sql) { return metaData->execute(sql, {}); };
    const auto count = [&](const std::string& sql, long long& value) {
        std::vector<long long> values;
        const int rc = readFirstColumn(*metaData, sql, values);
        value = values.empty() ? 0 : values.front();
        return rc;
    };
    const std::vector<std::function<int()>> phases = {
        // Path (typed TEXT and indexed, as a new library's) and folder flag.
        [&] {
            int rc = addIndexedColumn(*metaData, "List", "path", int(KindText),
                                      ValueVariant(NullValue()));
            if (rc == Success)
                rc = helper->addColumn("List", "isFolder", ValueVariant(false), int(KindBool));
            return rc == Success ? run("UPDATE List SET isFolder = 0") : rc;
        },
        [&] {
            const int rc = MappingClassBase::createTableIfMissing<ListHierarchy>(*metaData);
            return rc == Success ? MappingClassBase::createTableIfMissing<ListParentList>(*metaData)
                                 : rc;
        },
        // Every list there is its own parent, once.
        [&] {
            return run("INSERT INTO ListParentList (listOriginId, listOriginType, listParentId, "
                       "listParentType) SELECT id, type, id, type FROM List WHERE type IN (1, 2, "
                       "3) AND NOT EXISTS (SELECT 1 FROM ListParentList AS p WHERE "
                       "p.listOriginId = List.id AND p.listOriginType = List.type) ORDER BY "
                       "type, rowid");
        },
        [&] { return convertCratesToLists(database, *metaData); },
        // Lists without a path are top-level lists; their names follow the path rules.
        [&] {
            long long renamed = 0;
            int rc = count("SELECT COUNT(*) FROM List WHERE path IS NULL AND (title IS NULL OR "
                           "title = '' OR instr(title, ';') > 0)",
                           renamed);
            if (rc == Success)
                rc = run("UPDATE List SET title = " + listNameSql("title") +
                         " WHERE path IS NULL AND (title IS NULL OR title = '' OR instr(title, "
                         "';') > 0)");
            if (rc == Success && renamed)
                database.log<LoggingObject::Warning>()
                    << "Migration to " << toVersion().toString() << " renamed " << renamed
                    << " lists whose names the list paths cannot hold";
            return rc == Success ? run("UPDATE List SET path = title || ';' WHERE path IS NULL")
                                 : rc;
        },
        [&] {
            int rc = Success;
            for (const char* table :
                 {"Crate", "CrateHierarchy", "CrateParentList", "CrateTrackList"}) {
                if (rc == Success)
                    rc = helper->dropTable(table);
            }
            return rc;
        },
        // The list views of the current schema in place of the old ones (their triggers go with
        // them).
        [&] {
            int rc = Success;
            for (const char* view : {"Playlist", "Preparelist", "Historylist", "PlaylistTrackList",
                                     "HistorylistTrackList", "PreparelistTrackList"}) {
                if (rc == Success)
                    rc = helper->dropView(view);
            }
            return rc == Success ? createListViews(*metaData) : rc;
        },
    };
    return runInParts(manager, phases);
}

int DatabaseMigration1_8_1_to_1_9_0::runSecondPass(Database&, DatabaseInterruptor,
                                                   DatabaseMigrationManagerInterface&)
{
    return noPass();
}

int DatabaseMigration1_8_1_to_1_9_0::convertCratesToLists(Database& database,
                                                          DatabaseConnectionInterface& connection)
{
    if (!connection.tableExists("Crate"))
        return Success;
    // The crates in table order, and the parent rows of each.
    std::vector<long long> ids;
    std::vector<std::string> titles;
    int rc = readFirstColumn(connection, "SELECT id FROM Crate ORDER BY rowid", ids);
    if (rc == Success)
        rc = readFirstColumn(connection, "SELECT IFNULL(title, '') FROM Crate ORDER BY rowid",
                             titles);
    std::vector<long long> origins;
    std::vector<long long> parents;
    const bool parentTable = connection.tableExists("CrateParentList");
    if (rc == Success && parentTable)
        rc = readFirstColumn(connection, "SELECT crateOriginId FROM CrateParentList ORDER BY rowid",
                             origins);
    if (rc == Success && parentTable)
        rc = readFirstColumn(connection, "SELECT crateParentId FROM CrateParentList ORDER BY rowid",
                             parents);
    if (rc != Success)
        return rc;
    if (ids.size() != titles.size() || origins.size() != parents.size())
        return NoMoreRows;

    std::map<long long, std::string> names;
    for (std::size_t i = 0; i < ids.size(); ++i)
        names[ids[i]] = listName(titles[i]);
    // The parent of each crate: the one other crate its single parent row names; itself when it
    // names itself, names no existing crate, has no row or several, or its chain runs in a circle.
    std::map<long long, std::set<long long>> parentRows;
    for (std::size_t i = 0; i < origins.size(); ++i)
        parentRows[origins[i]].insert(parents[i]);
    std::map<long long, long long> parentOf;
    long long moved = 0;
    for (const long long id : ids) {
        const auto found = parentRows.find(id);
        long long parent = id;
        if (found != parentRows.end() && found->second.size() == 1 &&
            names.count(*found->second.begin()))
            parent = *found->second.begin();
        else
            ++moved;
        parentOf[id] = parent;
    }
    std::map<long long, std::string> paths;
    for (const long long id : ids) {
        std::vector<long long> chain{id};
        std::set<long long> seen{id};
        bool circle = false;
        for (long long at = id; parentOf[at] != at;) {
            at = parentOf[at];
            if (!seen.insert(at).second) {
                circle = true;
                break;
            }
            chain.push_back(at);
        }
        if (circle) {
            parentOf[id] = id;
            chain = {id};
            ++moved;
        }
        std::string path;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            path += names[*it] + ";";
        paths[id] = path;
    }
    if (moved)
        database.log<LoggingObject::Warning>()
            << "Migration to " << toVersion().toString() << " put " << moved
            << " crates without one valid parent at the top level";

    // The crates as lists of the list table of this schema, written in one batch.
    std::vector<std::shared_ptr<List_1_9_1>> lists;
    lists.reserve(ids.size());
    for (const long long id : ids) {
        auto list = std::make_shared<List_1_9_1>();
        list->id.setValue(id);
        list->type.setValue(int(EListType::Crate));
        list->title.setValue(names[id]);
        list->path.setValue(paths[id]);
        list->isFolder.setValue(false);
        lists.push_back(std::move(list));
    }
    rc = MappingClassBase::insertBatch(connection, lists, false);
    for (std::size_t i = 0; rc == Success && i < ids.size(); ++i)
        rc = connection.execute("INSERT INTO ListParentList (listOriginId, listOriginType, "
                                "listParentId, listParentType) VALUES (?, 4, ?, 4)",
                                {ValueVariant(std::in_place_type<long long>, ids[i]),
                                 ValueVariant(std::in_place_type<long long>, parentOf[ids[i]])});
    if (rc == Success)
        rc = copyCrateTracks(connection);
    if (rc != Success)
        return rc;
    // The hierarchy between crates that exist.
    if (connection.tableExists("CrateHierarchy"))
        rc = connection.execute(
            "INSERT INTO ListHierarchy (listId, listType, listIdChild, listTypeChild) SELECT "
            "crateId, 4, crateIdChild, 4 FROM CrateHierarchy WHERE crateId IN (SELECT id FROM "
            "Crate) AND crateIdChild IN (SELECT id FROM Crate) ORDER BY rowid",
            {});
    return rc;
}

int DatabaseMigration1_8_1_to_1_9_0::copyCrateTracks(DatabaseConnectionInterface& connection)
{
    // Entries in their order, numbered from 1 per crate, with the track's origin; entries of
    // crates that do not exist are left out and counted.
    if (!connection.tableExists(CrateTrackList_1_8_1::kTableName))
        return Success;
    std::vector<long long> counts;
    int rc = readFirstColumn(connection,
                             "SELECT COUNT(*) FROM CrateTrackList WHERE crateId NOT IN (SELECT id "
                             "FROM Crate)",
                             counts);
    if (rc == Success)
        rc = connection.execute(
            "INSERT INTO ListTrackList (listId, listType, trackId, trackIdInOriginDatabase, "
            "databaseUuid, trackNumber) SELECT c.crateId, 4, c.trackId, CASE WHEN "
            "t.isExternalTrack AND t.idTrackInExternalDatabase IS NOT NULL THEN "
            "t.idTrackInExternalDatabase ELSE c.trackId END, CASE WHEN t.isExternalTrack AND "
            "t.idTrackInExternalDatabase IS NOT NULL THEN t.uuidOfExternalDatabase ELSE "
            "(SELECT uuid FROM Information WHERE id = 1) END, ROW_NUMBER() OVER (PARTITION BY "
            "c.crateId ORDER BY c.rowid) FROM CrateTrackList AS c LEFT JOIN Track AS t ON t.id "
            "= c.trackId WHERE c.crateId IN (SELECT id FROM Crate) ORDER BY c.crateId, c.rowid",
            {});
    const long long lost = counts.empty() ? 0 : counts.front();
    if (rc == Success && lost) {
        if (const std::shared_ptr<Database> database = connection.getDatabase())
            database->log<LoggingObject::Warning>()
                << "Migration to " << toVersion().toString() << " left out " << lost
                << " entries of crates that do not exist";
    }
    return rc;
}

} // namespace librarian
