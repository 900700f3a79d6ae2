// DeckSyncControlInjection: how a deck's audio side reaches its per-deck sync control. The four
// requests only set bytes (no lock, no allocation) and are carried out by the sync control's idle
// tick; the queries read plain values. Called on the audio thread by the deck and on the idle
// thread by the deck's scratch receiver (handOverNetworkMaster).
#pragma once

class DeckSyncControlInjection
{
public:
    virtual ~DeckSyncControlInjection() = default;

    virtual void requestTempoSync() = 0;
    virtual void requestTempoSyncUnlessMaster() = 0;
    virtual void requestDisableMaster(bool on) = 0;
    virtual void requestTempoFallback() = 0;
    virtual bool isSyncOn() const = 0;
    virtual bool isMaster() const = 0;
    virtual void handOverNetworkMaster() = 0;
};
