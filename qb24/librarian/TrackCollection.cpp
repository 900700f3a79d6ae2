#include "librarian/TrackCollection.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/EListType.h"
#include "librarian/Librarian.h"
#include "librarian/List.h"
#include "librarian/ListNotification.h"
#include "librarian/ListTrackQuery.h"
#include "librarian/MultipleDatabaseConnectionInterface.h"
#include "librarian/StatementInterface.h"
#include "librarian/Track.h"
#include "librarian/TrackNotification.h"
#include "librarian/TrackQueryBuilder.h"
#include "librarian/UniqueColumnValues.h"
#include "librarian/ValueVariantAccess.h"

#include <algorithm>
#include <iostream>
#include <unordered_set>

namespace librarian {
namespace {

// The names of a list path ("a;b;" -> a, b).
std::vector<std::string> splitListPath(const std::string& path)
{
    std::vector<std::string> names;
    std::string name;
    for (char c : path) {
        if (c == ';') {
            names.push_back(name);
            name.clear();
        } else {
            name += c;
        }
    }
    if (!name.empty())
        names.push_back(name);
    return names;
}

std::vector<std::string> pathOf(const std::shared_ptr<List>& list)
{
    return list ? splitListPath(list->path.getValue()) : std::vector<std::string>();
}

// The database kinds that a collection's source flags name (later lines win).
int databaseMaskOfSourceFlags(int flags)
{
    int mask = MainDatabase;
    if (flags & TrackCollection::FileSystemSource)
        mask = MainDatabase | FileSystemDatabase;
    if (flags & (TrackCollection::NumberedListSource | TrackCollection::ITunesSource))
        mask = MainDatabase | ITunesDatabase;
    if (flags & TrackCollection::SeratoSource)
        mask = MainDatabase | SeratoDatabase;
    if (flags & TrackCollection::TraktorSource)
        mask = MainDatabase | TraktorDatabase;
    if (flags & TrackCollection::RekordboxSource)
        mask = MainDatabase | RekordboxDatabase;
    return mask;
}

bool isPlainTrackColumn(const std::string& name)
{
    Track track;
    for (std::size_t i = 0; i < track.valueCount(); ++i) {
        const ValueBase* column = track.valueAt(i);
        if (column && !column->isReference() && column->columnName() == name)
            return true;
    }
    return false;
}

} // namespace

TrackCollectionChangeObserverInterface::~TrackCollectionChangeObserverInterface() = default;

// ---- Creation and settings ------------------------------------------------------------------

std::shared_ptr<TrackCollection>
TrackCollection::create(const std::shared_ptr<Librarian>& librarian, int sourceFlags,
                        bool computeTotals)
{
    auto collection = std::make_shared<TrackCollection>(librarian, sourceFlags, computeTotals);
    collection->subscribe();
    return collection;
}

int TrackCollection::sourceFlags(int listType, int databaseType)
{
    int flags = 0;
    switch (listType) {
    case Playlist: flags = NumberedListSource; break;
    case HistoryList: flags = HistoryListSource; break;
    case PrepareList: flags = NumberedListSource; break;
    case Crate: flags = CrateSource; break;
    default: break;
    }
    switch (databaseType) {
    case FileSystemDatabase: flags |= FileSystemSource; break;
    case ITunesDatabase: flags |= ITunesSource; break;
    case SeratoDatabase: flags |= SeratoSource; break;
    case TraktorDatabase: flags |= TraktorSource; break;
    case RekordboxDatabase: flags |= RekordboxSource; break;
    default: break;
    }
    return flags;
}

TrackCollection::TrackCollection(const std::shared_ptr<Librarian>& librarian, int sourceFlags,
                                 bool computeTotals)
    : m_owningLibrarian(librarian), m_sourceFlags(sourceFlags), m_computeTotals(computeTotals)
{}

TrackCollection::~TrackCollection()
{
    // The handlers call members of this object: they are disabled before anything goes.
    unsubscribeFromAll();
}

void TrackCollection::subscribe()
{
    std::lock_guard<std::mutex> guard(m_subscribeMutex);
    if (m_subscribed)
        return;
    const std::shared_ptr<Librarian> librarian = m_owningLibrarian.lock();
    if (!librarian || !librarian->getNotifier())
        return;
    const std::shared_ptr<zul::Notifier>& notifier = librarian->getNotifier();
    notifier->subscribe(this, &TrackCollection::onTrackChanged);
    notifier->subscribe(this, &TrackCollection::onTrackUniversalIdChanged);
    notifier->subscribe(this, &TrackCollection::onTracksRemoved);
    notifier->subscribe(this, &TrackCollection::onTrackMovedToLibrarian);
    notifier->subscribe(this, &TrackCollection::onListRemoved);
    notifier->subscribe(this, &TrackCollection::onListTrackCountChanged);
    notifier->subscribe(this, &TrackCollection::onListTracksRearranged);
    notifier->subscribe(this, &TrackCollection::onListTracksAdded);
    m_subscribed = true;
}

void TrackCollection::setSourceFlags(int flags)
{
    if (flags & SeratoSource) {
        const std::shared_ptr<List> list = getSourceList();
        if (list && !list->path.getValue().empty())
            flags |= NumberedListSource;
    }
    m_sourceFlags.store(flags);
}

std::shared_ptr<List> TrackCollection::getSourceList() const
{
    std::lock_guard<std::mutex> guard(m_settingsMutex);
    return m_sourceList;
}

std::vector<std::string> TrackCollection::sourceListPath() const
{
    const std::shared_ptr<List> list = getSourceList();
    return list ? List::splitPath(list->path.getValue()) : std::vector<std::string>();
}

void TrackCollection::setSourceList(const std::shared_ptr<List>& list)
{
    {
        std::lock_guard<std::mutex> guard(m_settingsMutex);
        m_sourceList = list;
        m_sourceListDatabaseUuid.clear();
    }
    if (!list)
        return;
    if (const std::shared_ptr<Database> database = list->getDatabase())
        setSourceFlags(sourceFlags(list->type.getValue(), database->getType()));
}

std::shared_ptr<Device> TrackCollection::getDevice() const
{
    std::lock_guard<std::mutex> guard(m_settingsMutex);
    return m_device.lock();
}

void TrackCollection::setDevice(const std::shared_ptr<Device>& device)
{
    std::lock_guard<std::mutex> guard(m_settingsMutex);
    m_device = device;
}

std::vector<std::string> TrackCollection::getSearchTexts() const
{
    std::lock_guard<std::mutex> guard(m_settingsMutex);
    return m_searchTexts;
}

void TrackCollection::setSearchTexts(std::vector<std::string> texts)
{
    std::lock_guard<std::mutex> guard(m_settingsMutex);
    m_searchTexts = std::move(texts);
}

std::vector<int> TrackCollection::getSearchColumns() const
{
    std::lock_guard<std::mutex> guard(m_settingsMutex);
    return m_searchColumns;
}

void TrackCollection::setSearchColumns(std::vector<int> columns)
{
    std::lock_guard<std::mutex> guard(m_settingsMutex);
    m_searchColumns = std::move(columns);
}

TrackCollection::Sorting TrackCollection::getSorting() const
{
    std::lock_guard<std::mutex> guard(m_settingsMutex);
    return m_sorting;
}

void TrackCollection::setSorting(Sorting sorting)
{
    std::lock_guard<std::mutex> guard(m_settingsMutex);
    m_sorting = std::move(sorting);
}

// ---- Reading --------------------------------------------------------------------------------

unsigned TrackCollection::size() const
{
    std::shared_lock<std::shared_mutex> lock(m_tracksLock);
    return static_cast<unsigned>(m_universalIds.size());
}

long long TrackCollection::getUniversalIdAt(unsigned index) const
{
    std::shared_lock<std::shared_mutex> lock(m_tracksLock);
    return index < m_universalIds.size() ? m_universalIds[index] : -1;
}

std::shared_ptr<Track> TrackCollection::getTrackAt(unsigned index) const
{
    const long long universalId = getUniversalIdAt(index);
    if (universalId == -1)
        return nullptr;
    const std::shared_ptr<Librarian> librarian = m_owningLibrarian.lock();
    return librarian ? librarian->getTrackByUniversalId(universalId) : nullptr;
}

std::vector<long long> TrackCollection::getUniversalIds() const
{
    std::shared_lock<std::shared_mutex> lock(m_tracksLock);
    return m_universalIds;
}

std::vector<TrackCollectionListEntry> TrackCollection::getListEntries() const
{
    std::shared_lock<std::shared_mutex> lock(m_tracksLock);
    return m_listEntries;
}

std::vector<std::string> TrackCollection::getRowTexts() const
{
    std::shared_lock<std::shared_mutex> lock(m_tracksLock);
    return m_rowTexts;
}

void TrackCollection::setRowTexts(std::vector<std::string> texts)
{
    std::unique_lock<std::shared_mutex> lock(m_tracksLock);
    m_rowTexts = std::move(texts);
}

// ---- Changing the tracks --------------------------------------------------------------------

void TrackCollection::append(const TrackCollection& other)
{
    if (&other == this) {
        std::unique_lock<std::shared_mutex> lock(m_tracksLock);
        const std::vector<long long> copy = m_universalIds;
        m_universalIds.insert(m_universalIds.end(), copy.begin(), copy.end());
        return;
    }
    std::unique_lock<std::shared_mutex> lock(m_tracksLock);
    std::shared_lock<std::shared_mutex> otherLock(other.m_tracksLock);
    m_universalIds.insert(m_universalIds.end(), other.m_universalIds.begin(),
                          other.m_universalIds.end());
}

int TrackCollection::replaceUniversalIds(std::vector<long long>& ids,
                                         const DatabaseInterruptor& interruptor)
{
    {
        std::unique_lock<std::shared_mutex> lock(m_tracksLock);
        m_universalIds.swap(ids);
    }
    return updateTotals(true, interruptor);
}

int TrackCollection::addTrack(const std::shared_ptr<Track>& track)
{
    return addTracks(std::vector<long long>{track ? track->getUniversalId() : -1LL}, false);
}

int TrackCollection::addTracks(const std::vector<std::shared_ptr<Track>>& tracks)
{
    std::vector<long long> ids;
    ids.reserve(tracks.size());
    for (const std::shared_ptr<Track>& track : tracks) {
        if (!track) {
            std::cerr << "Unable to append track to track collection. Track-object was empty!"
                      << std::endl;
            continue;
        }
        ids.push_back(track->getUniversalId());
    }
    return addTracks(ids, false);
}

int TrackCollection::addTracks(const std::vector<long long>& universalIds, bool allowDuplicates)
{
    std::size_t oldSize = 0;
    std::size_t added = 0;
    {
        std::unique_lock<std::shared_mutex> lock(m_tracksLock);
        oldSize = m_universalIds.size();
        m_universalIds.reserve(oldSize + universalIds.size());
        if (allowDuplicates) {
            m_universalIds.insert(m_universalIds.end(), universalIds.begin(), universalIds.end());
            added = universalIds.size();
        } else {
            // One hash set of the held ids instead of a search of the whole list per new id, so
            // that adding to a large collection stays linear.
            std::unordered_set<long long> held(m_universalIds.begin(), m_universalIds.end());
            for (long long id : universalIds) {
                if (held.insert(id).second) {
                    m_universalIds.push_back(id);
                    ++added;
                }
            }
        }
    }
    if (added == 0)
        return Success;
    notifyTracksInserted(static_cast<unsigned>(oldSize), static_cast<unsigned>(added));
    return Success;
}

int TrackCollection::addListEntries(const std::vector<TrackCollectionListEntry>& entries)
{
    std::size_t oldSize = 0;
    {
        std::unique_lock<std::shared_mutex> lock(m_tracksLock);
        oldSize = m_universalIds.size();
        m_universalIds.reserve(oldSize + entries.size());
        m_listEntries.reserve(m_listEntries.size() + entries.size());
        for (const TrackCollectionListEntry& entry : entries)
            m_universalIds.push_back(entry.universalId);
        m_listEntries.insert(m_listEntries.end(), entries.begin(), entries.end());
    }
    if (entries.empty())
        return Success;
    notifyTracksInserted(static_cast<unsigned>(oldSize), static_cast<unsigned>(entries.size()));
    return Success;
}

void TrackCollection::renumberListEntries()
{
    {
        std::unique_lock<std::shared_mutex> lock(m_tracksLock);
        for (std::size_t i = 0; i < m_listEntries.size(); ++i)
            m_listEntries[i].position = static_cast<int>(i) + 1;
    }
    m_initialOrder.store(false);
    notifyChanged();
}

int TrackCollection::moveListEntries(const std::vector<IndexRange>& ranges, unsigned destination)
{
    std::unique_lock<std::shared_mutex> lock(m_tracksLock);
    if (destination > m_universalIds.size())
        return kDestinationBeyondEnd;
    if (m_listEntries.empty() || ranges.empty())
        return kNothingToMove;
    const int entryCount = static_cast<int>(m_listEntries.size());
    long long moved = 0;
    for (const IndexRange& range : ranges) {
        // Indexes outside the entries name nothing.
        const int first = std::max(range.first, 0);
        const int last = std::min(range.second, entryCount - 1);
        if (last >= first)
            moved += last - first + 1;
    }
    if (moved == 0)
        return kNothingToMove;
    for (TrackCollectionListEntry& entry : m_listEntries) {
        if (entry.position > static_cast<long long>(destination))
            entry.position += static_cast<int>(moved);
    }
    int next = static_cast<int>(destination);
    for (const IndexRange& range : ranges) {
        const int first = std::max(range.first, 0);
        const int last = std::min(range.second, entryCount - 1);
        for (int i = first; i <= last; ++i)
            m_listEntries[static_cast<std::size_t>(i)].position = ++next;
    }
    std::stable_sort(m_listEntries.begin(), m_listEntries.end(),
                     [](const TrackCollectionListEntry& a, const TrackCollectionListEntry& b) {
                         return a.position < b.position;
                     });
    int position = 0;
    for (TrackCollectionListEntry& entry : m_listEntries)
        entry.position = ++position;
    return Success;
}

// ---- Observers ------------------------------------------------------------------------------

void TrackCollection::addObserver(
    const std::shared_ptr<TrackCollectionChangeObserverInterface>& observer)
{
    if (!observer)
        return;
    std::unique_lock<std::shared_mutex> lock(m_observersLock);
    for (const auto& entry : m_observers) {
        if (entry.lock() == observer)
            return;
    }
    m_observers.push_back(observer);
}

void TrackCollection::removeObserver(
    const std::shared_ptr<TrackCollectionChangeObserverInterface>& observer)
{
    std::unique_lock<std::shared_mutex> lock(m_observersLock);
    for (auto it = m_observers.begin(); it != m_observers.end(); ++it) {
        if (it->lock() == observer) {
            m_observers.erase(it);
            return;
        }
    }
}

namespace {

template <class Call>
void callObservers(const std::vector<std::weak_ptr<TrackCollectionChangeObserverInterface>>& list,
                   const Call& call)
{
    for (const auto& entry : list) {
        if (const auto observer = entry.lock())
            call(*observer);
    }
}

} // namespace

void TrackCollection::notifyTracksInserted(unsigned index, unsigned count)
{
    const std::shared_ptr<TrackCollection> self = shared_from_this();
    std::vector<std::weak_ptr<TrackCollectionChangeObserverInterface>> snapshot;
    {
        std::shared_lock<std::shared_mutex> lock(m_observersLock);
        snapshot = m_observers;
    }
    callObservers(snapshot, [&](TrackCollectionChangeObserverInterface& observer) {
        observer.onTracksInserted(self, index, count);
    });
}

void TrackCollection::notifyChanged()
{
    const std::shared_ptr<TrackCollection> self = shared_from_this();
    std::vector<std::weak_ptr<TrackCollectionChangeObserverInterface>> snapshot;
    {
        std::shared_lock<std::shared_mutex> lock(m_observersLock);
        snapshot = m_observers;
    }
    callObservers(snapshot, [&](TrackCollectionChangeObserverInterface& observer) {
        observer.onChanged(self);
    });
}

void TrackCollection::notifyComplete()
{
    const std::shared_ptr<TrackCollection> self = shared_from_this();
    std::vector<std::weak_ptr<TrackCollectionChangeObserverInterface>> snapshot;
    {
        std::shared_lock<std::shared_mutex> lock(m_observersLock);
        snapshot = m_observers;
    }
    callObservers(snapshot, [&](TrackCollectionChangeObserverInterface& observer) {
        observer.onComplete(self);
    });
}

// ---- Comparison -----------------------------------------------------------------------------

int TrackCollection::compare(const TrackCollection& other) const
{
    const std::shared_ptr<List> list = getSourceList();
    const std::shared_ptr<List> otherList = other.getSourceList();
    if (list && otherList && list->getUniversalId() != otherList->getUniversalId())
        return DifferentSource;
    if (pathOf(list) != pathOf(otherList))
        return DifferentSource;
    if (getDevice() != other.getDevice())
        return DifferentSource;

    if (getSearchTexts() != other.getSearchTexts() ||
        getSearchColumns() != other.getSearchColumns() || getSorting() != other.getSorting() ||
        !columnSettingsEqual(getFilter(), other.getFilter()) ||
        getSourceFlags() != other.getSourceFlags())
        return DifferentSettings;

    if (getUniversalIds() != other.getUniversalIds() || getListEntries() != other.getListEntries())
        return DifferentContent;
    return Identical;
}

// ---- Totals, filter and distinct filter values ----------------------------------------------

int TrackCollection::updateTotals(bool run, const DatabaseInterruptor& interruptor)
{
    if (!run)
        return Success;
    if (m_computeTotals) {
        m_totalLength.store(0);
        m_totalFileBytes.store(0);
        const std::vector<long long> ids = getUniversalIds();
        long long fileBytes = 0;
        int rc = sumOfColumn(ids, Track::kFileBytes, fileBytes);
        if (rc != Success)
            return rc;
        m_totalFileBytes.store(fileBytes);
        long long length = 0;
        rc = sumOfColumn(ids, Track::kLength, length);
        if (rc != Success)
            return rc;
        m_totalLength.store(length);
    }
    const int rc = recomputeUniqueFilterValues(interruptor);
    if (rc == Success) {
        m_complete.store(true);
        notifyComplete();
        return Success;
    }
    if (rc == Interrupted)
        return rc;
    std::cerr << "Failure while updating unique filter values. ErrorCode: " << rc << std::endl;
    m_complete.store(false);
    return rc;
}

int TrackCollection::sumOfColumn(const std::vector<long long>& ids, const std::string& column,
                                 long long& sum) const
{
    if (size() == 0)
        return Success;
    // The name is written into the statement: only the Track table's own columns qualify.
    if (!isPlainTrackColumn(column))
        return kNotATrackColumn;
    const std::shared_ptr<Librarian> librarian = m_owningLibrarian.lock();
    const std::shared_ptr<MultipleDatabaseConnectionInterface> connection =
        librarian ? librarian->getMultipleDatabaseConnection() : nullptr;
    if (!connection)
        return LeaseFailed;

    std::string sql;
    const int count = connection->getDatabaseCount();
    for (int j = 0; j < count; ++j) {
        const std::string alias = connection->getDatabaseAlias(j);
        const std::string prefix = alias.empty() ? std::string() : alias + ".";
        const std::shared_ptr<DatabaseConnectionInterface> attached = connection->getConnection(j);
        const std::shared_ptr<Database> database = attached ? attached->getDatabase() : nullptr;
        if (!database)
            return kNoDatabaseForConnection;
        std::string localIds;
        for (long long universalId : ids) {
            const long long local = universalId == -1 ? -1 : database->getLocalTrackId(universalId);
            if (local != -1)
                localIds += (localIds.empty() ? "" : ", ") + std::to_string(local);
        }
        if (localIds.empty())
            continue;
        if (!sql.empty())
            sql += " UNION ALL ";
        sql += "SELECT SUM(" + column + ") FROM " + prefix + "Track t WHERE t.id IN (" + localIds +
               ") ";
    }
    if (sql.empty()) {
        sum = 0;
        return Success;
    }
    std::shared_ptr<StatementInterface> statement;
    int rc = connection->createStatement(sql, statement);
    if (rc != Success)
        return rc;
    if (!statement)
        return NoConnection;
    long long total = 0;
    std::unique_lock<StatementInterface> lock(*statement);
    for (;;) {
        rc = statement->executeForNextResult();
        if (rc == NoMoreRows)
            break;
        if (rc != Success)
            return rc;
        long long value = 0;
        rc = statement->getColumnInt64(0, value);
        if (rc == ValueIsNull)
            continue;
        if (rc != Success)
            return rc;
        total += value;
    }
    sum = total;
    return Success;
}

int TrackCollection::recomputeUniqueFilterValues(const DatabaseInterruptor& interruptor)
{
    {
        std::unique_lock<std::shared_mutex> lock(m_uniqueFilterValuesLock);
        m_uniqueFilterValues.clear();
    }
    if (size() == 0)
        return Success;
    const std::shared_ptr<Librarian> librarian = m_owningLibrarian.lock();
    if (!librarian)
        return Success;
    const std::vector<int> columns = librarian->getFilterColumns();
    if (columns.empty())
        return Success;
    const std::shared_ptr<MultipleDatabaseConnectionInterface> connection =
        librarian->getMultipleDatabaseConnection();
    if (!connection)
        return Success;
    DatabaseInterruptorGuard guard(interruptor, connection);
    for (int column : columns) {
        std::vector<ValueVariant> values;
        const int rc = uniqueColumnValues(*this, *connection, *librarian, column, values);
        if (rc != Success)
            return rc;
        std::unique_lock<std::shared_mutex> lock(m_uniqueFilterValuesLock);
        m_uniqueFilterValues.emplace(column, std::move(values));
    }
    return Success;
}

unsigned TrackCollection::getCategoryCount(int column) const
{
    std::shared_lock<std::shared_mutex> lock(m_uniqueFilterValuesLock);
    auto it = m_uniqueFilterValues.find(column);
    return it == m_uniqueFilterValues.end() ? 0u : static_cast<unsigned>(it->second.size());
}

int TrackCollection::getCategoryValue(int index, int column, std::string& out) const
{
    constexpr int kNoSuchEntry = 2;
    if (index < 0)
        return kNoSuchEntry;
    std::shared_lock<std::shared_mutex> lock(m_uniqueFilterValuesLock);
    auto it = m_uniqueFilterValues.find(column);
    if (it == m_uniqueFilterValues.end() || unsigned(index) >= it->second.size())
        return kNoSuchEntry;
    return getStringFromVariant(it->second[std::size_t(index)], out);
}

UniqueFilterValues TrackCollection::getUniqueFilterValues() const
{
    std::shared_lock<std::shared_mutex> lock(m_uniqueFilterValuesLock);
    return m_uniqueFilterValues;
}

FilterMap TrackCollection::getFilter() const
{
    std::shared_lock<std::shared_mutex> lock(m_filterLock);
    return m_filter;
}

void TrackCollection::setFilter(const FilterMap& filter)
{
    std::unique_lock<std::shared_mutex> lock(m_filterLock);
    m_filter = filter;
    bool active = false;
    for (auto& entry : m_filter) {
        if (entry.second.empty())
            continue;
        active = true;
        // An empty text stands for "no value".
        if (entry.second.erase(ValueVariant(std::string())) > 0)
            entry.second.insert(ValueVariant(NullValue()));
    }
    m_filterActive.store(active);
}

std::shared_ptr<TrackCollection>
TrackCollection::rebuildWithSorting(const TrackCollection& source, const Sorting& sorting,
                                    std::shared_ptr<TrackCollection> target,
                                    const DatabaseInterruptor& interruptor)
{
    const std::shared_ptr<Librarian> librarian = source.getOwningLibrarian();
    if (!target)
        return librarian ? create(librarian, source.getSourceFlags(), true) : nullptr;

    const std::shared_ptr<List> list = source.getSourceList();
    if (list && list->type.getValue() != Crate) {
        // A list gives its own collection in the new order.
        if (!librarian)
            return target;
        auto collection = create(librarian, source.getSourceFlags(), true);
        collection->setSourceList(list);
        collection->setSorting(sorting);
        const std::shared_ptr<Database> database = list->getDatabase();
        const std::shared_ptr<DatabaseConnectionInterface> connection =
            database ? database->getMetaDataConnection() : nullptr;
        if (connection)
            loadListIntoTrackCollection(list, *connection, {}, {}, {}, sorting, *collection,
                                        collection, DatabaseInterruptor());
        return collection;
    }

    // A crate keeps its list: the query stays inside the crate's tracks.
    target->setSourceList(list);
    if (!librarian)
        return target;
    const std::shared_ptr<MultipleDatabaseConnectionInterface> connection =
        librarian->getMultipleDatabaseConnection();
    if (!connection)
        return target;
    DatabaseInterruptorGuard guard(interruptor, connection);
    const int mask = databaseMaskOfSourceFlags(source.getSourceFlags());
    const int rc = TrackQueryBuilder::findAllContainingTextWithOrderGetUniversalIds(
        *connection, *librarian, source, sorting, mask, target);
    if (rc == Success) {
        target->setSearchTexts(source.getSearchTexts());
        target->setSearchColumns(source.getSearchTexts().empty() ? std::vector<int>()
                                                                 : source.getSearchColumns());
        target->setSorting(sorting);
    } else if (rc == NoMoreRows) {
        target->setSorting(sorting);
        target->updateTotals(true, DatabaseInterruptor());
    }
    return target;
}

// ---- Notification handlers ------------------------------------------------------------------

std::vector<long long>
TrackCollection::filterContained(const std::vector<long long>& universalIds) const
{
    std::vector<long long> contained;
    std::shared_lock<std::shared_mutex> lock(m_tracksLock);
    if (m_universalIds.empty() || universalIds.empty())
        return contained;
    // An ordered index of the held ids, searched once per given id.
    std::vector<long long> index(m_universalIds);
    std::sort(index.begin(), index.end());
    for (long long id : universalIds) {
        const auto found = std::lower_bound(index.begin(), index.end(), id);
        if (found != index.end() && *found == id)
            contained.push_back(id);
    }
    return contained;
}

bool TrackCollection::holdsUniversalId(long long universalId) const
{
    std::shared_lock<std::shared_mutex> lock(m_tracksLock);
    return std::find(m_universalIds.begin(), m_universalIds.end(), universalId) !=
           m_universalIds.end();
}

void TrackCollection::onTrackChanged(const TrackNotification::Changed& notification)
{
    if (notification.universalId != -1 && holdsUniversalId(notification.universalId))
        notifyChanged();
}

void TrackCollection::onTrackUniversalIdChanged(
    const TrackNotification::UniversalIdChanged& notification)
{
    if (notification.oldUniversalId != -1 && holdsUniversalId(notification.oldUniversalId))
        notifyChanged();
}

void TrackCollection::onTracksRemoved(const TrackNotification::Removed&)
{
    notifyChanged();
}

void TrackCollection::onTrackMovedToLibrarian(
    const TrackNotification::MovedToLibrarian& notification)
{
    if (notification.previousUniversalId != -1 &&
        holdsUniversalId(notification.previousUniversalId))
        notifyChanged();
}

std::string TrackCollection::sourceListDatabaseUuid() const
{
    std::shared_ptr<List> list;
    {
        std::lock_guard<std::mutex> guard(m_settingsMutex);
        if (!m_sourceListDatabaseUuid.empty())
            return m_sourceListDatabaseUuid;
        list = m_sourceList;
    }
    const std::shared_ptr<Database> database = list ? list->getDatabase() : nullptr;
    const std::shared_ptr<DatabaseConnectionInterface> connection =
        database ? database->getMetaDataConnection() : nullptr;
    const std::string uuid = connection ? connection->getDatabaseUuid() : std::string();
    std::lock_guard<std::mutex> guard(m_settingsMutex);
    if (m_sourceList == list)
        m_sourceListDatabaseUuid = uuid;
    return uuid;
}

void TrackCollection::checkListPath(const std::string& databaseUuid,
                                    const std::vector<std::string>& path)
{
    const std::shared_ptr<List> list = getSourceList();
    if (!list)
        return;
    if (!databaseUuid.empty() && databaseUuid != sourceListDatabaseUuid()) {
        if (getSourceFlags() & MainDatabaseTracks)
            notifyChanged();
        return;
    }
    const std::vector<std::string> own = pathOf(list);
    if (own.size() <= path.size() && std::equal(own.begin(), own.end(), path.begin()))
        notifyChanged();
}

void TrackCollection::onListRemoved(const ListNotification::Removed& notification)
{
    checkListPath(notification.list.databaseUuid, notification.list.names);
}

void TrackCollection::onListTrackCountChanged(
    const ListNotification::TrackCountChanged& notification)
{
    const std::shared_ptr<List> list = getSourceList();
    if (!list)
        return;
    if (const long long* id = std::get_if<long long>(&notification.list)) {
        if (*id == list->getUniversalId())
            notifyChanged();
        return;
    }
    const ListNotification::ListPath& path =
        std::get<ListNotification::ListPath>(notification.list);
    checkListPath(path.databaseUuid, path.names);
}

void TrackCollection::onListTracksRearranged(const ListNotification::TracksRearranged& notification)
{
    const std::shared_ptr<List> list = getSourceList();
    if (list && list->getUniversalId() == notification.listUniversalId)
        notifyChanged();
}

void TrackCollection::onListTracksAdded(const ListNotification::TracksAdded& notification)
{
    const std::shared_ptr<List> list = getSourceList();
    if (list && list->getUniversalId() == notification.listUniversalId)
        notifyChanged();
}

} // namespace librarian
