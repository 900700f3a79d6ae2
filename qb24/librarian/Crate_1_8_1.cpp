#include "librarian/Crate_1_8_1.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"

namespace librarian {

const std::string Crate_1_8_1::kTableName = "Crate";
const std::string Crate_1_8_1::kId = "id";
const std::string Crate_1_8_1::kTitle = "title";
const std::string Crate_1_8_1::kPath = "path";

Crate_1_8_1::Crate_1_8_1()
    : id(kTableName, kId, true, true, false), title(kTableName, kTitle, true, false),
      path(kTableName, kPath, true, false)
{
    clearModifiedFlags();
}

Crate_1_8_1::~Crate_1_8_1() = default;

const Crate_1_8_1::ColumnTable& Crate_1_8_1::columnTable()
{
    static const ColumnTable table = {
        [](Crate_1_8_1& r) -> ValueBase& { return r.id; },
        [](Crate_1_8_1& r) -> ValueBase& { return r.title; },
        [](Crate_1_8_1& r) -> ValueBase& { return r.path; },
    };
    return table;
}

int Crate_1_8_1::insert(DatabaseConnectionInterface& connection)
{
    const int rc = insertRow(connection);
    if (rc == Success)
        m_database = connection.getDatabase();
    return rc;
}

void Crate_1_8_1::setDatabase(const std::shared_ptr<Database>& database)
{
    m_database = database;
    m_librarian = database ? database->getLibrarian() : std::shared_ptr<Librarian>();
}

} // namespace librarian
