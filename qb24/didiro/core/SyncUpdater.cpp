#include "didiro/core/SyncUpdater.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>

namespace zul {

// ---- Group --------------------------------------------------------------------------------------

SyncUpdater::Group::Group() : m_group(new SyncGroup())
{
    // The first copy holds a new clock and is published; the reader takes it at its first read.
    m_copies[0].syncInfo = refptr<SyncInfo>(new SyncInfo());
    m_copies[1].syncInfo = m_copies[0].syncInfo;
    m_publishState.store(1);
}

template <class Change>
void SyncUpdater::Group::write(Change change)
{
    QMutexLocker lock(&m_mutex);
    if (m_writers.load() == 0) {
        int32_t published = 1;
        if (m_publishState.compare_exchange_strong(published, 0)) {
            // The copy was not taken yet: it is changed again in place.
            m_dirty = true;
        } else {
            int32_t taken = 2;
            if (m_publishState.compare_exchange_strong(taken, 0)) {
                // The reader uses the published copy now: continue on the other one, starting
                // from what was published.
                m_writeIndex ^= 1;
                m_copies[m_writeIndex] = m_copies[m_writeIndex ^ 1];
            }
        }
    }
    m_writers.fetch_add(1);
    change(m_copies[m_writeIndex]);
    canonicalise(m_copies[m_writeIndex]);
    m_dirty = true;
    if (m_writers.fetch_sub(1) == 1 && m_dirty) {
        m_dirty = false;
        int32_t idle = 0;
        m_publishState.compare_exchange_strong(idle, 1);
    }
}

void SyncUpdater::Group::canonicalise(GroupCopy& copy)
{
    auto& members = copy.members;
    std::sort(members.begin(), members.end(),
              [](const refptr<Syncable>& a, const refptr<Syncable>& b) {
                  return std::less<const Syncable*>()(a.get(), b.get());
              });
    members.erase(std::unique(members.begin(), members.end(),
                              [](const refptr<Syncable>& a, const refptr<Syncable>& b) {
                                  return a.get() == b.get();
                              }),
                  members.end());
    if (copy.master) {
        auto it = std::find_if(members.begin(), members.end(), [&](const refptr<Syncable>& m) {
            return m.get() == copy.master.get();
        });
        if (it != members.end())
            std::rotate(members.begin(), it, it + 1);
    }
}

void SyncUpdater::Group::assignMaster(Syncable* syncable)
{
    write([&](GroupCopy& copy) {
        copy.master = refptr<Syncable>(syncable);
        if (syncable) {
            syncable->setSyncGroup(m_group.get());
            m_hasMaster.store(1);
        } else {
            m_hasMaster.store(0);
        }
    });
}

void SyncUpdater::Group::dropMaster(Syncable* syncable)
{
    write([&](GroupCopy& copy) {
        if (!syncable || copy.master.get() != syncable)
            return;
        copy.master.reset();
        m_hasMaster.store(0);
        syncable->setSyncGroup(nullptr);
    });
}

void SyncUpdater::Group::addMember(Syncable* syncable)
{
    if (!syncable)
        return;
    write([&](GroupCopy& copy) {
        const bool present =
            std::any_of(copy.members.begin(), copy.members.end(),
                        [&](const refptr<Syncable>& m) { return m.get() == syncable; });
        if (!present)
            copy.members.push_back(refptr<Syncable>(syncable));
        syncable->setSyncGroup(m_group.get());
    });
}

void SyncUpdater::Group::removeMember(Syncable* syncable)
{
    if (!syncable)
        return;
    write([&](GroupCopy& copy) {
        const auto end =
            std::remove_if(copy.members.begin(), copy.members.end(),
                           [&](const refptr<Syncable>& m) { return m.get() == syncable; });
        const bool removed = end != copy.members.end();
        copy.members.erase(end, copy.members.end());
        if (removed)
            syncable->setSyncGroup(nullptr);
    });
}

const SyncUpdater::GroupCopy& SyncUpdater::Group::read()
{
    int32_t published = 1;
    if (m_publishState.compare_exchange_strong(published, 2))
        m_readIndex.store(m_readIndex.load() ^ 1);
    return m_copies[m_readIndex.load()];
}

refptr<Syncable> SyncUpdater::Group::master() const
{
    QMutexLocker lock(&m_mutex);
    return m_copies[m_writeIndex].master;
}

std::vector<refptr<Syncable>> SyncUpdater::Group::members() const
{
    QMutexLocker lock(&m_mutex);
    return m_copies[m_writeIndex].members;
}

// ---- SyncUpdater --------------------------------------------------------------------------------

SyncUpdater::SyncUpdater()
{
    for (Group*& group : m_groups)
        group = new Group();
}

SyncUpdater::~SyncUpdater()
{
    for (Group*& group : m_groups) {
        delete group;
        group = nullptr;
    }
}

void SyncUpdater::releaseMaster(int g, Syncable* syncable)
{
    if (valid(g))
        group(g).dropMaster(syncable);
}

void SyncUpdater::leaveGroup(int g, Syncable* syncable)
{
    if (valid(g))
        group(g).removeMember(syncable);
}

void SyncUpdater::makeMaster(int g, Syncable* syncable)
{
    if (!valid(g) || !syncable)
        return;
    for (Group* other : m_groups) {
        other->dropMaster(syncable);
        other->removeMember(syncable);
    }
    group(g).assignMaster(syncable);
    group(g).addMember(syncable);
}

void SyncUpdater::joinGroup(int g, Syncable* syncable)
{
    if (!valid(g) || !syncable)
        return;
    for (int k = 0; k < GroupCount; ++k) {
        if (k != g)
            group(k).dropMaster(syncable);
    }
    for (Group* other : m_groups)
        other->removeMember(syncable);
    group(g).addMember(syncable);
}

void SyncUpdater::syncBlock(double sampleRate, uint32_t frames)
{
    for (Group* group : m_groups) {
        const GroupCopy& copy = group->read();
        SyncInfo* info = copy.syncInfo.get();
        if (!info)
            continue;
        Syncable* master = copy.master.get();
        try {
            const double lastBeat = group->m_currentBeat.load(std::memory_order_relaxed);
            if (master)
                master->provideSyncInfo(copy.syncInfo);
            if (!master || master->isPhaseStopped()) {
                const double perFrame = info->tempo / (60.0 * double(float(sampleRate)));
                const double beat = lastBeat + perFrame * double(frames);
                if (!std::isfinite(beat)) {
                    // Would break the clock's phase (and throw): keep the group as it is.
                    m_failedBlocks.fetch_add(1, std::memory_order_relaxed);
                    continue;
                }
                info->setCurrentBeat(beat);
            }
            double resetBeat = 0.0;
            if (master && group->m_group && group->m_group->takePhaseReset(resetBeat))
                master->resetPhaseTo(resetBeat);
            group->m_tempo.store(info->tempo, std::memory_order_relaxed);
            group->m_beatDifference.store(std::fabs(info->currentBeat() - lastBeat),
                                          std::memory_order_relaxed);
            group->m_currentBeat.store(info->currentBeat(), std::memory_order_relaxed);
            for (const refptr<Syncable>& member : copy.members)
                member->sync(copy.syncInfo, member.get() == master, frames);
        } catch (...) {
            // A clock that cannot advance (a beat that is not finite) must not take the audio
            // block down; the idle tick reports it.
            m_failedBlocks.fetch_add(1, std::memory_order_relaxed);
        }
    }
}

void SyncUpdater::syncBlockDone(uint32_t frames)
{
    for (Group* group : m_groups) {
        // The copy taken by syncBlock: a copy published in between waits for the next block.
        const GroupCopy& copy = group->m_copies[group->m_readIndex.load()];
        Syncable* master = copy.master.get();
        try {
            for (const refptr<Syncable>& member : copy.members)
                member->postSync(copy.syncInfo, member.get() == master, frames);
        } catch (...) {
            m_failedBlocks.fetch_add(1, std::memory_order_relaxed);
        }
    }
}

} // namespace zul
