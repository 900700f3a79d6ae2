#include "library/browser/LibrarianCollectionModel.h"

#include "library/browser/ColumnSorting.h"
#include "library/browser/OwnThread.h"

#include "librarian/DisplayFormatting.h"
#include "librarian/KeyNames.h"
#include "librarian/Librarian.h"
#include "librarian/PrivateUseCharacters.h"
#include "librarian/Track.h"
#include "librarian/TrackCollectionObserverForwarder.h"

#include <QMutexLocker>
#include <QThread>

namespace {

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

QString restored(const std::string& value)
{
    return librarian::normalizePrivateUseCharacters(QString::fromStdString(value));
}

template <class V>
QVariant integerOrEmpty(const V& value)
{
    if (value.isNull())
        return QString();
    return value.getValue();
}

} // namespace

const QHash<int, QByteArray>& LibrarianCollectionModel::roleNameTable()
{
    using M = LibrarianCollectionModel;
    static const QHash<int, QByteArray> names = {
        {M::Song, "song"},
        {M::Artist, "artist"},
        {M::Album, "album"},
        {M::Length, "length"},
        {M::Key, "key"},
        {M::Rating, "rating"},
        {M::Comment, "comment"},
        {M::Bpm, "bpm"},
        {M::BpmAnalyzed, "analyzed"},
        {M::TrackNumber, "track"},
        {M::Genre, "genre"},
        {M::Year, "year"},
        {M::Label, "label"},
        {M::Composer, "composer"},
        {M::Remixer, "remixer"},
        {M::AlbumArt, "albumArt"},
        {M::TrackId, "trackId"},
        {M::Filename, "filename"},
        {M::Directory, "directory"},
        {M::TrackType, "trackType"},
        {M::PlayedThisSession, "playedThisSession"},
        {M::PlayedLastSession, "playedLastSession"},
        {M::TimeLastPlayed, "timeLastPlayed"},
        {M::DateCreated, "dateCreated"},
        {M::DateImported, "dateImported"},
        {M::PlayOrder, "playOrder"},
        {M::AbsolutePath, "absolutePath"},
        {M::FileMissing, "fileMissing"},
        {M::Played, "played"},
        {M::Packed, "packed"},
        {M::HasMetaDataOfPackedTrackChanged, "hasMetaDataOfPackedTrackChanged"},
        {M::HasPerformanceDataOfPackedTrackChanged, "hasPerformanceDataOfPackedTrackChanged"},
        {M::Drive, "drive"},
        {M::IsVtr6100Compatible, "isVtr6100Compatible"},
        {M::FileBytes, "fileBytes"},
        {M::SpecialFlags, "specialFlags"},
        {M::ExplicitContent, "explicitContent"},
    };
    return names;
}

LibrarianCollectionModel::LibrarianCollectionModel(QObject* parent)
    : QAbstractListModel(parent),
      m_forwarder(
          librarian::TrackCollectionObserverForwarder<LibrarianCollectionModel>::create(this))
{
    qRegisterMetaType<librarian::LibrarianTrackCollectionPointer>(
        "LibrarianTrackCollectionPointer");
    qRegisterMetaType<librarian::LibrarianTrackCollectionPointer>(
        "librarian::LibrarianTrackCollectionPointer");
    qRegisterMetaType<Qt::SortOrder>("Qt::SortOrder");
}

LibrarianCollectionModel::~LibrarianCollectionModel()
{
    m_forwarder->detach();
    m_forwarder->setTrackCollection(nullptr);
}

void LibrarianCollectionModel::setLibrarian(std::shared_ptr<librarian::Librarian> librarian)
{
    m_librarian = std::move(librarian);
}

librarian::LibrarianTrackCollectionPointer LibrarianCollectionModel::current() const
{
    QMutexLocker lock(&m_mutex);
    return m_filteredCollection ? m_filteredCollection : m_baseCollection;
}

librarian::LibrarianTrackCollectionPointer LibrarianCollectionModel::getTrackCollection() const
{
    return current();
}

bool LibrarianCollectionModel::setTrackCollection(
    const librarian::LibrarianTrackCollectionPointer& collection)
{
    QMutexLocker lock(&m_mutex);
    m_previousCollection = m_baseCollection;
    const bool resorting = collection && m_baseCollection &&
                           collection->getDevice() == m_baseCollection->getDevice() &&
                           collection->getSearchTexts() == m_baseCollection->getSearchTexts() &&
                           collection->getSearchColumns() == m_baseCollection->getSearchColumns() &&
                           collection->getSourceList() == m_baseCollection->getSourceList();
    m_cachedRow = -1;
    m_cachedTrack.reset();
    m_filteredCollection.reset();

    const int shown = m_rows;
    const int size = collection ? int(collection->size()) : 0;
    const bool complete = !collection || collection->isComplete();
    auto take = [&] {
        if (complete)
            m_baseCollection = collection;
        else
            m_filteredCollection = collection;
        m_rows = size;
    };
    if (complete && !m_baseCollection) {
        beginResetModel();
        take();
        endResetModel();
    } else if (size < shown) {
        beginRemoveRows(QModelIndex(), size, shown - 1);
        take();
        endRemoveRows();
    } else if (size > shown) {
        beginInsertRows(QModelIndex(), shown, size - 1);
        take();
        endInsertRows();
    } else {
        take();
    }
    const int changed = std::min(size, shown);
    if (changed > 0)
        emit dataChanged(index(0), index(changed - 1));
    // Reports of the new collection come from here on; a complete one reports at once (ignored).
    m_forwarder->setTrackCollection(collection);
    if (complete)
        updateColumnSortings();
    emit trackCollectionChanged(m_previousCollection, collection);
    return resorting;
}

int LibrarianCollectionModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    QMutexLocker lock(&m_mutex);
    return m_rows;
}

QModelIndex LibrarianCollectionModel::firstIndex() const
{
    return rowCount() > 0 ? index(0) : QModelIndex();
}

QHash<int, QByteArray> LibrarianCollectionModel::roleNames() const
{
    return roleNameTable();
}

QVariant LibrarianCollectionModel::data(const QModelIndex& index, int role) const
{
    const librarian::LibrarianTrackCollectionPointer collection = current();
    if (!collection || !index.isValid() || index.row() < 0 || index.row() >= rowCount() ||
        role < Song)
        return QVariant();
    if (index.row() != m_cachedRow || !m_cachedTrack) {
        m_cachedTrack = collection->getTrackAt(unsigned(index.row()));
        m_cachedRow = index.row();
        ++m_trackLoads;
        if (!m_cachedTrack) {
            m_cachedRow = -1;
            return QVariant();
        }
    }
    return valueOf(*m_cachedTrack, index.row(), role, *collection);
}

QMap<int, QVariant> LibrarianCollectionModel::itemData(const QModelIndex& index) const
{
    QMap<int, QVariant> values;
    const librarian::LibrarianTrackCollectionPointer collection = current();
    if (!collection || !index.isValid() || index.row() < 0)
        return values;
    const std::shared_ptr<librarian::Track> track = collection->getTrackAt(unsigned(index.row()));
    if (!track)
        return values;
    for (int role = Song; role < End; ++role)
        values.insert(role, valueOf(*track, index.row(), role, *collection));
    return values;
}

QVariant LibrarianCollectionModel::valueOf(const librarian::Track& track, int row, int role,
                                           const librarian::TrackCollection& collection) const
{
    const int flags = collection.getSourceFlags();
    switch (role) {
    case Song: return restored(track.title.getValue());
    case Artist: return text(track.artist.getValue());
    case Album: return text(track.album.getValue());
    case Comment: return text(track.comment.getValue());
    case Genre: return text(track.genre.getValue());
    case Label: return text(track.label.getValue());
    case Composer: return text(track.composer.getValue());
    case Remixer: return text(track.remixer.getValue());
    case Length:
        if (track.length.isNull() || track.trackType.getValue() != 1)
            return QString();
        return librarian::formatDurationSeconds(std::max(1, track.length.getValue()));
    case Key: {
        std::function<int()> notation;
        if (const std::shared_ptr<librarian::Librarian> library = m_librarian.lock())
            notation = library->getKeyNotationFunction();
        const int block = notation ? notation() : int(librarian::KeyNamesMixed);
        return librarian::keyName(block, track.key.isNull() ? -1 : track.key.getValue());
    }
    case Rating: return track.rating.getValue();
    case Bpm:
        if (!track.bpmAnalyzed.isNull())
            return QString::number(int(track.bpmAnalyzed.getValue() + 0.5));
        if (!track.bpm.isNull())
            return QString::number(int(track.bpm.getValue() + 0.5));
        return QString();
    case BpmAnalyzed: return track.analyzed.getValue();
    case TrackNumber: return integerOrEmpty(track.playOrder);
    case Year: return integerOrEmpty(track.year);
    case TrackId: return QVariant::fromValue<qint64>(track.getUniversalId());
    case Filename: return restored(track.filename.getValue());
    case TrackType: return text(track.trackTypeText.getValue());
    case PlayOrder:
        if (flags & librarian::TrackCollection::NumberedListSource) {
            const std::vector<librarian::TrackCollectionListEntry> entries =
                collection.getListEntries();
            return QString::number(row < int(entries.size()) ? entries[std::size_t(row)].position
                                                             : 0);
        }
        if (flags == librarian::TrackCollection::HistoryListSource)
            return row + 1;
        return QString();
    case AbsolutePath: return text(track.absolutePath());
    case FileMissing: return !track.fileFound.getValue();
    case Packed: return track.packed.getValue();
    case HasMetaDataOfPackedTrackChanged: return track.packedMetaDataChanged.getValue();
    case HasPerformanceDataOfPackedTrackChanged:
        return track.packedPerformanceDataChanged.getValue();
    case Drive: return text(track.drive.getValue());
    case IsVtr6100Compatible:
        return track.controllerCompatibility.isNull() ? 2
                                                      : track.controllerCompatibility.getValue();
    case FileBytes:
        if (track.fileBytes.isNull())
            return QString();
        return librarian::formatByteSize(track.fileBytes.getValue(), false);
    case PlayedThisSession:
    case PlayedLastSession:
    case ExplicitContent: return false;
    default: return QString();
    }
}

void LibrarianCollectionModel::onTrackCollectionTracksInserted(
    librarian::LibrarianTrackCollectionPointer trackCollection, int, int)
{
    if (postToOwnThread(this, [this, trackCollection] {
            onTrackCollectionTracksInserted(trackCollection, 0, 0);
        }))
        return;
    QMutexLocker lock(&m_mutex);
    if (!trackCollection || trackCollection != current())
        return;
    // The reports may overlap the size taken when the collection was shown: the rows follow the
    // collection's size, never the sum of the reports.
    const int size = int(trackCollection->size());
    if (size <= m_rows)
        return;
    beginInsertRows(QModelIndex(), m_rows, size - 1);
    m_rows = size;
    endInsertRows();
}

void LibrarianCollectionModel::onTrackCollectionComplete(
    librarian::LibrarianTrackCollectionPointer trackCollection)
{
    if (postToOwnThread(this,
                        [this, trackCollection] { onTrackCollectionComplete(trackCollection); }))
        return;
    QMutexLocker lock(&m_mutex);
    if (!trackCollection || trackCollection != m_filteredCollection)
        return;
    onTrackCollectionTracksInserted(trackCollection, 0, 0);
    m_baseCollection = m_filteredCollection;
    m_filteredCollection.reset();
    updateColumnSortings();
    emit trackCollectionComplete(m_previousCollection, m_baseCollection);
    m_previousCollection.reset();
}

void LibrarianCollectionModel::updateColumnSortings()
{
    emit resetColumnSorting();
    const librarian::LibrarianTrackCollectionPointer collection = current();
    if (!collection)
        return;
    const bool isPlaylist =
        (collection->getSourceFlags() & librarian::TrackCollection::NumberedListSource) != 0;
    const ColumnSorting::RoleSorting pairs =
        ColumnSorting::toRoleSorting(collection->getSorting(), isPlaylist);
    for (std::size_t i = 0; i < pairs.size(); ++i)
        emit columnSortingChangedFor(QString::fromUtf8(ColumnSorting::nameOfRole(pairs[i].first)),
                                     pairs[i].second, pairs.size() == 1 ? -1 : int(i));
}

void LibrarianCollectionModel::onTrackChanged(long long universalId)
{
    if (postToOwnThread(this, [this, universalId] { onTrackChanged(universalId); }))
        return;
    const librarian::LibrarianTrackCollectionPointer collection = current();
    if (!collection)
        return;
    const std::vector<long long> ids = collection->getUniversalIds();
    const int rows = rowCount();
    for (int row = 0; row < rows && row < int(ids.size()); ++row) {
        if (ids[std::size_t(row)] != universalId)
            continue;
        if (row == m_cachedRow)
            m_cachedRow = -1;
        emit dataChanged(index(row), index(row));
    }
}

void LibrarianCollectionModel::onTracksInserted(
    const std::shared_ptr<librarian::TrackCollection>& collection, unsigned index, unsigned count)
{
    onTrackCollectionTracksInserted(collection, int(index), int(count));
}

void LibrarianCollectionModel::onChanged(const std::shared_ptr<librarian::TrackCollection>&) {}

void LibrarianCollectionModel::onComplete(
    const std::shared_ptr<librarian::TrackCollection>& collection)
{
    onTrackCollectionComplete(collection);
}
