#include "librarian/DatabaseAlterationHelperSqlite.h"

#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/StatementInterface.h"

#include <cstdio>
#include <stdexcept>

namespace librarian {

namespace {

const char kTypeNotImplemented[] = "Type support not implemented";

std::string joinedNames(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i ? "," : "") + names[i];
    return text;
}

// A number as SQL writes it; empty for a value that is no number.
std::string numberText(const ValueVariant& value)
{
    if (const auto* number = std::get_if<int>(&value))
        return std::to_string(*number);
    if (const auto* wide = std::get_if<long long>(&value))
        return std::to_string(*wide);
    if (const auto* flag = std::get_if<bool>(&value))
        return *flag ? "1" : "0";
    const auto fixed = [](double real) {
        char text[64];
        std::snprintf(text, sizeof text, "%f", real);
        return std::string(text);
    };
    if (const auto* real = std::get_if<double>(&value))
        return fixed(*real);
    if (const auto* single = std::get_if<float>(&value))
        return fixed(*single);
    return std::string();
}

} // namespace

std::shared_ptr<DatabaseAlterationHelperInterface>
createAlterationHelper(DatabaseConnectionInterface& connection)
{
    return std::make_shared<DatabaseAlterationHelperSqlite>(connection);
}

int DatabaseAlterationHelperSqlite::run(const std::string& sql)
{
    return m_connection->execute(sql, {});
}

std::string DatabaseAlterationHelperSqlite::quoted(const std::string& name)
{
    const std::string quote = m_connection->getIdentifierQuote();
    return quote + name + quote;
}

std::string DatabaseAlterationHelperSqlite::bracketed(const std::string& name)
{
    return m_connection->getOpeningBracket() + name + m_connection->getClosingBracket();
}

int DatabaseAlterationHelperSqlite::createTable(const std::string& table,
                                                const std::vector<ColumnDescription>& columns)
{
    if (m_connection->tableExists(table))
        return kTableExists;
    for (const ColumnDescription& column : columns) {
        static const char* const kTypes[] = {"INTEGER", "TEXT", "REAL", "NUMERIC", "BLOB"};
        bool known = column.sqlType.empty();
        for (const char* type : kTypes)
            known = known || column.sqlType == type;
        if (!known)
            return kUnsupportedColumn;
    }
    return m_connection->createTable(table, columns);
}

int DatabaseAlterationHelperSqlite::columnExists(const std::string& table,
                                                 const std::string& column, bool& found)
{
    found = false;
    if (table.empty() || column.empty())
        return kEmptyName;
    std::shared_ptr<StatementInterface> statement;
    int rc = m_connection->createStatement("PRAGMA table_info( " + quoted(table) + " )", statement);
    if (rc != Success)
        return rc;
    if (!statement)
        return NoConnection;
    std::unique_lock<StatementInterface> lock(*statement);
    int remembered = Success;
    while (statement->executeForNextResult() == Success) {
        std::string name;
        const int read = statement->getColumnString(1, name);
        if (read != Success) {
            remembered = read;
            continue;
        }
        remembered = Success;
        if (name == column) {
            found = true;
            return Success;
        }
    }
    return remembered;
}

int DatabaseAlterationHelperSqlite::addColumnText(const std::string& table,
                                                  const std::string& column,
                                                  const std::string& alter, bool createIndex)
{
    bool found = false;
    int rc = columnExists(table, column, found);
    if (rc != Success || found)
        return rc;
    rc = run(alter);
    if (rc != Success || !createIndex)
        return rc;
    return run("CREATE INDEX index_" + table + "_" + column + " ON " + table + " ( " + column +
               " )");
}

int DatabaseAlterationHelperSqlite::addColumn(const std::string& table, const std::string& column,
                                              int kind)
{
    std::string type;
    switch (kind) {
    case 1:
    case 2: type = " INTEGER"; break;
    case 3: type = " TEXT"; break;
    case 6: type = " NUMERIC"; break;
    default:
        if (kind <= 11)
            throw std::logic_error(kTypeNotImplemented);
    }
    return addColumnText(table, column,
                         "ALTER TABLE " + quoted(table) + " ADD COLUMN " + bracketed(column) + type,
                         false);
}

int DatabaseAlterationHelperSqlite::addColumn(const std::string& table, const std::string& column,
                                              const ValueVariant& defaultValue, int kind)
{
    std::string type;
    if (kind == 1 || kind == 2)
        type = " INTEGER";
    else if (kind == 6)
        type = " NUMERIC";
    else
        throw std::logic_error(kTypeNotImplemented);
    std::string alter = "ALTER TABLE " + quoted(table) + " ADD COLUMN " + bracketed(column) + type;
    const std::string defaultText =
        std::holds_alternative<double>(defaultValue) || std::holds_alternative<float>(defaultValue)
            ? std::string()
            : numberText(defaultValue);
    if (!defaultText.empty())
        alter += " DEFAULT " + defaultText;
    return addColumnText(table, column, alter, false);
}

int DatabaseAlterationHelperSqlite::addColumn(const std::string& table, const std::string& column,
                                              bool createIndex)
{
    return addColumnText(table, column,
                         "ALTER TABLE " + quoted(table) + " ADD COLUMN " + bracketed(column),
                         createIndex);
}

int DatabaseAlterationHelperSqlite::addColumn(const std::string& table, const std::string& column,
                                              const ValueVariant& defaultValue, bool createIndex)
{
    std::string alter = "ALTER TABLE " + quoted(table) + " ADD COLUMN " + bracketed(column);
    // Numbers are written as numbers (a bracketed default would be stored as text); text stays
    // bracketed; bytes as the decimal values of the bytes.
    std::string defaultText = numberText(defaultValue);
    if (defaultText.empty()) {
        if (const auto* text = std::get_if<std::string>(&defaultValue)) {
            if (!text->empty())
                defaultText = bracketed(*text);
        } else if (const auto* bytes = std::get_if<std::vector<unsigned char>>(&defaultValue)) {
            std::string digits;
            for (unsigned char byte : *bytes)
                digits += std::to_string(byte);
            if (!digits.empty())
                defaultText = bracketed(digits);
        }
    }
    if (!defaultText.empty())
        alter += " DEFAULT " + defaultText;
    return addColumnText(table, column, alter, createIndex);
}

int DatabaseAlterationHelperSqlite::dropTable(const std::string& name)
{
    return run("DROP TABLE IF EXISTS " + quoted(name));
}

int DatabaseAlterationHelperSqlite::dropIndex(const std::string& name)
{
    return run("DROP INDEX IF EXISTS " + quoted(name));
}

int DatabaseAlterationHelperSqlite::dropView(const std::string& name)
{
    return run("DROP VIEW IF EXISTS " + quoted(name));
}

int DatabaseAlterationHelperSqlite::dropTrigger(const std::string& name)
{
    return run("DROP TRIGGER IF EXISTS " + quoted(name));
}

int DatabaseAlterationHelperSqlite::renameTable(const std::string& oldName,
                                                const std::string& newName)
{
    return run("ALTER TABLE " + quoted(oldName) + " RENAME TO " + quoted(newName));
}

int DatabaseAlterationHelperSqlite::copyRows(const std::string& source,
                                             const std::string& destination,
                                             const std::vector<std::string>& sourceColumns,
                                             const std::vector<std::string>& destinationColumns,
                                             bool orIgnore, const std::string& trailer)
{
    const std::string destinationList =
        destinationColumns.empty() ? std::string() : "(" + joinedNames(destinationColumns) + ")";
    const std::string selectList = sourceColumns.empty() ? "*" : joinedNames(sourceColumns);
    return run(std::string("INSERT") + (orIgnore ? " OR IGNORE" : "") + " INTO " + destination +
               " " + destinationList + " SELECT " + selectList + " FROM " + source + " " + trailer);
}

} // namespace librarian
