#include "librarian/MappingClassBase.h"

#include "librarian/ColumnDescription.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/MappingClass.h"
#include "librarian/StatementCache.h"
#include "librarian/StatementInterface.h"
#include "librarian/ValueBase.h"
#include "librarian/ValueVariantAccess.h"

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

namespace librarian {

namespace {

// The zero of a key column's kind, which an empty table's maximum stands for.
ValueVariant zeroOfKind(int typeCode)
{
    switch (typeCode) {
    case KindInt: return ValueVariant(std::in_place_type<int>, 0);
    case KindDouble: return ValueVariant(std::in_place_type<double>, 0.0);
    case KindFloat: return ValueVariant(std::in_place_type<float>, 0.0f);
    default: return ValueVariant(std::in_place_type<long long>, 0LL);
    }
}

const char* const kBatchSavepoint = "librarianBatchInsert";

// Runs body so that its writes land all together or not at all: in a transaction of the
// connection when none is open, else in a savepoint of the open one (which is left open, with
// its earlier writes untouched).
int runAtomically(DatabaseConnectionInterface& connection, const std::function<int()>& body)
{
    const bool ownTransaction = !connection.isInTransaction();
    const std::string savepoint = kBatchSavepoint;
    int rc = ownTransaction ? connection.beginTransaction()
                            : connection.execute("SAVEPOINT " + savepoint, {});
    if (rc != Success)
        return rc;
    rc = body();
    if (ownTransaction) {
        if (rc == Success) {
            rc = connection.prepareCommit();
            if (rc == Success) {
                rc = connection.endTransaction();
                if (rc != Success)
                    connection.rollbackTransaction();
                return rc;
            }
        }
        connection.rollbackTransaction();
        return rc;
    }
    if (rc == Success) {
        rc = connection.execute("RELEASE SAVEPOINT " + savepoint, {});
        if (rc == Success)
            return Success;
    }
    connection.execute("ROLLBACK TO SAVEPOINT " + savepoint, {});
    connection.execute("RELEASE SAVEPOINT " + savepoint, {});
    return rc;
}

// What a batch may change in its rows, taken before it runs so that a failed batch can give
// the rows back as they were: the changed marks and the keys that were to be generated.
class RowStateSnapshot
{
public:
    explicit RowStateSnapshot(const std::vector<MappingClassBase*>& rows)
    {
        for (MappingClassBase* row : rows) {
            for (ValueBase* column : row->getColumns()) {
                m_changed.emplace_back(column, column->isChanged());
                if (column->isPrimaryKey() && column->isNull() && column->isGenerated())
                    m_generatedKeys.push_back(column);
            }
        }
    }
    void restore() const
    {
        for (ValueBase* key : m_generatedKeys)
            key->setFromVariant(ValueVariant(NullValue()));
        for (const auto& entry : m_changed)
            entry.first->setChanged(entry.second);
    }

private:
    std::vector<std::pair<ValueBase*, bool>> m_changed;
    std::vector<ValueBase*> m_generatedKeys;
};

const std::string kBatchKeyPrefix = "batch ";
// Values bound per multi-row statement of category values (three per value).
constexpr std::size_t kCategoryRowsPerStatement = 266;

// The category values of rows that are already stored, written with multi-row statements: one
// "INSERT OR REPLACE" per side table and at most kCategoryRowsPerStatement values, each value
// keyed by its row's key column (the row column of the same name), its category and its value,
// as a single value's save writes it. A row that was given its key by this batch is new and has
// no side rows, so its NULL values need none (the track lookup joins missing and NULL side rows
// alike). A value whose row has no such key column is saved alone.
int insertCategoryValues(DatabaseConnectionInterface& connection,
                         const std::vector<MappingClassBase*>& rows,
                         const std::vector<bool>& newRows)
{
    const MappingClassBase& first = *rows.front();
    const std::size_t count = first.valueCount();
    // For each category column position: the position of its row's key column.
    std::vector<std::pair<std::size_t, std::size_t>> owners;
    std::vector<std::size_t> alone;
    for (std::size_t i = 0; i < count; ++i) {
        const ValueBase* column = first.valueAt(i);
        if (!column->isReference())
            continue;
        std::size_t owner = count;
        for (std::size_t j = 0; j < count; ++j) {
            const ValueBase* candidate = first.valueAt(j);
            if (!candidate->isReference() && candidate->columnName() == column->columnName() &&
                candidate->tableName() == column->tableName()) {
                owner = j;
                break;
            }
        }
        if (owner == count)
            alone.push_back(i);
        else
            owners.emplace_back(i, owner);
    }
    // Side table shape -> bound values, three per category value, in row and column order. The
    // shapes are the same for every row of the class.
    std::map<std::string, std::vector<ValueVariant>> values;
    std::vector<std::vector<ValueVariant>*> targets;
    for (const auto& entry : owners) {
        const ValueBase* column = first.valueAt(entry.first);
        const std::string head = "INSERT OR REPLACE INTO " + column->referenceTable() + " ( " +
                                 column->referenceKeyColumn() + ", " + column->categoryColumn() +
                                 ", " + column->referenceValueColumn() + ") VALUES ";
        targets.push_back(&values[head]);
    }
    for (std::vector<ValueVariant>* target : targets)
        target->reserve(rows.size() * 3 * owners.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        MappingClassBase* row = rows[r];
        for (std::size_t k = 0; k < owners.size(); ++k) {
            const auto& entry = owners[k];
            const ValueBase* column = row->valueAt(entry.first);
            // A row that was just given its key has no side rows yet: a NULL value is the
            // absence of one and needs no row.
            if (newRows[r] && column->isNull())
                continue;
            std::vector<ValueVariant>& bound = *targets[k];
            bound.push_back(row->valueAt(entry.second)->getVariant());
            bound.push_back(column->categoryVariant());
            bound.push_back(column->getVariant());
        }
        for (std::size_t index : alone) {
            const int rc = row->valueAt(index)->save(connection);
            if (rc != Success)
                return rc;
        }
    }
    for (const auto& entry : values) {
        const std::vector<ValueVariant>& bound = entry.second;
        const std::size_t total = bound.size() / 3;
        for (std::size_t begin = 0; begin < total; begin += kCategoryRowsPerStatement) {
            const std::size_t n = std::min(kCategoryRowsPerStatement, total - begin);
            std::string sql = entry.first;
            for (std::size_t r = 0; r < n; ++r)
                sql += r ? ", (?, ?, ?)" : "(?, ?, ?)";
            std::shared_ptr<StatementInterface> statement;
            int rc = cachedStatement(
                connection, kBatchKeyPrefix + sql, MappingClassBase::kInsertId,
                [&sql] { return sql; }, statement);
            if (rc != Success)
                return rc;
            std::unique_lock<StatementInterface> lock(*statement);
            for (std::size_t i = 0; i < n * 3 && rc == Success; ++i)
                rc = statement->bindValue(bound[begin * 3 + i], static_cast<int>(i) + 1);
            if (rc == Success)
                rc = statement->execute();
            if (rc != Success)
                return rc;
        }
    }
    return Success;
}

// One multi-row INSERT of `rows` with its key generation and retries, then the category
// values; no transaction handling of its own.
int insertBatchStatement(DatabaseConnectionInterface& connection,
                         const std::vector<MappingClassBase*>& rows, bool replace)
{
    const MappingClassBase& first = *rows.front();
    const std::string quote = connection.getIdentifierQuote();
    std::string names;
    std::size_t boundPerRow = 0;
    for (const ValueBase* column : first.getColumns()) {
        if (column->isReference())
            continue;
        names += (boundPerRow ? "," : "") + quote + column->columnName() + quote;
        ++boundPerRow;
    }
    std::string group = "(";
    for (std::size_t i = 0; i < boundPerRow; ++i)
        group += i ? ", ?" : " ?";
    group += ")";
    // Conflicts undo this statement only ("OR ABORT"), never writes made before it.
    std::string sql = std::string("INSERT OR ") + (replace ? "REPLACE INTO " : "ABORT INTO ") +
                      first.getTableName() + " (" + names + ") VALUES  ";
    for (std::size_t r = 0; r < rows.size(); ++r)
        sql += (r ? ", " : "") + group;
    sql += ";";

    // Keys given to each key column object in earlier attempts of this call.
    std::map<const ValueBase*, std::vector<ValueVariant>> history;
    for (;;) {
        std::shared_ptr<StatementInterface> statement;
        // Chunks of one size share their text: prepared once per connection.
        int rc = cachedStatement(
            connection, kBatchKeyPrefix + sql, MappingClassBase::kInsertId, [&sql] { return sql; },
            statement);
        if (rc != Success)
            return rc;
        std::vector<std::pair<ValueBase*, ValueVariant>> generated;
        // Rows that get a generated key in this attempt.
        std::vector<bool> newRows(rows.size(), false);
        // The last key generated in this attempt, per key column position.
        std::map<std::size_t, ValueVariant> nextKey;
        {
            std::unique_lock<StatementInterface> lock(*statement);
            int position = 1;
            for (std::size_t r = 0; r < rows.size(); ++r) {
                MappingClassBase* row = rows[r];
                const std::size_t count = row->valueCount();
                for (std::size_t i = 0; i < count; ++i) {
                    ValueBase* column = row->valueAt(i);
                    if (column->isReference())
                        continue;
                    ValueVariant value;
                    if (!column->isPrimaryKey() || !column->isNull()) {
                        value = column->getVariant();
                    } else if (!column->isGenerated()) {
                        return MappingClassBase::kKeyNotGenerated;
                    } else {
                        auto next = nextKey.find(i);
                        if (next == nextKey.end()) {
                            ValueVariant maximum;
                            rc = MappingClassBase::selectMax(*column, connection, maximum);
                            if (rc != Success)
                                return rc;
                            next = nextKey.emplace(i, maximum).first;
                        }
                        rc = incrementVariant(next->second);
                        if (rc != Success)
                            return rc;
                        value = next->second;
                        std::vector<ValueVariant>& given = history[column];
                        for (const ValueVariant& earlier : given) {
                            if (earlier == value)
                                return ConstraintViolated;
                        }
                        given.push_back(value);
                        generated.emplace_back(column, value);
                        newRows[r] = true;
                    }
                    rc = statement->bindValue(value, position++);
                    if (rc != Success)
                        return rc;
                }
            }
            rc = statement->execute();
        }
        if (rc == ConstraintViolated && !history.empty())
            continue;
        if (rc != Success)
            return rc;
        for (const auto& key : generated)
            key.first->setFromVariant(key.second);
        rc = insertCategoryValues(connection, rows, newRows);
        if (rc != Success)
            return rc;
        for (MappingClassBase* row : rows)
            row->clearModifiedFlags();
        return Success;
    }
}

} // namespace

MappingClassBase::~MappingClassBase() = default;

std::vector<ValueBase*> MappingClassBase::getColumns()
{
    std::vector<ValueBase*> columns;
    const std::size_t count = valueCount();
    columns.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        columns.push_back(valueAt(i));
    return columns;
}

std::vector<const ValueBase*> MappingClassBase::getColumns() const
{
    std::vector<const ValueBase*> columns;
    const std::size_t count = valueCount();
    columns.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        columns.push_back(valueAt(i));
    return columns;
}

std::vector<ColumnDescription>
MappingClassBase::columnDescriptions(DatabaseConnectionInterface& connection) const
{
    std::vector<ColumnDescription> descriptions;
    for (const ValueBase* column : getColumns())
        descriptions.push_back(column->columnDescription(connection));
    return descriptions;
}

void MappingClassBase::clearModifiedFlags()
{
    const std::size_t count = valueCount();
    for (std::size_t i = 0; i < count; ++i)
        valueAt(i)->setChanged(false);
}

bool MappingClassBase::hasModifiedValues() const
{
    const std::size_t count = valueCount();
    for (std::size_t i = 0; i < count; ++i) {
        if (valueAt(i)->isChanged())
            return true;
    }
    return false;
}

int MappingClassBase::selectMax(const ValueBase& column, DatabaseConnectionInterface& connection,
                                ValueVariant& result)
{
    const std::string quote = connection.getIdentifierQuote();
    const std::string sql = "SELECT MAX(" + quote + column.columnName() + quote + ") FROM " +
                            quote + column.tableName() + quote;
    // The statement is kept under the table name; a table with a second generated key column
    // (List: id and type) keeps that column's statement under the table and column name, so that
    // neither column ever reads the other's maximum.
    std::string key = column.tableName();
    std::shared_ptr<StatementInterface> statement =
        connection.getCachedStatement(key, kSelectMaxId);
    if (statement && statement->getSql() != sql) {
        key += " " + column.columnName();
        statement = connection.getCachedStatement(key, kSelectMaxId);
    }
    if (!statement) {
        const int rc = cachedStatement(
            connection, key, kSelectMaxId, [&sql] { return sql; }, statement);
        if (rc != Success)
            return rc;
    }
    std::unique_lock<StatementInterface> lock(*statement);
    int rc = statement->executeForNextResult();
    if (rc != Success)
        return rc;
    ValueVariant value;
    rc = statement->getColumnValue(column.typeCode(), 0, value);
    if (rc != Success)
        return rc;
    result = isNull(value) ? zeroOfKind(column.typeCode()) : std::move(value);
    return Success;
}

int MappingClassBase::insertRow(DatabaseConnectionInterface& connection)
{
    const std::string& table = getTableName();
    const std::vector<ValueBase*> columns = getColumns();
    // The maximum read last for each generated key column during this call: reading the same
    // maximum again means that no other writer took the key, so retrying cannot help.
    std::map<const ValueBase*, ValueVariant> lastMaximum;
    // Each retry follows another writer that took the computed key; a table that keeps growing
    // under a stream of writers does not hold the insert for ever.
    for (int attempt = 1;; ++attempt) {
        std::vector<ValueVariant> binds;
        std::vector<ValueBase*> setAside;
        std::vector<std::pair<ValueBase*, ValueVariant>> generated;
        std::string key = table;
        for (ValueBase* column : columns) {
            if (column->isReference()) {
                setAside.push_back(column);
                continue;
            }
            if (!column->isPrimaryKey() || !column->isNull()) {
                binds.push_back(column->getVariant());
                key += column->columnName();
                continue;
            }
            if (!column->isGenerated())
                return kKeyNotGenerated;
            ValueVariant maximum;
            int rc = selectMax(*column, connection, maximum);
            if (rc != Success)
                return rc;
            auto previous = lastMaximum.find(column);
            if (previous != lastMaximum.end() && previous->second == maximum)
                return ConstraintViolated;
            lastMaximum[column] = maximum;
            rc = incrementVariant(maximum);
            if (rc != Success)
                return rc;
            binds.push_back(maximum);
            generated.emplace_back(column, maximum);
        }

        std::shared_ptr<StatementInterface> statement;
        int rc = cachedStatement(
            connection, key, kInsertId,
            [&] {
                std::string names;
                std::string marks;
                for (const ValueBase* column : columns) {
                    if (column->isReference())
                        continue;
                    names += (names.empty() ? "" : ", ") + column->columnName();
                    marks += marks.empty() ? "?" : ", ?";
                }
                return "INSERT INTO " + table + " ( " + names + " ) VALUES " + " ( " + marks + " )";
            },
            statement);
        if (rc != Success)
            return rc;
        {
            std::unique_lock<StatementInterface> lock(*statement);
            rc = statement->bindValues(binds);
            if (rc == Success)
                rc = statement->execute();
        }
        if (rc == ConstraintViolated && !generated.empty() && attempt < kMaxInsertAttempts)
            continue;
        if (rc != Success)
            return rc;

        for (const auto& entry : generated)
            entry.first->setFromVariant(entry.second);
        for (ValueBase* column : setAside) {
            rc = column->save(connection);
            if (rc != Success)
                return rc;
        }
        clearModifiedFlags();
        return Success;
    }
}

int MappingClassBase::readRow(StatementInterface& statement,
                              DatabaseConnectionInterface& connection)
{
    const std::vector<ValueBase*> columns = getColumns();
    int position = 0;
    for (ValueBase* column : columns) {
        if (column->isReference())
            continue;
        const int rc = readColumnInto(statement, column->typeCode(), position++, *column);
        // A NULL in a column that cannot hold one leaves the column at its value.
        if (rc != Success && rc != ValueIsNull)
            return rc;
    }
    for (ValueBase* column : columns) {
        if (!column->isReference())
            continue;
        const int rc = column->load(connection);
        if (rc != Success)
            return rc;
    }
    clearModifiedFlags();
    return Success;
}

int MappingClassBase::prepareSelectWhere(DatabaseConnectionInterface& connection,
                                         const MappingClassBase& prototype,
                                         const std::vector<const ValueBase*>& conditions,
                                         bool caseSensitive,
                                         std::shared_ptr<StatementInterface>& statement)
{
    const std::string table =
        conditions.empty() ? prototype.getTableName() : conditions.front()->tableName();
    std::string key = prototype.getTableName();
    for (const ValueBase* condition : conditions)
        key += condition->tableName() + condition->columnName();
    key += static_cast<char>(caseSensitive ? 1 : 0);
    return cachedStatement(
        connection, key, kSelectWhereId,
        [&] {
            std::string names;
            for (const ValueBase* column : prototype.getColumns()) {
                if (!column->isReference())
                    names += (names.empty() ? "" : ", ") + column->columnName();
            }
            std::string where;
            for (const ValueBase* condition : conditions) {
                if (!where.empty())
                    where += " AND ";
                if (!caseSensitive && condition->typeCode() == KindText)
                    where += "UPPER( " + condition->columnName() + " ) = UPPER( ? )";
                else
                    where += condition->columnName() + " = ?";
            }
            return "SELECT " + names + " FROM " + table + " WHERE " + where;
        },
        statement);
}

int MappingClassBase::loadByPrimaryKey(DatabaseConnectionInterface& connection)
{
    std::vector<const ValueBase*> keys;
    std::vector<ValueVariant> values;
    for (const ValueBase* column : static_cast<const MappingClassBase&>(*this).getColumns()) {
        if (column->isPrimaryKey() && !column->isReference()) {
            keys.push_back(column);
            values.push_back(column->getVariant());
        }
    }
    if (keys.empty())
        return kKeyNotUsable;
    std::shared_ptr<StatementInterface> statement;
    int rc = prepareSelectWhere(connection, *this, keys, true, statement);
    if (rc != Success)
        return rc;
    std::unique_lock<StatementInterface> lock(*statement);
    rc = statement->bindValues(values);
    if (rc != Success)
        return rc;
    rc = statement->executeForNextResult();
    if (rc != Success)
        return rc;
    return readRow(*statement, connection);
}

int MappingClassSelection::selectWhere(DatabaseConnectionInterface& connection,
                                       const MappingClassBase& prototype,
                                       const std::vector<const ValueBase*>& conditions,
                                       bool caseSensitive, const MakeRow& makeRow,
                                       const AppendRow& append)
{
    if (conditions.empty())
        return Success;
    std::shared_ptr<StatementInterface> statement;
    int rc = MappingClassBase::prepareSelectWhere(connection, prototype, conditions, caseSensitive,
                                                  statement);
    if (rc != Success)
        return rc;
    std::vector<ValueVariant> values;
    for (const ValueBase* condition : conditions)
        values.push_back(condition->getVariant());
    std::unique_lock<StatementInterface> lock(*statement);
    rc = statement->bindValues(values);
    if (rc != Success)
        return rc;
    for (;;) {
        rc = statement->executeForNextResult();
        if (rc == NoMoreRows)
            return Success;
        if (rc != Success)
            return rc;
        std::shared_ptr<MappingClassBase> row = makeRow();
        rc = row->readRow(*statement, connection);
        if (rc != Success)
            return rc;
        append(row);
    }
}

int MappingClassBase::existsRow(DatabaseConnectionInterface& connection,
                                const std::string& tableName,
                                const std::vector<const ValueBase*>& keys, bool& exists)
{
    std::string key = tableName + "1";
    std::string where;
    for (const ValueBase* column : keys) {
        if (!column || column->isReference())
            return kKeyNotUsable;
        key += column->tableName() + column->columnName() + column->referenceTable() +
               column->referenceKeyColumn();
        if (!where.empty())
            where += " AND ";
        where += column->columnName() + " = " + " ? ";
    }
    const std::string table = keys.empty() ? std::string() : keys.front()->tableName();
    std::shared_ptr<StatementInterface> statement;
    int rc = cachedStatement(
        connection, key, kExistsId,
        [&] {
            return "SELECT EXISTS ( SELECT 1 FROM " + table + " WHERE " + where +
                   ") AS entryExists";
        },
        statement);
    if (rc != Success)
        return rc;
    std::vector<ValueVariant> values;
    for (const ValueBase* column : keys)
        values.push_back(column->getVariant());
    std::unique_lock<StatementInterface> lock(*statement);
    rc = statement->bindValues(values);
    if (rc != Success)
        return rc;
    rc = statement->executeForNextResult();
    if (rc != Success)
        return rc;
    bool found = false;
    rc = statement->getColumnBool(0, found);
    if (rc == Success)
        exists = found;
    return rc;
}

int MappingClassBase::deleteRows(DatabaseConnectionInterface& connection,
                                 const std::vector<const ValueBase*>& keyColumns,
                                 const std::vector<std::vector<ValueVariant>>& rows)
{
    if (keyColumns.empty() || rows.empty())
        return Success;
    std::string group = " ( ";
    for (std::size_t i = 0; i < keyColumns.size(); ++i)
        group += (i ? " AND " : "") + keyColumns[i]->columnName() + " = ?";
    group += " ) ";
    std::string sql = "DELETE FROM " + keyColumns.front()->tableName() + " WHERE ";
    std::vector<ValueVariant> values;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // A list that does not hold one value per key column would shift every later value.
        if (rows[r].size() != keyColumns.size())
            return BindFailed;
        sql += (r ? " OR " : "") + group;
        values.insert(values.end(), rows[r].begin(), rows[r].end());
    }
    std::shared_ptr<StatementInterface> statement;
    int rc = connection.createStatement(sql, statement);
    if (rc != Success)
        return rc;
    if (!statement)
        return NoConnection;
    {
        std::unique_lock<StatementInterface> lock(*statement);
        rc = statement->bindValues(values);
        if (rc == Success)
            rc = statement->execute();
    }
    if (rc != Success)
        return rc;
    connection.markForCompaction();
    return Success;
}

int MappingClassBase::insertBatchRows(DatabaseConnectionInterface& connection,
                                      const std::vector<MappingClassBase*>& rows, bool replace)
{
    if (rows.empty())
        return Success;
    replace = replace && rows.front()->mayBeReplaced();
    const RowStateSnapshot snapshot(rows);
    const int rc =
        runAtomically(connection, [&] { return insertBatchStatement(connection, rows, replace); });
    if (rc != Success)
        snapshot.restore();
    return rc;
}

int MappingClassBase::insertChunkedRows(DatabaseConnectionInterface& connection,
                                        const std::vector<MappingClassBase*>& rows)
{
    if (rows.empty())
        return Success;
    std::size_t bound = 0;
    for (const ValueBase* column :
         static_cast<const MappingClassBase*>(rows.front())->getColumns()) {
        if (!column->isReference())
            ++bound;
    }
    bool replace = rows.front()->mayBeReplaced();
    for (const MappingClassBase* row : rows) {
        for (const ValueBase* column : row->getColumns()) {
            if (column->isPrimaryKey() && column->isNull())
                replace = false;
        }
    }
    const std::size_t chunk = bound ? std::max<std::size_t>(1, 800 / bound) : rows.size();
    const RowStateSnapshot snapshot(rows);
    const int rc = runAtomically(connection, [&] {
        for (std::size_t begin = 0; begin < rows.size(); begin += chunk) {
            const std::size_t end = std::min(rows.size(), begin + chunk);
            const std::vector<MappingClassBase*> part(
                rows.begin() + static_cast<std::ptrdiff_t>(begin),
                rows.begin() + static_cast<std::ptrdiff_t>(end));
            const int partResult = insertBatchStatement(connection, part, replace);
            if (partResult != Success)
                return partResult;
        }
        return static_cast<int>(Success);
    });
    if (rc != Success)
        snapshot.restore();
    return rc;
}

int MappingClassBase::createTableOfRow(DatabaseConnectionInterface& connection,
                                       const MappingClassBase& row)
{
    if (connection.tableOrViewExists(row.getTableName()))
        return Success;
    return connection.createTable(row.getTableName(), row.columnDescriptions(connection));
}

} // namespace librarian
