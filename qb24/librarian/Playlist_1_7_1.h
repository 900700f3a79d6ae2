// librarian::Playlist_1_7_1: the table Playlist of schema 1.7.1 (id, title), read by the step to
// 1.8.0 before the playlists become lists; Preparelist_1_7_1 and Historylist_1_7_1 are the same
// rows under their own table names. A row may be bound to its database (a weak link). A plain
// row object used by one thread at a time.
#pragma once

#include "librarian/MappingClass.h"
#include "librarian/Value.h"
#include "librarian/ValuePrimaryKey.h"

#include <memory>
#include <string>

namespace librarian {

class Database;

class Playlist_1_7_1 : public MappingClass<Playlist_1_7_1>,
                       public std::enable_shared_from_this<Playlist_1_7_1>
{
public:
    static const std::string kTableName;
    static const std::string kId;
    static const std::string kTitle;

    // id NULL and marked for generation, empty title; nothing changed; unbound.
    Playlist_1_7_1();
    ~Playlist_1_7_1() override;

    static const ColumnTable& columnTable();
    const std::string& getTableName() const override { return *m_tableName; }

    void setDatabase(const std::shared_ptr<Database>& database) { m_database = database; }
    // The bound database; empty when it is gone or was never set.
    std::shared_ptr<Database> getDatabase() const { return m_database.lock(); }

    ValuePrimaryKey<long long> id;
    Value<std::string> title;

protected:
    // The same columns in the table `tableName` (a static string that outlives the row).
    explicit Playlist_1_7_1(const std::string& tableName);

private:
    const std::string* m_tableName;
    std::weak_ptr<Database> m_database;
};

} // namespace librarian
