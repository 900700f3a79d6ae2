// DeckSyncControl: the per-deck sync control, the node "DeckSync" of one deck. It carries the
// deck's sync button and display ("/Didiro/Deck%1/Sync", "SyncMode", "SyncLEDState",
// "DeckIsMaster"), keeps the deck's sync participant in the right sync group (sync off: master of
// its own group deck + 1; follower: member of the global group 0; master: master of group 0),
// makes the deck master or follower through the sync control, and collects the requests that the
// deck's audio side raises (single bytes, carried out by the sync control's idle tick).
// TrackDeckSyncControl is the track deck's control.
//
// Threads: construction, the properties, the state machine and the group moves on the idle
// thread; the DeckSyncControlInjection requests on the audio thread (bytes only).
#pragma once

#include "didiro/Syncable.h"
#include "didiro/transport/DeckSyncControlInjection.h"
#include "didiro/transport/DeckSyncInterface.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <atomic>
#include <cstdint>

class DeckControl;
struct Event;
class SyncControl;
namespace zul {
class SyncUpdater;
}

class DeckSyncControl : public RefcountedStateNode,
                        public DeckSyncControlInjection,
                        public DeckSyncInterface
{
public:
    DeckSyncControl(int deckIndex, DeckControl* deck, SyncControl* syncControl,
                    zul::SyncUpdater* syncUpdater, StateMap* stateMap);
    ~DeckSyncControl() override;

    int deckIndex() const { return m_deckIndex; }
    int deckSource() const { return m_deckIndex; }
    int syncGroupIndex() const { return m_deckIndex + 1; }
    int layerIndex() const { return 0; }
    zul::refptr<DeckControl> deckControl() const { return m_deck.lock(); }
    zul::refptr<SyncControl> syncControl() const;

    // ---- The deck's participant and its readiness (overridden per player kind)
    virtual zul::refptr<zul::Syncable> syncable() const = 0;
    virtual bool isReadyForSync() const = 0;
    virtual bool loopFitsSyncMode(int mode) const = 0;
    virtual bool isTrackDeck() const { return false; }
    // The deck's beat position now (for phase re-anchoring).
    virtual double beatPosition() const { return 0.0; }
    // The deck's tempo as its speed slider shows it (base tempo x speed).
    virtual double deckTempo() const { return 0.0; }
    // Posts a sync event to the deck's event queue (idle thread); the event is taken over.
    virtual void postToDeck(Event* event) = 0;
    // The key the deck's player plays: fills the key record (mode) and the factor it plays the
    // key at and returns the key number (1..12); 0, 0 and 1.0 without a key.
    virtual int keyInfo(int& record, double& factor) const
    {
        record = 0;
        factor = 1.0;
        return 0;
    }

    // ---- State machine (idle thread)
    bool enableSync(int mode, bool reanchor);
    void disableSync();
    void requestMaster();
    bool becomeMaster();
    void resignMaster();
    void dropToTempoSync();
    void applySyncMode(int mode);
    bool canTakeMaster() const;
    bool isActiveLayer() const;
    int syncState() const override { return m_syncState; }
    void setSyncState(int state);
    int effectiveMode() const { return m_reverse.load() == 1 ? 2 : m_modePreference; }
    int modePreference() const { return m_modePreference; }
    void resetPhaseToNextPlaybackPosition();
    // Group moves.
    void joinGlobalGroup();
    void leadGlobalGroup();
    void stopLeadingGlobalGroup();
    void leadOwnGroup();
    void publishTempo();
    void refresh();

    // ---- Pending requests from the audio side (bytes; read and cleared by the idle tick)
    std::atomic<bool> pendingTempoSync{false};
    std::atomic<bool> pendingDisableMasterOn{false};
    std::atomic<bool> pendingDisableMasterOff{false};
    std::atomic<bool> pendingTempoFallback{false};
    bool lastAnyOtherSyncedDeckPlaying = false;
    void setReverse(bool reverse) { m_reverse.store(reverse ? 1 : 0); }
    bool isReverse() const { return m_reverse.load() == 1; }
    bool isSlipMode() const { return m_slipMode; }
    // Set at quit: requests are ignored from then on.
    void setQuitting(bool quitting) { m_quitting.store(quitting); }
    bool isQuitting() const { return m_quitting.load(); }

    // ---- DeckSyncControlInjection
    void requestTempoSync() override { pendingTempoSync.store(true); }
    void requestTempoSyncUnlessMaster() override;
    void requestDisableMaster(bool on) override;
    void requestTempoFallback() override { pendingTempoFallback.store(true); }
    bool isSyncOn() const override { return m_syncState != 0; }
    bool isMaster() const override { return m_isMaster.load(); }
    void handOverNetworkMaster() override;

    // ---- DeckSyncInterface (the deck's transport and track deck control)
    bool hasSyncControl() const override;
    void updateSpeedSliderEnabled() override;
    void updateAnyOtherSyncedDeckPlaying() override;
    bool isAnyOtherSyncedDeckPlaying() const override { return lastAnyOtherSyncedDeckPlaying; }
    void alignToSyncedDeck() override { resetPhaseToNextPlaybackPosition(); }
    bool isSyncAllowed() const override { return isReadyForSync(); }
    void enableSync() override { enableSync(effectiveMode(), false); }
    void refreshSync() override { refresh(); }
    void reportDeckTempo(double tempo) override;
    int syncMode() const override;
    bool hasNetworkSync() const override;
    void updateNetworkPlayState() override;
    void onTransportChanged() override;

    void stateChanged(Property* property) override;

protected:
    void onScratchTouch();

    const int m_deckIndex;
    zul::weakptr<DeckControl> m_deck;
    zul::weakptr<SyncControl> m_syncControl;
    zul::refptr<zul::SyncUpdater> m_syncUpdater;
    zul::refptr<Property> m_deckIsMasterProperty, m_sync, m_ledState, m_syncModeProperty,
        m_modePreferenceProperty, m_slipModeProperty, m_wheelTouch, m_platterScratch;
    int m_modePreference = 0;
    int m_syncState = 0;
    std::atomic<bool> m_isMaster{false};
    bool m_slipMode = false;
    bool m_ignoreChanges = false;
    std::atomic<int> m_reverse{0};
    std::atomic<bool> m_quitting{false};
};
