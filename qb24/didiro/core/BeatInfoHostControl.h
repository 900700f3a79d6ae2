// BeatInfoHostControl: the state-map face of one other unit's beat information, node named after
// the unit's UUID (with braces) under "/Didiro/BeatInfoSenderControl": its name ("Id"), the beat,
// beat length, tempo and position in samples of its decks 1 to 4, the first deck's beat, beat
// length and tempo again, and "Enabled", which subscribes to (or unsubscribes from) the unit's
// beat messages. Idle thread; the peer's beatInfoChanged reaches it queued.
#pragma once

#include "didiro/core/BeatInfoHost.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <QObject>

#include <array>

class StateMap;

class BeatInfoHostControl : public QObject, public RefcountedStateNode
{
    Q_OBJECT

public:
    static constexpr int kPublishedDecks = 4;

    BeatInfoHostControl(StateNode* parent, StateMap* stateMap,
                        const zul::refptr<networkService::BeatInfoHost>& host);
    ~BeatInfoHostControl() override;

    zul::refptr<networkService::BeatInfoHost> host() const { return m_host; }
    // Takes the node's properties out of the state map (the unit has gone).
    void removeProperties();

    // ---- Property::Observer ---------------------------------------------------------------------
    void stateChanged(Property* property) override;

public slots:
    void beatInfoChanged();

private:
    struct DeckProperties
    {
        zul::refptr<Property> beat, beatLength, tempo, positionInSamples;
    };

    zul::refptr<networkService::BeatInfoHost> m_host;
    zul::refptr<Property> m_id;
    std::array<DeckProperties, kPublishedDecks> m_decks;
    zul::refptr<Property> m_beat, m_beatLength, m_tempo;
    zul::refptr<Property> m_enabled;
    bool m_subscribed = false;
};
