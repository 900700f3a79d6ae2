#include "librarian/ForeignKeyClause.h"

namespace librarian {

std::string foreignKeyActionText(EForeignKeyAction action)
{
    switch (action) {
    case ForeignKeyRestrict: return "RESTRICT";
    case ForeignKeySetNull: return "SET NULL";
    case ForeignKeySetDefault: return "SET DEFAULT";
    case ForeignKeyCascade: return "CASCADE";
    case ForeignKeyNoAction: break;
    }
    return std::string();
}

std::string foreignKeyClause(const std::string& column, const std::string& referencedTable,
                             const std::string& referencedColumn,
                             const std::vector<std::pair<std::string, std::string>>& companions,
                             EForeignKeyAction onDelete, EForeignKeyAction onUpdate)
{
    std::string clause = "FOREIGN KEY ( [" + column;
    for (const auto& companion : companions)
        clause += "], [" + companion.first;
    clause += "] ) REFERENCES " + referencedTable + " ( [" + referencedColumn;
    for (const auto& companion : companions)
        clause += "], [" + companion.second;
    clause += "] ) ";
    // An action outside the list is left out like "none", so that the clause stays valid SQL.
    return clause + foreignKeyActionClause(onDelete, onUpdate);
}

std::string foreignKeyActionClause(int onDelete, int onUpdate)
{
    std::string clause;
    const std::string deleteText = foreignKeyActionText(static_cast<EForeignKeyAction>(onDelete));
    if (!deleteText.empty())
        clause += " ON DELETE " + deleteText;
    const std::string updateText = foreignKeyActionText(static_cast<EForeignKeyAction>(onUpdate));
    if (!updateText.empty())
        clause += " ON UPDATE " + updateText;
    return clause;
}

} // namespace librarian
