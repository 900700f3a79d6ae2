// AnalysisQueue: the library tracks waiting for analysis (tempo, grid, key, waveforms, level),
// started in order with at most five in progress. For each track it checks that the file is
// there (on Qt's global thread pool), takes the track's ITrackData from the track-data factory
// and starts its detection, which the analyzer processes carry out (a track analysed again first
// loses its stored analysis through the program's task, LibraryTaskStarters, when one is
// installed); it follows each track through an ITrackDataSignalMapper and reports per-track events
// and an overall progress figure. Lives on its own thread ("Analysis Queue Thread", owned by the
// analysis controller) and is commanded only through its signals; the counters are read from
// other threads under the queue's locks (the waiting lock before the progress lock when both are
// taken).
#pragma once

#include "didiro/trackdata/ITrackData.h"
#include "didiro/trackdata/ITrackDataFactory.h"
#include "didiro/trackdata/ITrackDataSignalMapper.h"
#include "statemap/base/refptr.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVector>

#include <cstdint>
#include <memory>
#include <mutex>

namespace librarian {
class Librarian;
class Track;
} // namespace librarian

using LibrarianTrackPointer = std::shared_ptr<librarian::Track>;

class AnalysisQueue : public QObject, public zul::refcounted
{
    Q_OBJECT

public:
    enum Action : int32_t {
        AnalyzeIfNeeded = 0, // unless the library already holds an analysis of the track
        Reanalyze = 1,       // drop what the track holds and analyse again
    };
    Q_ENUM(Action)

    static constexpr int MaximumInProgress = 5;

    struct WaitingEntry
    {
        int64_t universalId = -1;
        int32_t action = AnalyzeIfNeeded;
    };
    struct ProgressEntry
    {
        double progress = 0.0;
        bool started = false;
        int32_t action = AnalyzeIfNeeded;
        QString path;
        int64_t universalId = -1;
        zul::refptr<ITrackDataSignalMapper> mapper;
        // The track was checked and found, and what it held of an earlier analysis is gone
        // when it is analysed again.
        bool updated = false;
    };

    AnalysisQueue(zul::refptr<ITrackDataFactory> factory,
                  std::shared_ptr<librarian::Librarian> librarian);
    // Emits stopAnalysis (handled at once when the queue is destroyed on its own thread).
    ~AnalysisQueue() override;

    // Read from any thread, each under the lock that guards it.
    int analysedCount() const;
    int batchTotal() const;
    int waitingCount() const;
    int inProgressCount() const;
    // The largest number of tracks that were in progress at once since the queue was made.
    int largestInProgressCount() const;
    // The tracks waiting and in progress, in one snapshot (a track moving from one list to the
    // other is counted once).
    int queuedCount() const;
    // Recomputes the batch total (in progress + waiting + analysed) and returns it.
    int updateTotal();

signals:
    void addTracks(QVector<int64_t> universalIds, AnalysisQueue::Action action);
    void removeTracks(QVector<int64_t> universalIds);
    void removeUnavailableTracks();
    void stopAnalysis();
    void setAnalysisMinTempo(int minTempo);
    void setAnalysisMaxTempo(int maxTempo);
    void setAnalysisKeyDetectionIsActivated(bool isActivated);
    void setAnalysisImportKeysFromSongs(bool importKeys);
    void tracksToAnalyzeChanged();

    void trackAnalysisStarted(QString trackName);
    void trackAnalysisFinished(QString trackName);
    void trackAnalysisStopped(QString trackName);
    void trackAnalysisProgress(QString trackName, double progress);
    void analysisProgress(double progress);
    void analysisFinished();

public slots:
    void onAddTracks(QVector<int64_t> universalIds, AnalysisQueue::Action action);
    void onRemoveTracks(QVector<int64_t> universalIds);
    void onRemoveUnavailableTracks();
    void onStopAnalysis();
    void onSetAnalysisMinTempo(int minTempo);
    void onSetAnalysisMaxTempo(int maxTempo);
    void onSetAnalysisKeyDetectionIsActivated(bool isActivated);
    void onSetAnalysisImportKeysFromSongs(bool importKeys);
    void onTrackToAnalyzeChanged();

    void onDetectionStarted(QString trackPath);
    void onDetectionStopped(int64_t trackId, QString trackPath);
    void onDetectionFinished(int64_t trackId, QString trackPath, double bpm);
    void onDetectionProgress(int64_t trackId, QString trackPath, double progress);
    void onDetectionError(int64_t trackId, QString trackPath);

    void onMetadataRead(LibrarianTrackPointer track);
    void onTrackAvailabilityChecked(LibrarianTrackPointer track);
    // The stored analysis of a track to be analysed again was removed (the program's task,
    // LibraryTaskStarters): its detection starts now.
    void onAnalysisDataRemoved(LibrarianTrackPointer track);

private:
    QVector<int64_t> resolveUniversalIds(const QVector<int64_t>& ids) const;
    void processNextTrack();
    // With the progress lock held.
    int progressIndexOf(int64_t universalId) const;
    // With the progress lock held: marks the first entry of the track updated (none: nothing).
    void markAnalysisQueueEntryUpdated(int64_t universalId);
    // analysed: the track counts as analysed (in the same step as it leaves the list).
    void removeProgressEntry(int64_t universalId, bool analysed = false);
    void setUpDetection(const zul::refptr<ITrackData>& trackData, int64_t entryId);
    // Drops the analysis the track data holds in memory, on its own thread.
    static void resetAnalysisOf(const zul::refptr<ITrackData>& trackData);
    // Starts detection of the track data (progress lock held by `lock`, released here). False
    // when the entry was dropped because nothing will report for it.
    void startDetection(const zul::refptr<ITrackData>& trackData,
                        std::unique_lock<std::mutex>& lock);
    void finishTrack(int64_t trackId, const QString& trackPath, bool stopped);
    void finishProgressEntry(int64_t trackId, QObject* sender, bool analysed);
    void checkFinished();
    void noteInProgressSize();

    zul::refptr<ITrackDataFactory> m_factory;
    std::shared_ptr<librarian::Librarian> m_librarian;

    mutable std::mutex m_waitingLock;
    mutable std::mutex m_progressLock;
    QList<WaitingEntry> m_waiting;
    QList<ProgressEntry> m_progress;
    QList<zul::refptr<ITrackData>> m_stopping;
    // Guarded by the progress lock (with the progress list it is counted from).
    int m_analysedCount = 0;
    int m_batchTotal = 0;
    int m_largestInProgress = 0;

    int m_minimumTempo = 58;
    int m_maximumTempo = 195;
    bool m_keyDetection = true;
    bool m_importKeys = true;
    bool m_force = false;
};

Q_DECLARE_METATYPE(AnalysisQueue::Action)
Q_DECLARE_METATYPE(LibrarianTrackPointer)
