#include "librarian/LibrarianOperations.h"

#include "librarian/EDatabaseType.h"
#include "librarian/Track.h"

#include <cstring>

namespace librarian {

bool ColumnVariantLess::operator()(const ValueVariant& left, const ValueVariant& right) const
{
    if (left.index() != right.index())
        return left.index() < right.index();
    return std::visit(
        [&right](const auto& value) -> bool {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, NullValue>)
                return false;
            else
                return value < std::get<T>(right);
        },
        left);
}

bool startsWithNetScheme(const std::string& path)
{
    static const char kScheme[] = "net://";
    const std::size_t length = std::strlen(kScheme);
    return path.size() >= length && path.compare(0, length, kScheme) == 0;
}

int databaseTypeOfSourceFlags(int flags)
{
    if (flags & 0x800)
        return RekordboxDatabase;
    if (flags & 0x100)
        return TraktorDatabase;
    if (flags & 0x080)
        return SeratoDatabase;
    if (flags & 0x020)
        return ITunesDatabase;
    if (flags & 0x008)
        return FileSystemDatabase;
    return MainDatabase;
}

std::vector<std::pair<ValueBase*, int>>
columnValuesForSortKeys(Track& prototype, const std::vector<std::pair<int, int>>& sortKeys)
{
    std::vector<std::pair<ValueBase*, int>> result;
    result.reserve(sortKeys.size());
    for (const auto& key : sortKeys)
        result.emplace_back(&prototype.valueForColumn(key.first), key.second);
    return result;
}

bool columnSettingsEqual(const FilterMap& left, const FilterMap& right)
{
    static const FilterValueSet kEmpty;
    auto setOf = [](const FilterMap& map, int column) -> const FilterValueSet& {
        auto found = map.find(column);
        return found == map.end() ? kEmpty : found->second;
    };
    ColumnVariantLess less;
    auto sameSets = [&less](const FilterValueSet& a, const FilterValueSet& b) {
        if (a.size() != b.size())
            return false;
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
            if (less(*i, *j) || less(*j, *i))
                return false;
        }
        return true;
    };
    for (const auto& entry : left) {
        if (!sameSets(entry.second, setOf(right, entry.first)))
            return false;
    }
    for (const auto& entry : right) {
        if (!left.count(entry.first) && !entry.second.empty())
            return false;
    }
    return true;
}

void clearFilterColumn(FilterMap& filter, int column)
{
    filter[column].clear();
}

void addFilterValue(FilterMap& filter, int column, const ValueVariant& value)
{
    filter[column].insert(value);
}

} // namespace librarian
