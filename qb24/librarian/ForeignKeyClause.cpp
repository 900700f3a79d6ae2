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
    const std::string deleteText = foreignKeyActionText(onDelete);
    if (!deleteText.empty())
        clause += " ON DELETE " + deleteText;
    const std::string updateText = foreignKeyActionText(onUpdate);
    if (!updateText.empty())
        clause += " ON UPDATE " + updateText;
    return clause;
}

} // namespace librarian
