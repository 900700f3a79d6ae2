// zul::SyncUpdater: the didiro's sixteen tempo/phase sync groups. Group 0 is the global group,
// group n the own group of the deck with index n - 1. Each group has at most one master and a
// list of members (zul::Syncable), kept in canonical order (ascending addresses, each once, the
// master first) and published to the audio thread through a double buffer: writers (the sync
// controls, idle thread) change the copy the audio thread is not reading and publish it with a
// compare-and-swap; the audio thread takes a published copy without a lock at the start of each
// traversal. The audio side (syncBlock before the mixer, syncBlockDone after it) runs on the
// audio thread and neither allocates, locks nor throws; the rest of the sync model (the deck
// sync controls that decide who joins which group) comes with the tempo sync.
#pragma once

#include "didiro/SyncGroup.h"
#include "didiro/SyncInfo.h"
#include "didiro/Syncable.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"

#include <QRecursiveMutex>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace zul {

class SyncUpdater : public refcounted
{
public:
    static constexpr int GroupCount = 16;

    // One copy of a group's published data.
    struct GroupCopy
    {
        refptr<SyncInfo> syncInfo;
        refptr<Syncable> master;
        std::vector<refptr<Syncable>> members;
    };

    // One group: its double-buffered copies, the group object its members are linked to (phase
    // reset requests go through it) and the values the audio side keeps for it.
    class Group
    {
    public:
        Group();
        Group(const Group&) = delete;
        Group& operator=(const Group&) = delete;

        // ---- Writers (idle thread; nest through the recursive mutex)
        void assignMaster(Syncable* syncable);
        void dropMaster(Syncable* syncable);
        void addMember(Syncable* syncable);
        void removeMember(Syncable* syncable);

        // ---- Reader (audio thread): takes a newly published copy, then answers the copy in use.
        const GroupCopy& read();

        // Whether a master is set (any thread).
        bool hasMaster() const { return m_hasMaster.load() != 0; }
        // The linked group object (phase reset requests, the members' group link).
        SyncGroup* syncGroup() const { return m_group.get(); }
        // The group's clock as the audio side keeps it.
        double currentBeat() const { return m_currentBeat.load(std::memory_order_relaxed); }
        double tempo() const { return m_tempo.load(std::memory_order_relaxed); }
        double beatDifference() const { return m_beatDifference.load(std::memory_order_relaxed); }

        // A snapshot of the writer's view (idle thread; for the sync controls and tests).
        refptr<Syncable> master() const;
        std::vector<refptr<Syncable>> members() const;

    private:
        friend class SyncUpdater;
        template <class Change>
        void write(Change change);
        static void canonicalise(GroupCopy& copy);

        mutable QRecursiveMutex m_mutex;
        std::atomic<int32_t> m_publishState{0};
        std::atomic<int32_t> m_writers{0};
        GroupCopy m_copies[2];
        std::atomic<uint8_t> m_readIndex{1};
        uint8_t m_writeIndex = 0;
        bool m_dirty = false;
        std::atomic<int32_t> m_hasMaster{0};
        refptr<SyncGroup> m_group;
        std::atomic<double> m_currentBeat{0.0};
        std::atomic<double> m_tempo{120.0};
        std::atomic<double> m_beatDifference{0.0};
    };

    // The sixteen groups, each with a new clock of 4/4, 120 BPM and beat 0, published.
    SyncUpdater();
    ~SyncUpdater() override;

    // ---- Writers (idle thread) ------------------------------------------------------------------
    // Group g out of 0..15 does nothing.
    void releaseMaster(int g, Syncable* syncable);
    void leaveGroup(int g, Syncable* syncable);
    // Drops s as master and member everywhere, then makes it master and member of group g.
    void makeMaster(int g, Syncable* syncable);
    // Drops s as master of every other group and as member of every group, then adds it to g.
    void joinGroup(int g, Syncable* syncable);

    Group& group(int g) { return *m_groups[static_cast<size_t>(g)]; }
    const Group& group(int g) const { return *m_groups[static_cast<size_t>(g)]; }

    // ---- Audio side (audio thread) -------------------------------------------------------------
    // Before the mixer: for each group, the master (when there is one) fills the group's clock;
    // without a master, or with a master whose phase is stopped, the beat advances by the tempo
    // over the block; a pending phase reset goes to the master; the group keeps tempo, beat and
    // the beat change; then every member is synced (isMaster for the master). A group whose clock
    // fails (a beat that is not finite) is skipped for this block and counted.
    void syncBlock(double sampleRate, uint32_t frames);
    // After the mixer: every member of every group hears syncBlockDone (postSync).
    void syncBlockDone(uint32_t frames);

    // Groups whose clock failed since the last call (read and cleared on the idle thread).
    uint32_t takeFailedBlocks() { return m_failedBlocks.exchange(0); }

private:
    static bool valid(int g) { return g >= 0 && g < GroupCount; }

    std::array<Group*, GroupCount> m_groups{};
    std::atomic<uint32_t> m_failedBlocks{0};
};

} // namespace zul
