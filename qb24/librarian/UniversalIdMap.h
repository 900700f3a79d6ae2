// librarian::UniversalIdMap<Local>: the two-way, one-to-one map between the universal ids a
// database has handed out (64-bit, from a counter of its librarian) and the local keys of its
// rows (a track's id, a list's id and type). Lives in memory only, for the life of its database.
// Any thread: lookups take its reader-writer lock shared, assignments exclusively.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_map>
#include <utility>

namespace librarian {

// The local key of a list: its id and its EListType.
using ListKey = std::pair<long long, int>;

// The hash of a local key: a row id, or a list's id and type.
struct LocalKeyHash
{
    std::size_t operator()(long long id) const { return std::hash<long long>()(id); }
    std::size_t operator()(const ListKey& key) const
    {
        return std::hash<long long>()(key.first) * 31u + std::hash<int>()(key.second);
    }
};

template <class Local>
class UniversalIdMap
{
public:
    // The universal id recorded for local; otherwise the value of next() (taken under the
    // exclusive lock, so one local key never gets two ids), recorded in both directions. When
    // next() answers -1 nothing is recorded and -1 is returned.
    long long universalIdOf(const Local& local, const std::function<long long()>& next)
    {
        {
            std::shared_lock<std::shared_mutex> lock(m_lock);
            auto it = m_toUniversal.find(local);
            if (it != m_toUniversal.end())
                return it->second;
        }
        std::unique_lock<std::shared_mutex> lock(m_lock);
        auto it = m_toUniversal.find(local);
        if (it != m_toUniversal.end())
            return it->second;
        const long long universalId = next ? next() : -1;
        if (universalId == -1)
            return -1;
        m_toUniversal.emplace(local, universalId);
        m_toLocal.emplace(universalId, local);
        return universalId;
    }

    // The universal id recorded for local, -1 when none; never assigns.
    long long findUniversalId(const Local& local) const
    {
        std::shared_lock<std::shared_mutex> lock(m_lock);
        auto it = m_toUniversal.find(local);
        return it == m_toUniversal.end() ? -1 : it->second;
    }

    // The local key recorded for the universal id; empty when this map never handed it out.
    std::optional<Local> localOf(long long universalId) const
    {
        std::shared_lock<std::shared_mutex> lock(m_lock);
        auto it = m_toLocal.find(universalId);
        if (it == m_toLocal.end())
            return std::nullopt;
        return it->second;
    }

    bool holds(long long universalId) const
    {
        std::shared_lock<std::shared_mutex> lock(m_lock);
        return m_toLocal.count(universalId) != 0;
    }

    // Forgets the pair of a local key (its row is gone); true when there was one.
    bool forget(const Local& local)
    {
        std::unique_lock<std::shared_mutex> lock(m_lock);
        auto it = m_toUniversal.find(local);
        if (it == m_toUniversal.end())
            return false;
        m_toLocal.erase(it->second);
        m_toUniversal.erase(it);
        return true;
    }

    // Forgets every pair (the rows are all gone).
    void clear()
    {
        std::unique_lock<std::shared_mutex> lock(m_lock);
        m_toUniversal.clear();
        m_toLocal.clear();
    }

    std::size_t size() const
    {
        std::shared_lock<std::shared_mutex> lock(m_lock);
        return m_toLocal.size();
    }

private:
    mutable std::shared_mutex m_lock;
    // Hashed both ways: a query's rows look up every local id they read.
    std::unordered_map<Local, long long, LocalKeyHash> m_toUniversal;
    std::unordered_map<long long, Local> m_toLocal;
};

} // namespace librarian
