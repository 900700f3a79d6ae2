// Vtr6100Controller: the library side of drives prepared for the VTR6100 controller unit, the
// state node "vtr6100" under "/Client/Librarian". It scans a drive's library for tracks not yet
// analysed (at most one scan per drive at a time, run on the job controller) and either reports
// their number to the user interface or sends them to the analysis queue
// ("/Client/Librarian/Analyzer/AddTrackToAnalysisQueue"); it relays the counts of incompatible
// tracks, and unloads the decks whose tracks are about to change (by a map of replaced paths, or
// every deck playing from a drive). Conversion of a drive's database is not done by this system:
// the running-conversion list stays empty and isUpdatingVtrDatabase false.
// Lives on the idle thread, where its slots run; the scans run on job-controller workers and
// their signals reach the slots queued. The decks' "TrackName" changes are heard on whichever
// thread makes them (the deck bookkeeping has a lock of its own).
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"
#include "statemap/tree/StateNode.h"

#include <QMap>
#include <QObject>
#include <QPair>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <threadweaver/jobpointer.h>

class GetUnanalyzedFilesOfDeviceJob;
class JobController;
class JobEndBeacon;
class Property;
class StateMap;

namespace librarian {
class Librarian;
}

class Vtr6100Controller : public QObject, public StateNode
{
    Q_OBJECT
    Q_PROPERTY(
        bool isUpdatingVtrDatabase READ isUpdatingVtrDatabase NOTIFY isUpdatingVtrDatabaseChanged)

public:
    // The display name under which drive scans are queued.
    static constexpr const char* kScanJobName = "Get Unanalyzed Tracks of Drive";

    // Node "vtr6100" under `parent` (the library controller's node), added to it. Takes the
    // analysis-queue property and, for decks 1 to "/Configuration/NumberOfDecks", the decks'
    // "Unload" and "TrackName" (observed). `owner` is the QObject parent (may be null: the
    // object is then held by its references alone).
    Vtr6100Controller(zul::INode* parent, StateMap* map,
                      std::weak_ptr<librarian::Librarian> librarian,
                      zul::weakptr<JobController> jobController, QObject* owner = nullptr);
    // Interrupts the running conversions and lets go of the scans (the job controller runs them
    // to their end).
    ~Vtr6100Controller() override;

    bool isUpdatingVtrDatabase() const;
    int numberOfDecks() const { return m_numberOfDecks; }
    // The path remembered for a deck (1-based); empty for a deck out of range.
    QString rememberedTrackPath(int deck) const;
    // The drive scans registered now.
    int scanCount() const { return int(m_scans.size()); }

    // ---- Property::Observer: a deck's "TrackName" changed.
    void stateChanged(Property* property) override;

signals:
    void isUpdatingVtrDatabaseChanged(bool isUpdating);
    void incompatibleVtrTracks(int incompatibleTracks, int unanalyzedTracks, int missingTracks);
    void unanalyzedVtrTracks(QString drivePath, int numberUnanlyzedTracks);

public slots:
    // Converting a drive's database is not part of this system: does nothing.
    void convertDevice(QString devicePath);
    // Starts a counting scan of the drive of the path (nothing for an empty path, a path
    // without a library device, a gone job controller, or a drive already being scanned).
    void checkIfDriveHaveUnalyzedTracks(QString devicePath);
    // Starts a listing scan of the drive of the path; its tracks go to the analysis queue.
    void enqueueUnanalyzedFilesJob(QString devicePath);
    // True while a scan of the drive with exactly this path is registered.
    bool isJobGettingListOfTracksToAnalyzeFromDevice(QString devicePath);
    // Asks every running conversion to stop.
    void interruptAllVtrDatabaseUpdate();
    // Does nothing (conversions are not per drive here).
    void interruptVtrDatabaseUpdate(QString devicePath);
    // Always false: this system never exports a drive for the unit.
    bool isDriveExporting(QString devicePath);
    // Relays the counts as incompatibleVtrTracks unless all three are 0.
    void onIncompatibleTracks(int incompatibleTracks, int unanalyzedTracks, int missingTracks);
    // For each deck, in deck order, whose remembered path is a key of the map: the deck keeps
    // the key's value as its path from now on (later track changes of it are not followed) and
    // is unloaded.
    void unloadDecks(QMap<QString, QString> unloadTracks);
    // Unloads every deck whose remembered path lies on the drive: the path is the drive's path
    // or continues it with a "/" (whole path components; an empty drive matches no deck).
    void unloadDecksByDrive(QString drive);
    // Sends the ids to the analysis queue; an empty list does nothing.
    void startAnalysisJob(QVector<int64_t> universalIdsOfAddedTracks);
    // A counting scan's result: unanalyzedVtrTracks when the count is not 0.
    void onUnanlyzedJobStarted(std::string drivePath, int unanalyzedTracks);
    // Drops every registered scan whose run has ended.
    void onUnanlyzedJobFinished(std::string devicePath);
    // A conversion's end: drops it from the running list and publishes whether any remain.
    void onConvertJobDone();

private:
    void startScan(const QString& devicePath, bool countOnly);

    zul::refptr<Property> m_addTrackToAnalysisQueue;
    std::vector<zul::refptr<Property>> m_unload;
    std::vector<zul::refptr<Property>> m_trackName;
    int m_numberOfDecks = 0;

    // Deck bookkeeping: the remembered path and whether it was replaced, per deck.
    mutable std::mutex m_deckMutex;
    QStringList m_trackPaths;
    std::vector<uint8_t> m_pathReplaced;

    std::weak_ptr<librarian::Librarian> m_librarian;
    zul::weakptr<JobController> m_jobController;

    mutable std::mutex m_conversionMutex;
    QVector<QPair<QSharedPointer<JobEndBeacon>, ThreadWeaver::JobPointer>> m_conversionJobs;
    bool m_isUpdatingVtrDatabase = false;

    // The drive scans by the drive's library path. The scans are shared with the job
    // controller, so an entry stays valid after its job has left the controller.
    std::map<std::string, QSharedPointer<GetUnanalyzedFilesOfDeviceJob>> m_scans;
};
