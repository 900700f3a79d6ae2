// LibrarianCollectionModel: the rows of one track list view - one row per track of a track
// collection, one role per track value (names as QML reads them). A collection that is still being
// filled is shown as it grows (its rows appear as the collection reports them); once complete it
// becomes the model's base collection. Rows load their track lazily, one row cached. Lives on the
// idle thread; the collection's reports come from the thread that fills it and are queued here.
#pragma once

#include "librarian/TrackCollection.h"

#include <QAbstractListModel>
#include <QHash>
#include <QMap>
#include <QRecursiveMutex>
#include <QVariant>

#include <memory>

namespace librarian {
class Librarian;
class Track;
template <class Receiver>
class TrackCollectionObserverForwarder;
} // namespace librarian

Q_DECLARE_METATYPE(librarian::LibrarianTrackCollectionPointer)

class LibrarianCollectionModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles {
        Song = Qt::UserRole + 1, // 257
        Artist,
        Album,
        Length,
        Key,
        Rating,
        Comment,
        Bpm,
        BpmAnalyzed,
        TrackNumber,
        Genre,
        Year,
        Label,
        Composer,
        Remixer,
        AlbumArt,
        TrackId,
        Filename,
        Directory,
        TrackType,
        PlayedThisSession,
        PlayedLastSession,
        TimeLastPlayed,
        DateCreated,
        DateImported,
        PlayOrder,
        AbsolutePath,
        FileMissing,
        Played,
        Packed,
        HasMetaDataOfPackedTrackChanged,
        HasPerformanceDataOfPackedTrackChanged,
        Drive,
        IsVtr6100Compatible,
        DownloadProgress,
        FileBytes,
        SpecialFlags,
        ExplicitContent, // 294
        End
    };
    Q_ENUM(Roles)

    explicit LibrarianCollectionModel(QObject* parent = nullptr);
    ~LibrarianCollectionModel() override;

    void setLibrarian(std::shared_ptr<librarian::Librarian> librarian);

    // Shows the collection: a complete one becomes the base collection at once, one still being
    // filled is shown as it grows and becomes the base when complete. Answers whether the new
    // collection only re-sorts the one shown before (same source, search and list).
    bool setTrackCollection(const librarian::LibrarianTrackCollectionPointer& collection);
    // The collection shown: the one being filled when there is one, else the base collection.
    librarian::LibrarianTrackCollectionPointer getTrackCollection() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // The names QML reads the roles by; the download progress and the end have none.
    static const QHash<int, QByteArray>& roleNameTable();
    Q_INVOKABLE QMap<int, QVariant> itemData(const QModelIndex& index) const override;
    // The index of row 0, invalid when there is no row.
    QModelIndex firstIndex() const;
    // How many times a row's track was read from the library (for the one-row cache's tests).
    int trackLoads() const { return m_trackLoads; }

    // ---- Reports of the shown collection (any thread; queued to the model's thread).
    Q_INVOKABLE void
    onTrackCollectionTracksInserted(librarian::LibrarianTrackCollectionPointer trackCollection,
                                    int index, int numberOfItems);
    Q_INVOKABLE void
    onTrackCollectionComplete(librarian::LibrarianTrackCollectionPointer trackCollection);
    // Tells the views the shown collection's sort keys: a reset, then one report per key (its
    // index -1 when it is the only one).
    Q_INVOKABLE void updateColumnSortings();
    // A track of the library changed: the rows holding it are reported changed (any thread).
    void onTrackChanged(long long universalId);

    // The forwarder's calls.
    void onTracksInserted(const std::shared_ptr<librarian::TrackCollection>& collection,
                          unsigned index, unsigned count);
    void onChanged(const std::shared_ptr<librarian::TrackCollection>& collection);
    void onComplete(const std::shared_ptr<librarian::TrackCollection>& collection);

signals:
    void resetColumnSorting();
    void columnSortingChangedFor(QString role, Qt::SortOrder sortOrder, int sortIndex);
    void trackCollectionChanged(librarian::LibrarianTrackCollectionPointer from,
                                librarian::LibrarianTrackCollectionPointer to);
    void trackCollectionComplete(librarian::LibrarianTrackCollectionPointer from,
                                 librarian::LibrarianTrackCollectionPointer to);

private:
    QVariant valueOf(const librarian::Track& track, int row, int role,
                     const librarian::TrackCollection& collection) const;
    librarian::LibrarianTrackCollectionPointer current() const;

    std::weak_ptr<librarian::Librarian> m_librarian;
    std::shared_ptr<librarian::TrackCollectionObserverForwarder<LibrarianCollectionModel>>
        m_forwarder;
    mutable QRecursiveMutex m_mutex;
    librarian::LibrarianTrackCollectionPointer m_baseCollection;
    librarian::LibrarianTrackCollectionPointer m_filteredCollection;
    librarian::LibrarianTrackCollectionPointer m_previousCollection;
    // Rows announced to the views for the collection shown.
    int m_rows = 0;
    mutable int m_cachedRow = -1;
    mutable std::shared_ptr<librarian::Track> m_cachedTrack;
    mutable int m_trackLoads = 0;
};
