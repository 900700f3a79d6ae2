// librarian::TrackCollection: the in-memory result of a library browse - an ordered list of
// universal track ids that may come from several databases at once - with the settings that
// produced it (source list and flags, search words and columns, sorting, filter), its totals
// (length, file size), the distinct values of the filter columns among its tracks, and the
// list entries of a list that numbers its tracks. It tells its observers when tracks were
// inserted, when a library change made it stale and when it is complete, and listens to the
// librarian's track and list notifications to notice when it is stale. Always owned by a
// std::shared_ptr (create()). Any thread: filled by query jobs, read by controllers and models;
// its parts are guarded by their own reader/writer locks and observers are called with no lock
// of the collection held.
#pragma once

#include "librarian/DatabaseInterruptor.h"
#include "librarian/LibrarianOperations.h"
#include "librarian/TrackOrder.h"
#include "statemap/base/Notifier.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

namespace librarian {

class Device;
class Librarian;
class List;
class Track;
class TrackCollection;

namespace TrackNotification {
struct Changed;
struct UniversalIdChanged;
struct Removed;
struct MovedToLibrarian;
} // namespace TrackNotification
namespace ListNotification {
struct Removed;
struct TrackCountChanged;
struct TracksRearranged;
struct TracksAdded;
} // namespace ListNotification

// Filter column -> the distinct values of that column among a collection's tracks, in the order
// the database gives them.
using UniqueFilterValues = std::map<int, std::vector<ValueVariant>>;

// What observers of a collection are told; called on the thread that changed the collection,
// with no lock of the collection held (an observer may call back into it).
class TrackCollectionChangeObserverInterface
{
public:
    virtual ~TrackCollectionChangeObserverInterface();
    // `count` ids were inserted at `index` (the old end).
    virtual void onTracksInserted(const std::shared_ptr<TrackCollection>& collection,
                                  unsigned index, unsigned count) = 0;
    // A library change concerns the collection: it is stale (its ids stay as they were).
    virtual void onChanged(const std::shared_ptr<TrackCollection>& collection) = 0;
    // The totals and the distinct filter values have been computed.
    virtual void onComplete(const std::shared_ptr<TrackCollection>& collection) = 0;
};

// One track of a list that numbers its entries.
struct TrackCollectionListEntry
{
    long long universalId = -1;
    int position = 0;           // 1-based place in the list (the entry's track number)
    long long listEntryId = -1; // id of the entry's ListTrackList row

    bool operator==(const TrackCollectionListEntry& other) const
    {
        return universalId == other.universalId && position == other.position &&
               listEntryId == other.listEntryId;
    }
    bool operator!=(const TrackCollectionListEntry& other) const { return !(*this == other); }
};

enum TrackCollectionComparison : int {
    DifferentSource = 0,
    DifferentSettings = 1,
    DifferentContent = 2,
    Identical = 3,
};

class TrackCollection : public std::enable_shared_from_this<TrackCollection>,
                        public zul::Notifier::Observer
{
public:
    // Bits of the source flags: where the tracks come from.
    enum ESourceFlag : int {
        MainDatabaseTracks = 0x001,     // tracks of main databases (also lists of no known type)
        CrateSource = 0x004,            // a crate
        FileSystemSource = 0x008,       // a database of type 2
        NumberedListSource = 0x010,     // a playlist or prepare list: entries carry positions
        ITunesSource = 0x020,           // a database of type 4
        HistoryListSource = 0x040,      // a history list
        SeratoSource = 0x080,           // a database of type 8
        TraktorSource = 0x100,          // a database of type 16
        ModifiedTracksSource = 0x200,   // the modified tracks of a device
        RekordboxSource = 0x800,        // a database of type 64
        ImportedDatabaseSources = 0x9A0 // the sources that are imported databases
    };

    // Result codes.
    static constexpr int kDestinationBeyondEnd = 36; // moveListEntries
    static constexpr int kNothingToMove = 39;        // moveListEntries
    static constexpr int kNoDatabaseForConnection = 22;
    static constexpr int kNotATrackColumn = 23; // sumOfColumn of a name Track has no column of

    using Sorting = TrackOrdering;
    using IndexRange = std::pair<int, int>;

    // A new collection, owned by a shared pointer and subscribed to the librarian's track and
    // list notifications.
    static std::shared_ptr<TrackCollection> create(const std::shared_ptr<Librarian>& librarian,
                                                   int sourceFlags, bool computeTotals);
    // The source flags of a list: list type 1, 2, 3, 4 give 0x10, 0x40, 0x10, 0x04 (any other 0),
    // and the database type adds 0x08 (2), 0x20 (4), 0x80 (8), 0x100 (16) or 0x800 (64).
    static int sourceFlags(int listType, int databaseType);

    // Use create(); public for std::make_shared.
    TrackCollection(const std::shared_ptr<Librarian>& librarian, int sourceFlags,
                    bool computeTotals);
    ~TrackCollection() override;
    TrackCollection(const TrackCollection&) = delete;
    TrackCollection& operator=(const TrackCollection&) = delete;

    // Registers the notification handlers with the librarian's notifier, once.
    void subscribe();

    // ---- Settings.
    std::shared_ptr<Librarian> getOwningLibrarian() const { return m_owningLibrarian.lock(); }
    int getSourceFlags() const { return m_sourceFlags.load(); }
    // Stores the flags; with 0x080 and a source list with a path, 0x010 is added.
    void setSourceFlags(int flags);
    std::shared_ptr<List> getSourceList() const;
    // The names of the source list's path; none without a source list. A stored path that breaks
    // the path rules throws librarian::exception 115.
    std::vector<std::string> sourceListPath() const;
    // Stores the list; a list whose database can be had sets the source flags from its list
    // type and database type.
    void setSourceList(const std::shared_ptr<List>& list);
    std::shared_ptr<Device> getDevice() const;
    void setDevice(const std::shared_ptr<Device>& device);
    std::vector<std::string> getSearchTexts() const;
    void setSearchTexts(std::vector<std::string> texts);
    std::vector<int> getSearchColumns() const;
    void setSearchColumns(std::vector<int> columns);
    Sorting getSorting() const;
    void setSorting(Sorting sorting);
    bool computesTotals() const { return m_computeTotals; }

    // ---- Reading.
    unsigned size() const;
    // -1 for an index out of range.
    long long getUniversalIdAt(unsigned index) const;
    // The track of the id at index from the librarian; empty out of range, for id -1 or when the
    // librarian does not find it.
    std::shared_ptr<Track> getTrackAt(unsigned index) const;
    std::vector<long long> getUniversalIds() const;
    // The ids of the given list that the collection holds, in the given order (an id given twice
    // comes twice); empty when either list is empty.
    std::vector<long long> filterContained(const std::vector<long long>& universalIds) const;
    std::vector<TrackCollectionListEntry> getListEntries() const;
    // One text per track of a history-list collection (source flags exactly 0x040).
    std::vector<std::string> getRowTexts() const;
    void setRowTexts(std::vector<std::string> texts);

    // ---- Changing the tracks.
    // Appends the other collection's ids (duplicates too); no observer is told.
    void append(const TrackCollection& other);
    // Swaps in a whole id list (the caller gets the old one), then updateTotals(true, ...).
    int replaceUniversalIds(std::vector<long long>& ids, const DatabaseInterruptor& interruptor);
    // Adds the track's universal id (-1 when it has none), without duplicates.
    virtual int addTrack(const std::shared_ptr<Track>& track);
    // Adds the tracks' universal ids in order, without duplicates; empty elements are skipped
    // with a message on the standard error stream.
    virtual int addTracks(const std::vector<std::shared_ptr<Track>>& tracks);
    // Appends the ids (with allowDuplicates every one, otherwise those not held yet) and tells
    // the observers once about what was added. Always 0.
    virtual int addTracks(const std::vector<long long>& universalIds, bool allowDuplicates);
    int addTracks(const std::vector<long long>& universalIds)
    {
        return addTracks(universalIds, false);
    }
    // Appends the entries' ids and the entries. Always 0.
    virtual int addListEntries(const std::vector<TrackCollectionListEntry>& entries);
    // Gives the list entries the numbers 1, 2, 3 ... in their present order (the stored order
    // was written back), marks the collection as no longer in its initial order and tells the
    // observers.
    void renumberListEntries();
    bool isInInitialOrder() const { return m_initialOrder.load(); }
    // Moves the entries named by the index ranges (first, last inclusive) behind position
    // `destination` and renumbers all entries 1, 2, 3 ...: 0, 36 (destination beyond the end),
    // 39 (nothing to move). The ids keep their order.
    virtual int moveListEntries(const std::vector<IndexRange>& ranges, unsigned destination);

    // ---- Observers (held weakly, called in the order they were added).
    void addObserver(const std::shared_ptr<TrackCollectionChangeObserverInterface>& observer);
    void removeObserver(const std::shared_ptr<TrackCollectionChangeObserverInterface>& observer);
    virtual void notifyTracksInserted(unsigned index, unsigned count);
    virtual void notifyChanged();
    virtual void notifyComplete();

    // Whether another collection shows the same thing: 0 another source, 1 other settings,
    // 2 other tracks, 3 identical. Callers compare collections that no job is changing.
    int compare(const TrackCollection& other) const;

    // ---- Totals, filter and distinct filter values.
    // With run: the totals (when the collection computes them), then the distinct values of
    // the librarian's filter columns; on success the collection is complete and its observers
    // are told. 29 when interrupted (nothing else changes); another failure is reported on the
    // standard error stream and leaves the collection not complete.
    int updateTotals(bool run, const DatabaseInterruptor& interruptor);
    // The sum of a plain Track column over the tracks of `ids` in every attached database (NULL
    // counts as 0); an empty collection leaves `sum` untouched. 22 when an attached database is
    // not known to the librarian, 23 for a name that is not a plain Track column.
    int sumOfColumn(const std::vector<long long>& ids, const std::string& column,
                    long long& sum) const;
    int recomputeUniqueFilterValues(const DatabaseInterruptor& interruptor);
    unsigned getCategoryCount(int column) const;
    // The text of the column's distinct value at index, read under the same lock as the count:
    // 0 with the text; 2 for no such entry or a value that is not text (out cleared); 87 for
    // the NULL value (out left as it was).
    int getCategoryValue(int index, int column, std::string& out) const;
    UniqueFilterValues getUniqueFilterValues() const;
    FilterMap getFilter() const;
    // Stores a copy of the filter in which an empty text is replaced by the NULL value (tracks
    // without a value); filterActive tells whether any column has values.
    void setFilter(const FilterMap& filter);
    bool isFilterActive() const { return m_filterActive.load(); }
    bool isComplete() const { return m_complete.load(); }
    long long getTotalLength() const { return m_totalLength.load(); }
    long long getTotalFileBytes() const { return m_totalFileBytes.load(); }

    // A collection like `source` ordered by `sorting`: a new empty collection when target is
    // empty; the source list's own collection when `source` shows a list; otherwise target,
    // refilled by the track query in the new order.
    static std::shared_ptr<TrackCollection>
    rebuildWithSorting(const TrackCollection& source, const Sorting& sorting,
                       std::shared_ptr<TrackCollection> target,
                       const DatabaseInterruptor& interruptor);

    // Notification handlers (registered by subscribe()).
    void onTrackChanged(const TrackNotification::Changed& notification);
    void onTrackUniversalIdChanged(const TrackNotification::UniversalIdChanged& notification);
    void onTracksRemoved(const TrackNotification::Removed& notification);
    void onTrackMovedToLibrarian(const TrackNotification::MovedToLibrarian& notification);
    void onListRemoved(const ListNotification::Removed& notification);
    void onListTrackCountChanged(const ListNotification::TrackCountChanged& notification);
    void onListTracksRearranged(const ListNotification::TracksRearranged& notification);
    void onListTracksAdded(const ListNotification::TracksAdded& notification);

private:
    bool holdsUniversalId(long long universalId) const;
    // Stale when the list at (database uuid, type, path) is the source list or lies below it.
    void checkListPath(const std::string& databaseUuid, const std::vector<std::string>& path);
    std::string sourceListDatabaseUuid() const;

    const std::weak_ptr<Librarian> m_owningLibrarian;
    std::atomic<int> m_sourceFlags;
    std::vector<long long> m_universalIds;
    std::vector<std::string> m_searchTexts;
    std::vector<int> m_searchColumns;
    Sorting m_sorting;
    FilterMap m_filter;
    mutable std::shared_mutex m_filterLock;
    UniqueFilterValues m_uniqueFilterValues;
    mutable std::shared_mutex m_uniqueFilterValuesLock;
    std::vector<std::weak_ptr<TrackCollectionChangeObserverInterface>> m_observers;
    mutable std::shared_mutex m_observersLock;
    // Guards m_universalIds, m_listEntries and m_rowTexts.
    mutable std::shared_mutex m_tracksLock;
    std::mutex m_subscribeMutex;
    bool m_subscribed = false;
    // Guards the settings: source list, device, search texts and columns, sorting, and the
    // cached uuid of the source list's database.
    mutable std::mutex m_settingsMutex;
    std::shared_ptr<List> m_sourceList;
    mutable std::string m_sourceListDatabaseUuid;
    std::vector<TrackCollectionListEntry> m_listEntries;
    std::vector<std::string> m_rowTexts;
    std::atomic<bool> m_complete{false};
    std::atomic<bool> m_initialOrder{true};
    std::atomic<bool> m_filterActive{false};
    std::weak_ptr<Device> m_device;
    const bool m_computeTotals;
    std::atomic<long long> m_totalLength{0};
    std::atomic<long long> m_totalFileBytes{0};
};

using LibrarianTrackCollectionPointer = std::shared_ptr<TrackCollection>;

} // namespace librarian
