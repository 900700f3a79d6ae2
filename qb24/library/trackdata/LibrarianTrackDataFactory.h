// LibrarianTrackDataFactory: the player's ITrackDataFactory. It finds a file's row in the library
// (the drive's main database, else its Serato, streaming or file-system database), builds one
// LibrarianTrackData per file and caches it weakly, so that every deck, view and job that asks
// for the same file (compared by canonical path) shares one object and sees the others' cue,
// loop and beat-grid edits. An entry whose library database went away is replaced by a new
// object. createTrackData may be called on any thread and builds the track data on the calling
// thread (the object then belongs to the application's thread); the cache is guarded by a
// reader/writer lock that is never held while a track data is built.
#pragma once

#include "library/LibrarianController.h"
#include "library/trackdata/LibrarianTrackDataConstructionInfo.h"
#include "didiro/trackdata/ITrackDataFactory.h"
#include "statemap/base/weakptr.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <future>
#include <map>
#include <memory>
#include <shared_mutex>

namespace librarian {
class Librarian;
}

using TrackDataPromise = std::shared_ptr<std::promise<ITrackData*>>;
Q_DECLARE_METATYPE(TrackDataPromise)

class LibrarianTrackDataFactory : public QObject, public ITrackDataFactory
{
    Q_OBJECT

public:
    // librarian: held weakly. analysisManager: the analysis queue handed to every track data (may
    // be empty: no analysis). tempoMinimum, tempoMaximum: the analysis tempo range.
    // platformKind: see platformKindFor.
    LibrarianTrackDataFactory(const std::shared_ptr<librarian::Librarian>& librarian,
                              std::shared_ptr<zulFileFactory> fileFactory,
                              std::shared_ptr<QObject> analysisManager, double tempoMinimum,
                              double tempoMaximum, int platformKind, QObject* parent = nullptr);
    ~LibrarianTrackDataFactory() override;

    // 1 on a player or a console, 2 when the configuration's name is "ZULDJ", else 0.
    static int platformKindFor(bool playerOrConsole, const QString& configurationName);

    // The shared track data of the file; null when the librarian is gone.
    zul::refptr<ITrackData> createTrackData(const QString& path) override;
    // Writes the performance data of every cached library track data now, on this thread; false
    // when one could not be written or a cached track data has no library row.
    bool writeAllPerformanceData() override;

    // Keeps the controller for the track data made from now on and follows its device changes.
    void setLibrarianController(zul::weakptr<LibrarianController> controller);

    // Cache entries (live or not yet purged).
    std::size_t cacheSize() const;

signals:
    // Builds a track data on the factory's thread and fulfils the promise with it; the pointer
    // carries one reference, which the receiver adopts (zul::refptr with zul::adoptRef).
    void createTrackDataDeferred(LibrarianTrackDataConstructionInfo info, TrackDataPromise promise);

public slots:
    // Drops the cache entries of streaming tracks, whose rows the device change replaces.
    void onDeviceChanging();
    // The receiving side of createTrackDataDeferred: a promise already fulfilled raises
    // std::future_error (promise already satisfied), one without state (no state).
    void onCreateTrackDataDeferred(LibrarianTrackDataConstructionInfo info,
                                   TrackDataPromise promise);

private:
    // Files compare by canonical path; a file that does not exist (or "/") by absolute path.
    static QString cacheKeyOf(const QString& path);
    // With the cache lock held exclusively: the live entry of key whose library database is
    // still there (retained), else null with the entry erased.
    zul::refptr<ITrackData> findCachedTrackData(const QString& key);
    void purgeDeadEntries();

    std::weak_ptr<librarian::Librarian> m_librarian;
    std::shared_ptr<QObject> m_analysisManager;
    double m_tempoMinimum;
    double m_tempoMaximum;
    int m_platformKind;
    zul::weakptr<LibrarianController> m_controller;
    mutable std::shared_mutex m_cacheLock;
    std::map<QString, zul::weakptr<ITrackData>> m_cache;
};
