// InstantDoubleControl: doubles onto its deck the track that plays on another deck, of this unit
// or of another unit (node "InstantDouble" under the deck's node). This part holds what the
// didiro's audio block carries out: the deck's doubling request (state, source, the remote
// beat-info table, the local sources, clock offset, loop window, tolerance, play request), the
// decks' beat-information sources, the track loaded listener, and the trigger of the position
// sync: once the awaited copy (a pending URI or path) is loaded on the deck, analysed and has its
// beat grid, the position sync runs exactly once. Above that, the doubling itself: the
// subscription to the remote state of the units that offer "StateMap" and "FileTransfer", the
// choice of the source deck (directly or through the remote deck picker), loading the source's
// track (doLoad) and the position sync (tempo, loop, position, transport, sync).
//
// Threads: built on the idle thread (the control's thread), where the pending values live (one
// immutable snapshot, replaced whole) and where the matching and the position sync run, from the
// didiro timer's tick. The deck's beat-grid updates are handled on the thread that dispatches
// the deck's events (the audio thread): that handler takes no lock, allocates nothing and starts
// no timer; it only notes which track data the update carried and marks a check due. The request
// is read and reset on the audio thread (atomics, and a try-lock for the tables, so the audio
// thread never waits).
#pragma once

#include "didiro/BrellixTimer.h"
#include "didiro/deck/DeckLoadListener.h"
#include "didiro/deckcontrol/BeatInfoInterface.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class BeatInfoSenderControl;
class EventManager;
class StateMap;
class TrackDeck;
class TrackDeckControl;
namespace BeatGridEvents {
struct BeatGridUpdated;
}
namespace TimeStretchingEvents {
struct KeySync;
}
class zulDeviceManager;
namespace zulNetworkExchange {
class AbstractNetwork;
class Host;
class HostEnumerator;
} // namespace zulNetworkExchange
namespace networkService {
class BeatInfoHost;
class NetworkTimeController;
} // namespace networkService

class InstantDoubleControl : public RefcountedStateNode,
                             public DeckLoadListener,
                             public BrellixTimer::TimeReceiver
{
public:
    // Most records of a remote unit's beat-info table.
    static constexpr int kMaxRemoteRecords = 8;
    // Most decks of another unit that are subscribed to and searched.
    static constexpr int kMaxRemoteDecks = 4;
    // A unit reported as added is subscribed to after this delay (ms).
    static constexpr int kRegistrationDelayMs = 5000;
    // A position sync that waits (loading, no remote position yet) tries again after this delay,
    // at most kPositionSyncRetries times; then the doubling ends.
    static constexpr int kPositionSyncRetryMs = 500;
    static constexpr int kPositionSyncRetries = 10;
    // The reader's prebuffer slot for the position of a remote source.
    static constexpr int kRemotePositionPrebuffer = 47;
    // A remote position older than this (or stamped later than kMaxRemoteAheadNs after now, in
    // this unit's clock) is not prebuffered: the peer's clock or message cannot be right.
    static constexpr int64_t kMaxRemoteAgeNs = 10'000'000'000;
    static constexpr int64_t kMaxRemoteAheadNs = 1'000'000'000;

    // A deck that can be doubled: the unit's network id and the 1-based deck number.
    struct SourceCandidate
    {
        QString unitId;
        int deck = 0;
        bool operator==(const SourceCandidate& other) const
        {
            return unitId == other.unitId && deck == other.deck;
        }
    };

    // The request's states.
    enum RequestState : int { None = 0, Remote = 1, Local = 2 };

    // The deck's doubling request; its fields are shared with the audio thread.
    struct DoublingRequest
    {
        std::atomic<int> state{None};
        // 1-based index of the source: a remote deck record or a local source.
        std::atomic<int> sourceIndex{0};
        // Remote clock minus local stream time (ns).
        std::atomic<int64_t> clockOffset{0};
        // The source's loop as sample positions; loopEnd <= 0: none.
        std::atomic<double> loopStart{0.0};
        std::atomic<double> loopEnd{0.0};
        // Margin from the loop edges (samples).
        std::atomic<double> tolerance{0.0};
        std::atomic<bool> playRequested{false};
        std::atomic<double> auxiliary{0.0};
    };

    // One remote deck record (32 bytes: four doubles, the fourth the play position in samples).
    using RemoteRecord = networkService::BeatInfoRecord;

    InstantDoubleControl(StateNode* deckNode, StateMap* stateMap, int deckIndex,
                         BrellixTimer* timer, zulNetworkExchange::AbstractNetwork* network,
                         zulDeviceManager* deviceManager,
                         BeatInfoSenderControl* beatInfoSenderControl);
    ~InstantDoubleControl() override;

    int deckIndex() const { return m_deckIndex; }
    zulNetworkExchange::AbstractNetwork* network() const { return m_network; }
    // The clock offsets of the other units, for the position of a remote source.
    void setNetworkTimeController(networkService::NetworkTimeController* timeController);

    // ---- Property observer (thread of the change) ----------------------------------------------
    // "Sync" on starts a doubling; a picker answer is taken by the active deck's control.
    void stateChanged(Property* property) override;

    // ---- Registration with the other units (idle thread) ---------------------------------------
    // The paths subscribed to on every other unit: 14 per deck for decks 1 to 4, then four of the
    // unit (60 in all).
    static QStringList remotePropertySet();
    // The units whose remote properties this unit subscribed to (shared by every deck's control).
    static QStringList registeredUnits();
    // Host reports of the enumerator: an added unit is registered by a run kRegistrationDelayMs
    // later, a removed one at once (queued).
    void hostAdded(const zul::refptr<zulNetworkExchange::Host>& host);
    void hostRemoved(const zul::refptr<zulNetworkExchange::Host>& host);
    void noteUnitAdded(const QString& unitId);
    void noteUnitRemoved(const QString& unitId);
    // Takes the pending reports: unregisters the removed units, registers the added ones (a unit
    // both added and removed meanwhile is left alone).
    void doRegistration();

    // ---- Doubling (thread of the caller; idle thread for the user interface) -------------------
    // The decks, of this unit and of the registered units, holding an analysed track that this
    // unit can load: this unit's decks first (not its own), then the units in registration order,
    // each deck at most once.
    QVector<SourceCandidate> candidateDecks() const;
    // Reads the source deck (sourceUnitId, sourceDeck) and brings its track onto this deck.
    void doLoad();
    // The local file of a network path that names this unit (ownId, braced) and a drive of it:
    // the canonical path of an existing file inside the mounted volume whose device name the path
    // gives; empty otherwise.
    static QString localPathForNetworkPath(const QString& path, const QString& ownId,
                                           zulDeviceManager* deviceManager);
    void setSource(const QString& unitId, int deck);
    QString sourceUnitId() const { return m_sourceUnitId; }
    int sourceDeck() const { return m_sourceDeck.load(); }
    bool isSourcePlaying() const { return m_sourcePlaying.load(); }
    bool isSourceSynced() const { return m_sourceSynced; }
    double sourceBpm() const { return m_sourceBpm; }

    // ---- Sources (idle thread) ------------------------------------------------------------------
    void
    setBeatInfoInterfaces(const std::vector<zul::refptr<networkService::BeatInfoInterface>>& decks);
    size_t beatInfoInterfaceCount() const;
    // The decks of this unit that can be doubled (their beat-info sources).
    void
    setLocalSources(const std::vector<zul::refptr<networkService::BeatInfoInterface>>& sources);
    // The last beat-info table received from the remote unit and its time stamp (ns); at most
    // kMaxRemoteRecords records are kept.
    void setRemoteTable(const std::vector<RemoteRecord>& records, int64_t timeStamp);
    // Releases the local sources and empties the list (at quit).
    void releaseLocalSources();
    size_t localSourceCount() const;

    DoublingRequest& request() { return m_request; }
    const DoublingRequest& request() const { return m_request; }

    // ---- Audio thread -------------------------------------------------------------------------
    // The play position (samples) of local source k (0-based) when the tables are free and the
    // source exists; false otherwise.
    bool localSourcePosition(int k, double& position) const;
    // Copies remote record k (0-based) and the table's time stamp when the tables are free and
    // the table holds more than k records; false otherwise.
    bool remoteRecord(int k, RemoteRecord& record, int64_t& timeStamp) const;
    // The request is done: state 0, auxiliary value 0.0, play request cleared.
    void resetRequest();

    // ---- DeckLoadListener -------------------------------------------------------------------
    // Hands the loaded track to checkLoadedStream.
    void onTrackLoaded(const zul::refptr<ITrackData>& trackData) override;
    // A loaded track that is the awaited stream: when the source's length is known and the copy
    // has another one, "StreamingQualityMismatch" goes on, the wait ends and "Sync" goes off (the
    // copy stays loaded). Checked by a zero-delay call on the control's thread.
    void checkLoadedStream(const zul::refptr<ITrackData>& trackData);

    // ---- Waiting for the copy (control's thread) ------------------------------------------------
    // What the deck waits for: the URI of a streamed track, the path of a file (either may be
    // empty; both empty: nothing). Replaces the snapshot whole.
    void setPendingTrack(const QString& uri, const QString& path);
    QString pendingUri() const;
    QString pendingPath() const;
    bool isWaitingForTrack() const { return m_waiting.load(); }
    // The check of a beat-grid update noted by the handler: when the update's track data is the
    // deck's current one and matches the pending URI (exactly) or path (exactly), and the deck's
    // "SongLoading" is off and "SongAnalyzed" on, both pending values are emptied and the position
    // sync runs once. Otherwise the pending values stay. Runs from the timer's tick.
    void checkPendingTrack();
    // The position sync of the instant doubling: tempo, loop, the deck's doubling request (the
    // audio block moves the position), transport and sync; waits while the copy loads or no
    // remote position is known, at most kPositionSyncRetries times.
    virtual void doPositionSync();
    int positionSyncCount() const { return m_positionSyncs.load(); }
    // Asks the deck's reader to keep ready the position where a remote source plays now: the
    // sample position `position` reported at the source's clock `stamp`, moved on by the time
    // since (now - (offset + stamp), ns). Returns the beat asked for, NaN when nothing is asked
    // (no grid, a position or time that cannot be right).
    double prebufferRemotePosition(double position, int64_t stamp, int64_t offset, int64_t now);
    // A position that waits for the deck to play before the audio block applies it.
    bool isPositionWaitingForPlay() const { return m_armWhenPlaying.load() != None; }

    // ---- Key sync ---------------------------------------------------------------------------
    // Asks the deck `targetDeck` (1-based, this deck) to take the key of deck `sourceDeck` of the
    // unit `unitId`: posts TimeStretchingEvents::KeySync, then KeyLockActive, to the own deck.
    void doKeySync(const QString& unitId, int sourceDeck, int targetDeck);
    // "Track/Tune" of the deck := value (semitones); key lock on, announced as not the user's.
    void setTuneTarget(int targetDeck, float value);
    // The tune that brings `ownKey` to `targetKey` in ownKey's mode by the shortest interval,
    // added to `tune` and folded into -6..6. Keys are stored key indexes (0..23, -1 none).
    static float tuneForKey(int targetKey, int ownKey, float tune);

    // ---- The deck's event thread --------------------------------------------------------------
    // BeatGridEvents::BeatGridUpdated on the deck's event queue.
    void onBeatGridUpdated(BeatGridEvents::BeatGridUpdated& event);
    // TimeStretchingEvents::KeySync on the deck's event queue: works out the tune and hands it to
    // the control's thread.
    void onKeySync(TimeStretchingEvents::KeySync& event);

    // ---- BrellixTimer::TimeReceiver -------------------------------------------------------------
    void tick(BrellixTimer* timer, double time, double delta) override;

    // The play position (samples) in a beat-info record: its fourth double.
    static double positionOf(const RemoteRecord& record);

private:
    // The doubling's retry of the position sync, dropped when a new doubling started meanwhile or
    // after the last try.
    void retryPositionSync();
    void postPositionSync();
    void setSyncTrigger(bool on);
    void startDoubling();
    void startKeySync();
    void onPickerAnswer();
    void beatInfoStep();
    void armRequest();
    std::string ownPath(const std::string& name) const;
    QString ownUnitId() const;

    struct PendingTrack
    {
        QString uri;
        QString path;
    };

    const int m_deckIndex;
    zulNetworkExchange::AbstractNetwork* m_network;
    zulDeviceManager* m_deviceManager;
    zul::refptr<BeatInfoSenderControl> m_beatInfoSenderControl;
    networkService::NetworkTimeController* m_timeController = nullptr;
    // Timers and queued calls of the control live on this object (the control's thread).
    QObject m_context;
    zulNetworkExchange::HostEnumerator* m_enumerator = nullptr;
    zul::refptr<Property> m_sync, m_keySync, m_streamingQualityMismatch, m_pickerInformation;
    zul::refptr<Property> m_trackName, m_trackUri;
    std::mutex m_registrationMutex;
    QStringList m_pendingRegistrations, m_pendingUnregistrations;
    // The doubling's source.
    QString m_sourceUnitId;
    std::atomic<int> m_sourceDeck{0};
    std::atomic<bool> m_sourcePlaying{false};
    bool m_sourceSynced = false;
    double m_sourceBpm = 0.0;
    int m_sourceTrackLength = -1;
    zul::refptr<networkService::BeatInfoHost> m_sourceBeatInfoHost;
    // Counts the doublings started; a waiting position sync of an earlier one is dropped.
    std::atomic<int> m_doubling{0};
    // The request's state to arm once the deck plays (None: nothing waits).
    std::atomic<int> m_armWhenPlaying{None};
    int m_positionSyncTries = 0;
    zul::refptr<BrellixTimer> m_timer;
    // The deck's track deck, whose event queue carries the beat-grid updates, and its control.
    zul::refptr<TrackDeck> m_trackDeck;
    // Not held: the deck control owns both.
    zul::weakptr<TrackDeckControl> m_trackDeckControl;
    zul::refptr<Property> m_songLoading;
    zul::refptr<Property> m_songAnalyzed;
    // Control's thread only.
    std::shared_ptr<const PendingTrack> m_pending;
    // Shared with the event thread.
    std::atomic<bool> m_waiting{false};
    std::atomic<const void*> m_updatedTrack{nullptr};
    std::atomic<bool> m_checkDue{false};
    std::atomic<int> m_positionSyncs{0};
    DoublingRequest m_request;
    // Guards the tables below; the audio thread only try-locks it.
    mutable std::mutex m_tableMutex;
    std::vector<zul::refptr<networkService::BeatInfoInterface>> m_decks;
    std::vector<zul::refptr<networkService::BeatInfoInterface>> m_localSources;
    std::array<RemoteRecord, kMaxRemoteRecords> m_remoteRecords{};
    int m_remoteCount = 0;
    int64_t m_remoteTimeStamp = 0;
};
