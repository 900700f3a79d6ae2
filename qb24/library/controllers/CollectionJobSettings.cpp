#include "library/controllers/CollectionJobSettings.h"

#include <QByteArray>
#include <QHash>

#include <type_traits>

bool CollectionJobSettings::isValid() const
{
    return trackCollectionType != 0 && (databaseType != 0 || listId != -1);
}

bool CollectionJobSettings::operator==(const CollectionJobSettings& other) const
{
    if (searchString != other.searchString || searchConstraint != other.searchConstraint ||
        sorting != other.sorting || listType != other.listType || listId != other.listId ||
        device != other.device || trackCollectionType != other.trackCollectionType ||
        databaseType != other.databaseType || listPath != other.listPath)
        return false;
    return librarian::columnSettingsEqual(filterCriteria, other.filterCriteria);
}

uint qHash(const librarian::ValueVariant& value, uint seed)
{
    const uint kind = uint(value.index()) * 2654435761u;
    return std::visit(
        [seed, kind](const auto& v) -> uint {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>)
                return kind ^ ::qHash(QByteArray::fromRawData(v.data(), int(v.size())), seed);
            else if constexpr (std::is_same_v<T, librarian::Blob>)
                return kind ^ ::qHash(QByteArray::fromRawData(
                                          reinterpret_cast<const char*>(v.data()), int(v.size())),
                                      seed);
            else if constexpr (std::is_same_v<T, librarian::NullValue>)
                return kind ^ seed;
            else if constexpr (std::is_same_v<T, float>)
                // 0.0f and -0.0f are equal and must hash alike.
                return kind ^ ::qHash(v == 0.0f ? 0.0f : v, seed);
            else if constexpr (std::is_same_v<T, double>)
                return kind ^ ::qHash(v == 0.0 ? 0.0 : v, seed);
            else
                return kind ^ ::qHash(v, seed);
        },
        value);
}

uint qHash(const CollectionJobSettings& settings, uint seed)
{
    uint h = ::qHash(settings.searchString, seed);
    for (int column : settings.searchConstraint)
        h ^= seed ^ uint(column);
    for (const auto& [column, order] : settings.sorting)
        h = h * 31u + (seed ^ (uint(column) << 1) ^ uint(order));
    const auto listId = quint64(settings.listId);
    h ^= seed ^ uint(settings.listType) ^ uint(settings.trackCollectionType) ^
         uint(settings.databaseType) ^ uint((listId >> 31) ^ listId);
    h ^= ::qHash(settings.device.get(), seed);
    // A column with no values equals an absent one: it adds nothing.
    for (const auto& [column, values] : settings.filterCriteria) {
        if (values.empty())
            continue;
        uint d = seed ^ uint(column);
        for (const librarian::ValueVariant& value : values)
            d ^= seed ^ qHash(value, seed);
        h ^= d;
    }
    uint b = seed;
    for (const QString& p : settings.listPath)
        b ^= ::qHash(p) + (b << 6) + (b >> 2) + 2654435769u;
    return h ^ b;
}
