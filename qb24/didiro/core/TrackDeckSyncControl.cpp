#include "didiro/core/TrackDeckSyncControl.h"

#include "didiro/deck/TrackDeck.h"
#include "didiro/deck/TrackDeckControl.h"
#include "didiro/deckcontrol/DeckControl.h"
#include "didiro/events/Event.h"
#include "didiro/events/EventManager.h"
#include "didiro/trackdata/ITrackData.h"
#include "tables/LoggingCategories.h"

#include <QLoggingCategory>

#include <cmath>

TrackDeckSyncControl::TrackDeckSyncControl(int deckIndex, DeckControl* deck,
                                           SyncControl* syncControl, zul::SyncUpdater* syncUpdater,
                                           StateMap* stateMap)
    : DeckSyncControl(deckIndex, deck, syncControl, syncUpdater, stateMap)
{
    if (zul::refptr<TrackDeck> audio = trackDeck())
        audio->setDeckSyncControlInjection(this);
}

TrackDeckSyncControl::~TrackDeckSyncControl()
{
    if (zul::refptr<TrackDeck> audio = trackDeck())
        audio->setDeckSyncControlInjection(nullptr);
}

zul::refptr<TrackDeckControl> TrackDeckSyncControl::trackDeckControl() const
{
    zul::refptr<DeckControl> deck = deckControl();
    return deck ? deck->getTrackDeckControl() : zul::refptr<TrackDeckControl>();
}

zul::refptr<TrackDeck> TrackDeckSyncControl::trackDeck() const
{
    zul::refptr<TrackDeckControl> control = trackDeckControl();
    return control ? control->getTrackDeck() : zul::refptr<TrackDeck>();
}

zul::refptr<zul::Syncable> TrackDeckSyncControl::syncable() const
{
    return zul::refptr<zul::Syncable>(trackDeck().get());
}

bool TrackDeckSyncControl::loopLengthFitsMode(double length, int mode)
{
    if (mode == 2)
        return true;
    if (mode != 0 && mode != 1) {
        qCWarning(lcBrellixDidiro) << "Got invalid sync mode!" << mode;
        return false;
    }
    if (!std::isfinite(length))
        return false;
    const double rounded = std::floor(length + 0.5);
    const long long whole = (long long)(rounded);
    const int quantum = mode == 0 ? 4 : 1;
    if (whole % quantum != 0)
        return false;
    return std::fabs(length - rounded) <= 1e-12 * std::min(std::fabs(length), std::fabs(rounded));
}

bool TrackDeckSyncControl::loopFitsSyncMode(int mode) const
{
    if (mode != 0 && mode != 1 && mode != 2) {
        qCWarning(lcBrellixDidiro) << "Got invalid sync mode!" << mode;
        return false;
    }
    // The deck's loop state reaches the sync control with the loop modifier; until then a deck
    // counts as without an active loop.
    return true;
}

bool TrackDeckSyncControl::isReadyForSync() const
{
    zul::refptr<TrackDeckControl> control = trackDeckControl();
    if (!control || !control->isTrackLoaded())
        return false;
    const int mode = syncMode();
    if (mode < 0 || mode > 2) {
        qCWarning(lcBrellixDidiro) << "unknown syncmode set:" << mode;
        return false;
    }
    zul::refptr<ITrackData> data = control->trackData();
    return data && data->isAnalyzed();
}

double TrackDeckSyncControl::beatPosition() const
{
    zul::refptr<TrackDeck> audio = trackDeck();
    return audio ? audio->lastBeatPosition() : 0.0;
}

double TrackDeckSyncControl::deckTempo() const
{
    zul::refptr<TrackDeckControl> control = trackDeckControl();
    return control ? control->currentTempo() : 0.0;
}

void TrackDeckSyncControl::postToDeck(Event* event)
{
    zul::refptr<TrackDeck> audio = trackDeck();
    if (!audio) {
        delete event;
        return;
    }
    audio->eventManager().postEvent(event);
}

int TrackDeckSyncControl::keyInfo(int& record, double& factor) const
{
    if (const zul::refptr<TrackDeckControl> track = trackDeckControl())
        return track->keyInfo(record, factor);
    return DeckSyncControl::keyInfo(record, factor);
}
