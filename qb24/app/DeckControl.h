// DeckControl: one deck of the didiro, the node "/Didiro/Deck%1" (index from 0, path number from
// 1). Owns the deck's current deck-type control (the track deck), the deck-level "Play" and
// "PlayState", the deck's tempo "CurrentBPM" and its list of sample-rate receivers. The
// deck-controls subsystem fills in loading and deck types; this seam keeps "Play" and "PlayState"
// in line with the track deck's transport. Idle thread; observers run on the changing thread.
#pragma once

#include "app/BeatInfoInterface.h"
#include "app/InstantDoubleControl.h"
#include "app/TrackDeckControl.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <atomic>
#include <vector>

class AutoPlayControl;
class BrellixTimer;
class Deck;
class ITrackDataFactory;
class LocationControl;
class MixerControl;
class SampleRateReceiver;
class StateMap;
class zulDeviceManager;

class DeckControl : public RefcountedStateNode, public networkService::BeatInfoInterface
{
public:
    DeckControl(zul::refptr<ITrackDataFactory>& trackDataFactory, LocationControl* locationControl,
                MixerControl* mixerControl, AutoPlayControl* autoPlayControl, StateNode* parent,
                int deckIndex, StateMap* stateMap, BrellixTimer* timer,
                zulDeviceManager* deviceManager);
    ~DeckControl() override;

    int deckIndex() const { return m_deckIndex; }
    MixerControl* mixerControl() const { return m_mixerControl; }
    BrellixTimer* timer() const { return m_timer; }
    // The current deck-type control.
    Deck* currentDeck() const;
    // The track deck control; null when the deck is of another type.
    zul::refptr<TrackDeckControl> getTrackDeckControl() const { return m_trackDeck; }

    const std::vector<SampleRateReceiver*>& sampleRateReceivers() const
    {
        return m_sampleRateReceivers;
    }
    void addSampleRateReceiver(SampleRateReceiver* receiver)
    {
        m_sampleRateReceivers.push_back(receiver);
    }

    zul::refptr<InstantDoubleControl> instantDoubleControl() const
    {
        return m_instantDoubleControl;
    }
    void setInstantDoubleControl(const zul::refptr<InstantDoubleControl>& control);

    // Property::Observer: "Play" presses the track deck's "PlayPause" when it differs from the
    // play state; the play state ("PlayPauseLEDState") is mirrored into "Play" and "PlayState".
    void stateChanged(Property* property) override;

private:
    int m_deckIndex;
    MixerControl* m_mixerControl;
    BrellixTimer* m_timer;
    zul::refptr<TrackDeckControl> m_trackDeck;
    zul::refptr<InstantDoubleControl> m_instantDoubleControl;
    std::vector<SampleRateReceiver*> m_sampleRateReceivers;
    zul::refptr<Property> m_play;
    zul::refptr<Property> m_playState;
    zul::refptr<Property> m_currentBpm;
    zul::refptr<Property> m_playStateSource;
    std::atomic<bool> m_mirroring{false};
};
