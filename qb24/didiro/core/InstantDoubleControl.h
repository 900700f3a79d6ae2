// InstantDoubleControl: doubles onto its deck the track that plays on another deck, of this unit
// or of another unit (node "InstantDouble" under the deck's node). This part holds what the
// didiro's audio block carries out: the deck's doubling request (state, source, the remote
// beat-info table, the local sources, clock offset, loop window, tolerance, play request), the
// decks' beat-information sources, the track loaded listener, and the trigger of the position
// sync: once the awaited copy (a pending URI or path) is loaded on the deck, analysed and has its
// beat grid, the position sync runs exactly once. The rest of the class (source choice, loading
// the source's track, the position sync itself) comes with the instant doubling.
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
#include "statemap/tree/RefcountedStateNode.h"

#include <QString>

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
namespace BeatGridEvents {
struct BeatGridUpdated;
}
class zulDeviceManager;
namespace zulNetworkExchange {
class AbstractNetwork;
}

class InstantDoubleControl : public RefcountedStateNode,
                             public DeckLoadListener,
                             public BrellixTimer::TimeReceiver
{
public:
    // Most records of a remote unit's beat-info table.
    static constexpr int kMaxRemoteRecords = 8;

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
    void onTrackLoaded(const zul::refptr<ITrackData>& trackData) override;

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
    // The position sync of the instant doubling (arms the deck's doubling request). Until the
    // instant doubling fills it in it only counts its runs.
    virtual void doPositionSync();
    int positionSyncCount() const { return m_positionSyncs.load(); }

    // ---- The deck's event thread --------------------------------------------------------------
    // BeatGridEvents::BeatGridUpdated on the deck's event queue.
    void onBeatGridUpdated(BeatGridEvents::BeatGridUpdated& event);

    // ---- BrellixTimer::TimeReceiver -------------------------------------------------------------
    void tick(BrellixTimer* timer, double time, double delta) override;

    // The play position (samples) in a beat-info record: its fourth double.
    static double positionOf(const RemoteRecord& record);

private:
    struct PendingTrack
    {
        QString uri;
        QString path;
    };

    const int m_deckIndex;
    zulNetworkExchange::AbstractNetwork* m_network;
    zul::refptr<BrellixTimer> m_timer;
    // The deck's track deck, whose event queue carries the beat-grid updates.
    zul::refptr<TrackDeck> m_trackDeck;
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
