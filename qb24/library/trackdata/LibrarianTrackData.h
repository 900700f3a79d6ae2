// LibrarianTrackData: the track data of an audio file that the library may know: it binds the
// file to its library row (librarian::Track, absent for a file the library does not hold) and to
// the row's performance data (analysis results, beat grid, waveforms, quick cues, loops), keeps
// decoded models of them for the decks, the waveform views and QML, takes in the chunks of a
// running analysis, writes edits back (cue and loop edits 10 ms after the change, analysis
// results when they arrive) and reloads 1000 ms after another party changed the stored data.
// Made only by LibrarianTrackDataFactory, which shares one object per file. It may be built on any
// thread (the library work of construction runs there) and then belongs to the application's
// thread, where all its slots and timers run; the getters may be called from any thread.
#pragma once

#include "library/LibrarianController.h"
#include "library/trackdata/LibrarianTrackDataConstructionInfo.h"
#include "didiro/trackdata/ITrackData.h"
#include "librarian/PerformanceData.h"
#include "statemap/base/weakptr.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>

#include <cstdint>
#include <memory>
#include <mutex>

class LibrarianTrackDataTrackChangeObserver;

namespace librarian {
class Database;
class Librarian;
class Track;
} // namespace librarian

class LibrarianTrackData : public ITrackData
{
    Q_OBJECT

public:
    // States of analysis and of rendering.
    enum State { NotDone = 0, Running = 1, Done = 2 };
    // Deferrals of the writes after an edit and of the reload after a remote change.
    static constexpr int saveDelayMs = 10;
    static constexpr int remoteReloadDelayMs = 1000;
    // The lighting id reported while the file's tags carry none.
    static const QString noLumarayId;

    // Loads the models from the track's performance data (see the load sequence), resets a
    // stale analysis and subscribes to the library's notifications. Afterwards the object, its
    // cue data and its loop data belong to the application's thread.
    explicit LibrarianTrackData(const LibrarianTrackDataConstructionInfo& info);
    // Starts what runs beside the object, once a zul::refptr owns it (the factory calls it right
    // after construction): the save of a row whose import flags the load cleared, and the read
    // of the lighting id. Before that no other thread may reach the object.
    void startBackgroundWork();
    // Stops a running analysis and rendering and waits up to about one second for library
    // replies still pending; must run on the application's thread (otherwise a warning).
    ~LibrarianTrackData() override;

    // ---- ITrackData.
    int64_t universalId() const override;
    QString path() const override;
    QString metaDataText17() const override;
    QString uri() const override;
    bool hasAlbumArt() const override;
    QByteArray albumArt() const override;
    QString title() const override;
    void setTitle(const QString& title) override;
    QString artist() const override;
    void setArtist(const QString& artist) override;
    QString genre() const override;
    void setGenre(const QString& genre) override;
    QString lumarayId() const override;
    QString keyText() const override;
    int trackKey() const override;
    void setTrackKey(int key) override;
    double bpm() const override;
    int rating() const override;
    void setRating(int rating) override;
    int userValue() const override;
    void setUserValue(int value) override;
    uint64_t trackLength() const override;
    zul::refptr<WaveformData<TriBandRms>> overviewWaveformData() const override;
    zul::refptr<WaveformData<WaveformBlockRms>> highResolutionWaveformData() const override;
    zul::refptr<BeatGrid> beatGrid() const override;
    void setBeatGrid(zul::refptr<BeatGrid> grid, bool silent) override;
    std::pair<double, double> tempoLimits() const override;
    zul::refptr<CueData> cueData() const override;
    zul::refptr<LoopData> loopData() const override;
    bool startDetection(const AnalysisOptions& options) override;
    void stopDetection() override;
    bool isDetecting() const override;
    void setLoadedOnDeck(bool loaded) override;
    bool isLoadedOnDeck() const override;
    float level() const override;
    int keyIndex() const override;
    double samplesPerBlock() const override;
    bool isAnalyzed() const override;
    int keyCode(int& kind) const override;
    void startRendering(std::shared_ptr<zulAudioFormatReader> source, int64_t startFrame,
                        int64_t endFrame) override;
    void stopRendering() override;
    bool isRendering() const override;
    bool isRendered() const override;
    void resetKey() override;
    void resetAnalysis() override;
    bool isTrackDatabaseAvailable() const override;
    void updateTrackFromAnalysis() override;
    int64_t fileBytes() const override;

    // ---- Library side.
    std::shared_ptr<librarian::Track> track() const;
    librarian::LibrarianPerformanceDataPointer performanceData() const;
    int analysisState() const { return m_analysisState; }
    int renderingState() const { return m_renderingState; }

    // Copies the models into the performance-data row (track facts, analysed and rendered flags,
    // a valid beat grid, the waveforms when the performance file has room, cues, loops) and
    // saves it: asJob queues the save, else it runs now on this thread. True when the row was
    // saved or queued, or nothing needed saving; false when it could not be (reported).
    bool writePerformanceData(bool asJob);
    // Saves the row when a column is marked changed (see writePerformanceData for asJob). With
    // nothing to save: true. False, with a warning and the marks kept for the next save, when
    // the track's database or its performance file cannot be reached, the drive is being
    // ejected, or the save failed.
    bool updatePerformanceData(bool asJob);
    // Sets, for a packed copy of a track, the mark that its performance data changed; with post
    // the track row is written on a worker.
    void markPerformanceDataChanged(bool post);
    void writeCuesToPerformanceData();
    void writeLoopsToPerformanceData();
    // False when the performance file of a track on a "vfat" drive or a network share has
    // reached 4,000,000,000 bytes; false without a track.
    bool hasRoomInPerformanceDatabase() const;

    // Pending asynchronous library work that will call back into this object.
    int pendingOperations() const;

public slots:
    // Analysis chunks (the stored columns hold the same forms).
    void onNewBeatDataChunk(QByteArray beatDataChunk);
    void onNewTrackDataChunk(QByteArray trackDataChunk);
    void onNewOverviewWaveChunk(QByteArray overviewDataChunk);
    void onNewHighResolutionWaveChunk(QByteArray highResolutionDataChunk);
    // The load sequence: the five loaders with this row, then the import flags of the row are
    // cleared; true when one was set (the row must then be saved). A null row: false.
    bool loadTrackInformationFromPerformanceData(
        librarian::LibrarianPerformanceDataPointer performanceData);
    void onDetectionFinished();
    void onDetectionStopped();
    void onDetectionError();
    void loadTrackInfoAfterPerformanceDataLoaded(
        librarian::LibrarianPerformanceDataPointer performanceData);
    void updatePerformanceDataDelayed(librarian::LibrarianPerformanceDataPointer performanceData);
    void loadWaveformDataAfterPerformanceDataLoaded(
        librarian::LibrarianPerformanceDataPointer performanceData);
    void loadBeatDataAfterPerformanceDataLoaded(
        librarian::LibrarianPerformanceDataPointer performanceData);
    void loadQuickCuesAfterPerformanceDataLoaded(
        librarian::LibrarianPerformanceDataPointer performanceData);
    void loadLoopRegionsAfterPerformanceDataLoaded(
        librarian::LibrarianPerformanceDataPointer performanceData);
    void onRenderingFinished();
    void onRenderingError();
    void onRenderingThreadDestroyed(QObject* thread);
    void onCueDataChanged();
    void onLoopDataChanged();
    void onMainCueDataChanged();
    void onPerformanceDataChangedRemotely(int64_t universalId);
    void reloadPerformanceDataFromDatabase();
    void onUpdateTrackAsPerformanceDataChangedIfPackedFinished();
    void onTrackChanged(int64_t universalId);
    void triggerMetadataReadingJob();

signals:
    // A save of the performance data failed after it had been queued; the changed columns are
    // marked again and go with the next save.
    void performanceDataSaveFailed();

private:
    // Takes one pending operation unless the object is being destroyed.
    bool beginPending(int count = 1);
    void endPending();
    // The track's database when the track is still bound to a live one.
    std::shared_ptr<librarian::Database> trackDatabase() const;
    // Frames the cue and loop positions of imported rows are shifted by.
    int64_t sourceOffset(const librarian::PerformanceData& row) const;
    bool isStaleAnalysis() const;
    void resetStaleAnalysis();
    // Runs fn after the save delay on this object's thread, keeping the object alive until then.
    void deferred(int delayMs, void (LibrarianTrackData::*fn)());
    void writeCuesAndSave();
    void writeLoopsAndSave();
    // The save of a copied row failed: marks its changed columns again.
    void remarkColumns(const librarian::PerformanceData& failed);
    void updateLibraryRow();
    // Sets a text column of the local track copy and asks for the library and tag writes.
    void updateMetaData(int role, int field, const QVariant& value);
    // Creates the analysis job of the file, connects it and hands it to the analysis manager.
    bool queueAnalysisJob(const AnalysisOptions& options);
    // For the lighting-id job's completion.
    void setLumarayId(const QString& id);
    friend class MetadataReadingJob;

    // Guards the track copy and the performance-data row against readers on other threads.
    mutable std::recursive_mutex m_rowMutex;
    int m_analysisState = NotDone;
    int m_renderingState = NotDone;
    QThread* m_renderThread = nullptr;
    std::shared_ptr<librarian::Librarian> m_librarian;
    std::shared_ptr<librarian::Track> m_track;
    librarian::LibrarianPerformanceDataPointer m_performanceData;
    QObject* m_analysisManager;
    zul::refptr<BeatGrid> m_beatGrid;
    zul::refptr<WaveformData<TriBandRms>> m_overviewWaveform;
    zul::refptr<WaveformData<WaveformBlockRms>> m_highResolutionWaveform;
    zul::refptr<CueData> m_cueData;
    zul::refptr<LoopData> m_loopData;
    bool m_loadedOnDeck = false;
    bool m_loopsJustLoaded = false;
    bool m_saveAfterLoad = false;
    double m_tempoMinimum;
    double m_tempoMaximum;
    float m_level = 0.3f;
    int m_keyIndex = -1;
    int m_userValue = 0;
    bool m_keepExistingKey = true;
    mutable QMutex m_pendingLock;
    int m_pendingOperations = 0;
    bool m_destroying = false;
    zul::weakptr<LibrarianController> m_controller;
    int m_platformKind;
    bool m_mainCueSeen = false;
    QMutex m_mainCueLock;
    QString m_lumarayId;
    std::shared_ptr<LibrarianTrackDataTrackChangeObserver> m_changeObserver;
};
