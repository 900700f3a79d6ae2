// librarian::Crate_1_8_1: the table Crate of schema 1.8.1 (id, title, path), read by the step
// to 1.9.0 before the crates become lists. A crate written or loaded for a database remembers
// that database and its librarian (weak links that never keep them alive). A plain row object
// used by one thread at a time.
#pragma once

#include "librarian/MappingClass.h"
#include "librarian/Value.h"
#include "librarian/ValuePrimaryKey.h"

#include <memory>
#include <string>

namespace librarian {

class Database;
class Librarian;

class Crate_1_8_1 : public MappingClass<Crate_1_8_1>
{
public:
    static const std::string kTableName;
    static const std::string kId;
    static const std::string kTitle;
    static const std::string kPath;

    // id NULL and marked for generation, empty title and path; nothing changed; unbound.
    Crate_1_8_1();
    ~Crate_1_8_1() override;

    static const ColumnTable& columnTable();
    // The row insert; on success the crate is bound to the connection's database (if any).
    int insert(DatabaseConnectionInterface& connection) override;
    // Binds the crate to the database and to the database's librarian.
    void setDatabase(const std::shared_ptr<Database>& database);
    std::shared_ptr<Database> getDatabase() const { return m_database.lock(); }
    std::shared_ptr<Librarian> getLibrarian() const { return m_librarian.lock(); }

    ValuePrimaryKey<long long> id;
    Value<std::string> title;
    Value<std::string> path;

private:
    std::weak_ptr<Database> m_database;
    std::weak_ptr<Librarian> m_librarian;
};

} // namespace librarian
