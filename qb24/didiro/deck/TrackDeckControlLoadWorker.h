// TrackDeckControlLoadWorker: the load worker of one track deck, a QThread whose own event loop
// runs the two steps of a load one request at a time: createReader (check the file, get its
// track data from the factory, make sure a decoder opens, give the track a default beat grid when
// it has none) and loadTrackToTrackDeck (build the deck's reader chain: decoder ->
// CompressedAudioSource -> the deck's DirectAccessSource -> BeatAudioReader -> optional
// time-stretching, and post TrackDeckEvents::Load to the deck). Each step reports back with a
// finished signal carrying its record, unless the control cancelled the request.
//
// Threads: built, started, cancelled and destroyed on the control's thread (the idle thread); the
// slots run on the worker thread (the object is moved to itself).
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class ITrackData;
class ITrackDataFactory;
class TrackDeck;
namespace zulFreezeDetector {
class Probe;
}

class TrackDeckControlLoadWorker : public QThread
{
    Q_OBJECT

public:
    enum PreparationError {
        SUCCESS = 0,
        FAILED_TO_OPEN_LOCAL_FILE = 1,
        FILE_TOO_BIG = 2,
        FILE_DOES_NOT_EXIST = 3,
        FAILED_TO_CREATE_READER = 4,
        FAILED_TO_LOAD_TO_TRACKDECK = 5,
        FAILED_TO_READ_TRACKDATA = 6,
        READER_CREATION_TIMEOUT = 7,
        NUM_PREPARATION_ERRORS = 8
    };
    Q_ENUM(PreparationError)

    enum Status { Pending = 0, Succeeded = 1, Failed = 2 };

    // Files on another unit larger than this are refused.
    static constexpr qint64 MaxNetworkFileBytes = 250000000;

    // The request and result record of one step, shared between control and worker.
    struct PreparationInfo : public zul::refcounted
    {
        PreparationInfo();
        ~PreparationInfo() override;

        int status = Pending;
        int error = SUCCESS;
        zul::refptr<ITrackData> trackData;
        // The worker's cancellation count when the request was sent (stamped by the worker as
        // the notify signal is emitted): a request sent before a cancellation stays cancelled
        // even when the control has cleared the flag for a newer request meanwhile.
        uint64_t requestEpoch = 0;
    };
    struct ReaderPreparationInfo : public PreparationInfo
    {
        explicit ReaderPreparationInfo(const QString& filePath = QString()) : path(filePath) {}
        QString path;
    };
    struct TrackDeckLoadInfo : public PreparationInfo
    {
        TrackDeckLoadInfo();
        TrackDeckLoadInfo(zul::refptr<TrackDeck> trackDeck, zul::refptr<ITrackData> data);
        ~TrackDeckLoadInfo() override;

        zul::refptr<TrackDeck> deck;
    };

    // factory: makes the track data for a path (may be null: every reader request then fails
    // with FAILED_TO_CREATE_READER). Makes sure the freeze detector exists (on this, the
    // control's, thread), registers the record meta types, moves the object into its own thread
    // and wires the notify signals to the slots (queued) and the thread's start and finish to
    // initProbe and deinitProbe. The control starts the thread. The worker has no parent (a
    // parent would keep it, and its steps, on the control's thread); its owner destroys it.
    explicit TrackDeckControlLoadWorker(zul::refptr<ITrackDataFactory> factory);
    // Quits the event loop and waits for the thread (a step in progress finishes first).
    ~TrackDeckControlLoadWorker() override;

    // The control clears it before each request and sets it when it gives a request up; while
    // set, the worker emits no finished signal, and a request sent before the flag was set
    // emits none at all.
    void setCancelled(bool cancelled);
    bool isCancelled() const { return m_cancelled.load(); }

    // Whether time-stretching is switched off for track decks: the program was started with the
    // option "disableElastiqueOnTrackDeck" (asked on every load). Tests may replace the question
    // (before the thread starts).
    bool isTimeStretchingDisabled() const;
    void setTimeStretchingDisabledQuery(std::function<bool()> query);
    // The option as given on the program's command line.
    static bool isTimeStretchingDisabledByCommandLine();

    // Whether the freeze-detector probe of the thread exists (between initProbe and deinitProbe).
    bool hasProbe() const { return m_hasProbe.load(); }

    // Builds the deck's reader chain for the track and posts TrackDeckEvents::Load. Throws on a
    // failure (a track data without decoder: "Reader creation not allowed here.").
    bool buildReaderChain(const zul::refptr<TrackDeck>& deck,
                          const zul::refptr<ITrackData>& trackData);

signals:
    void notifyReaderCreation(
        zul::refptr<TrackDeckControlLoadWorker::ReaderPreparationInfo> preparationInfo);
    void notifyLoadTrackToTrackDeck(
        zul::refptr<TrackDeckControlLoadWorker::TrackDeckLoadInfo> preparationInfo);
    void finishedReaderCreation(
        zul::refptr<TrackDeckControlLoadWorker::ReaderPreparationInfo> preparationInfo);
    void finishedLoadTrackToTrackDeck(
        zul::refptr<TrackDeckControlLoadWorker::TrackDeckLoadInfo> preparationInfo);

public slots:
    void initProbe();
    void deinitProbe();
    void createReader(zul::refptr<TrackDeckControlLoadWorker::ReaderPreparationInfo> info);
    void loadTrackToTrackDeck(zul::refptr<TrackDeckControlLoadWorker::TrackDeckLoadInfo> info);

private:
    // Steps 2-3 of createReader: the file checks; SUCCESS or the error.
    int checkFile(const QString& path) const;
    void finishReaderCreation(const zul::refptr<ReaderPreparationInfo>& info);
    // Whether the finished signal of the request may go out.
    bool mayReport(const PreparationInfo& info) const;

    zul::refptr<ITrackDataFactory> m_factory;
    std::atomic<bool> m_cancelled{false};
    std::atomic<uint64_t> m_cancelEpoch{1};
    std::shared_ptr<zulFreezeDetector::Probe> m_probe;
    std::atomic<bool> m_hasProbe{false};
    std::function<bool()> m_timeStretchingDisabledQuery;
};

using ReaderPreparationInfo = TrackDeckControlLoadWorker::ReaderPreparationInfo;
using TrackDeckLoadInfo = TrackDeckControlLoadWorker::TrackDeckLoadInfo;

Q_DECLARE_METATYPE(zul::refptr<TrackDeckControlLoadWorker::ReaderPreparationInfo>)
Q_DECLARE_METATYPE(zul::refptr<TrackDeckControlLoadWorker::TrackDeckLoadInfo>)
