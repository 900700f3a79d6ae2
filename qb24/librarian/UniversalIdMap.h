// librarian::UniversalIdMap<Local>: the two-way, one-to-one map between the universal ids a
// database has handed out (64-bit, from a counter of its librarian) and the local keys of its
// rows (a track's id, a list's id and type). Lives in memory only, for the life of its database.
// Any thread: lookups take its reader-writer lock shared, assignments exclusively.
#pragma once

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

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
            const long long found = lookUp(local);
            if (found != -1)
                return found;
        }
        std::unique_lock<std::shared_mutex> lock(m_lock);
        return assign(local, next);
    }

    // universalIdOf for many keys under one lock (the rows of a query): out[i] answers locals[i].
    void universalIdsOf(const std::vector<Local>& locals, std::vector<long long>& out,
                        const std::function<long long()>& next)
    {
        out.resize(locals.size());
        bool missing = false;
        {
            std::shared_lock<std::shared_mutex> lock(m_lock);
            for (std::size_t i = 0; i < locals.size(); ++i) {
                out[i] = lookUp(locals[i]);
                missing = missing || out[i] == -1;
            }
        }
        if (!missing)
            return;
        std::unique_lock<std::shared_mutex> lock(m_lock);
        for (std::size_t i = 0; i < locals.size(); ++i) {
            if (out[i] == -1)
                out[i] = assign(locals[i], next);
        }
    }

    // The universal id recorded for local, -1 when none; never assigns.
    long long findUniversalId(const Local& local) const
    {
        std::shared_lock<std::shared_mutex> lock(m_lock);
        return lookUp(local);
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
        if constexpr (std::is_same_v<Local, long long>) {
            if (local >= 0 && static_cast<std::size_t>(local) < m_dense.size())
                m_dense[static_cast<std::size_t>(local)] = -1;
        }
        return true;
    }

    // Forgets every pair (the rows are all gone).
    void clear()
    {
        std::unique_lock<std::shared_mutex> lock(m_lock);
        m_toUniversal.clear();
        m_toLocal.clear();
        m_dense.clear();
        m_denseRebuildAt = 64;
    }

    std::size_t size() const
    {
        std::shared_lock<std::shared_mutex> lock(m_lock);
        return m_toLocal.size();
    }

private:
    // Under the lock (either kind): the recorded id, -1 when none.
    long long lookUp(const Local& local) const
    {
        if constexpr (std::is_same_v<Local, long long>) {
            if (local >= 0 && static_cast<std::size_t>(local) < m_dense.size())
                return m_dense[static_cast<std::size_t>(local)];
        }
        auto it = m_toUniversal.find(local);
        return it == m_toUniversal.end() ? -1 : it->second;
    }
    // Under the exclusive lock: the recorded id, or a new one from next() recorded both ways.
    long long assign(const Local& local, const std::function<long long()>& next)
    {
        auto it = m_toUniversal.find(local);
        if (it != m_toUniversal.end())
            return it->second;
        const long long universalId = next ? next() : -1;
        if (universalId == -1)
            return -1;
        m_toUniversal.emplace(local, universalId);
        m_toLocal.emplace(universalId, local);
        if constexpr (std::is_same_v<Local, long long>) {
            // Row ids of a table are mostly dense: they are also kept in a vector indexed by the
            // id, as long as it stays within a few times the number of ids held. Ids may come in
            // any order (a query's sort), so the vector is rebuilt whenever the map doubled.
            const auto index = static_cast<std::size_t>(local);
            if (local >= 0 && index < m_dense.size())
                m_dense[index] = universalId;
            else if (m_toUniversal.size() >= m_denseRebuildAt)
                rebuildDense();
        }
        return universalId;
    }

    void rebuildDense()
    {
        const std::size_t limit = 4 * m_toUniversal.size() + 4096;
        std::size_t size = 0;
        for (const auto& entry : m_toUniversal) {
            const auto index = static_cast<std::size_t>(entry.first);
            if (entry.first >= 0 && index < limit)
                size = std::max(size, index + 1);
        }
        m_dense.assign(size, -1);
        for (const auto& entry : m_toUniversal) {
            const auto index = static_cast<std::size_t>(entry.first);
            if (entry.first >= 0 && index < size)
                m_dense[index] = entry.second;
        }
        m_denseRebuildAt = 2 * m_toUniversal.size();
    }

    mutable std::shared_mutex m_lock;
    // Hashed both ways: a query's rows look up every local id they read.
    std::unordered_map<Local, long long, LocalKeyHash> m_toUniversal;
    std::unordered_map<long long, Local> m_toLocal;
    // Local track ids -> universal ids for ids below its size (-1: none); empty for list keys.
    std::vector<long long> m_dense;
    std::size_t m_denseRebuildAt = 64;
};

} // namespace librarian
