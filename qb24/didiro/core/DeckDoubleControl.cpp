#include "didiro/core/DeckDoubleControl.h"

#include "didiro/Configuration.h"
#include "didiro/core/DeckSyncControl.h"
#include "didiro/core/SyncControl.h"
#include "didiro/deck/DeckProperties.h"
#include "didiro/deck/TrackDeck.h"
#include "didiro/deck/TrackDeckControl.h"
#include "didiro/deckcontrol/DeckControl.h"
#include "didiro/deckparts/AutoLoopControl.h"
#include "didiro/deckparts/LoopControl.h"
#include "didiro/deckparts/SpeedSliderControl.h"
#include "didiro/transport/PlayCueControl.h"
#include "didiro/transport/TransportMachineSnapshot.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"
#include "tables/LoggingCategories.h"

#include <QLoggingCategory>

#include <algorithm>
#include <exception>

namespace {

std::string doublingDeckPath(uint deckIndex, const char* name)
{
    return "/Didiro/Deck" + std::to_string(deckIndex + 1) + "/" + name;
}

} // namespace

DeckDoubleControl::DeckDoubleControl(StateNode* parent, StateMap* stateMap,
                                     SyncControl* syncControl,
                                     const std::vector<zul::refptr<DeckControl>>& decks)
    : RefcountedStateNode(parent, "DeckDouble", stateMap), m_syncControl(syncControl),
      m_decks(decks)
{
    const unsigned count = stateMap ? std::min(Configuration::numberOfDecks(stateMap), 4u) : 0u;
    int pair = 0;
    for (unsigned s = 1; s <= count; ++s) {
        for (unsigned d = 1; d <= count; ++d) {
            if (d == s || pair >= kMaximumPairs)
                continue;
            const std::string name = "CopyDeckFrom" + std::to_string(s) + "To" + std::to_string(d);
            m_pairs[pair++] = createProperty(
                name, State::makeTwoState(false, false, "No", "Yes", false), Observe | Force);
        }
    }
    for (unsigned n = 0; n < count; ++n)
        m_flashes.push_back(zul::refptr<Property>(
            stateMap->getProperty(doublingDeckPath(n, "RejectedContentFlash"))));
    if (stateMap)
        m_lockPlayingDeck = zul::refptr<Property>(
            stateMap->findProperty("/Client/Preferences/Profile/Application/LockPlayingDeck"));
    connect(this, &DeckDoubleControl::doubleDeck, this, &DeckDoubleControl::doubleDeckSlot);
}

DeckDoubleControl::~DeckDoubleControl() = default;

std::vector<zul::refptr<Property>> DeckDoubleControl::pairProperties() const
{
    std::vector<zul::refptr<Property>> pairs;
    for (const zul::refptr<Property>& p : m_pairs) {
        if (p)
            pairs.push_back(p);
    }
    return pairs;
}

void DeckDoubleControl::reject(uint deckIndex)
{
    if (deckIndex < m_flashes.size())
        deckprops::setOn(m_flashes[deckIndex], true);
}

void DeckDoubleControl::doubleDeckSlot(uint source, uint destination)
{
    if (source >= m_decks.size() || destination >= m_decks.size() || source == destination ||
        !m_decks[source] || !m_decks[destination]) {
        qCWarning(lcBrellixDidiro)
            << "No doubling from deck" << source + 1 << "to deck" << destination + 1;
        return;
    }
    DeckControl& from = *m_decks[source];
    DeckControl& to = *m_decks[destination];
    zul::refptr<TrackDeckControl> fromTrack = from.getTrackDeckControl();
    zul::refptr<DeckSyncControl> fromSync =
        m_syncControl ? m_syncControl->deckSyncControl(int(source)) : nullptr;
    zul::refptr<DeckSyncControl> toSync =
        m_syncControl ? m_syncControl->deckSyncControl(int(destination)) : nullptr;
    auto sourceReady = [&] { return fromSync && fromSync->isReadyForSync(); };

    // 1. Source checks.
    if (from.deckType() != DeckControl::TrackDeckType || !fromTrack || !sourceReady() ||
        deckprops::isOn(fromTrack->getProperty("SlipModeActive"))) {
        reject(source);
        return;
    }
    // 2. Destination check.
    auto lock =
        m_lockPlayingDeck ? m_lockPlayingDeck->translatorAs<StringListTranslator>() : nullptr;
    const QStringList lockEntries = deckprops::entries(m_lockPlayingDeck);
    const int lockIndex = lock ? lock->index() : -1;
    if (lockIndex >= 0 && lockIndex < lockEntries.size() &&
        lockEntries.at(lockIndex) == QLatin1String("On") && SyncControl::isDeckPlaying(&to)) {
        reject(destination);
        return;
    }
    // 3. The destination becomes a track deck.
    if (to.deckType() != from.deckType()) {
        if (auto type = to.typeProperty() ? to.typeProperty()->translatorAs<StringListTranslator>()
                                          : nullptr)
            type->setIndex(from.deckType());
    }
    // 4.
    zul::refptr<TrackDeckControl> toTrack = to.getTrackDeckControl();
    if (!toTrack)
        return;
    auto trackProperty = [](const zul::refptr<TrackDeckControl>& control, const char* name) {
        return control->getProperty(name);
    };
    // 5.-6. The same track, loaded by the destination itself.
    deckprops::setInteger(trackProperty(toTrack, "TrackLoadSource"), kManualLoadSource);
    deckprops::setText(trackProperty(toTrack, "TrackName"),
                       deckprops::text(trackProperty(fromTrack, "TrackName")));
    // 7. The auto-loop size (the loop itself follows with the loop modifier's creation).
    zul::refptr<LoopControl> fromLoops = fromTrack->loopControl();
    zul::refptr<LoopControl> toLoops = toTrack->loopControl();
    zul::refptr<AutoLoopControl> fromAuto = fromLoops ? fromLoops->autoLoopControl() : nullptr;
    zul::refptr<AutoLoopControl> toAuto = toLoops ? toLoops->autoLoopControl() : nullptr;
    if (fromAuto && toAuto) {
        for (int i = 0; i < 12; ++i) {
            if (!fromAuto->isLampOn(i))
                continue;
            const std::string name = "SetAutoLoopState" + std::to_string(i + 1);
            zul::refptr<Property> lamp = toAuto->getProperty(name);
            if (lamp && !deckprops::isOn(lamp))
                deckprops::setOn(lamp, true);
            break;
        }
    }
    // 8.-9.
    deckprops::setOn(trackProperty(toTrack, "SlipMode"),
                     deckprops::isOn(trackProperty(fromTrack, "SlipMode")));
    deckprops::setInteger(trackProperty(toTrack, "SlipModePosition"),
                          deckprops::integer(trackProperty(fromTrack, "SlipModePosition")));
    deckprops::setOn(trackProperty(toTrack, "KeyLock"),
                     deckprops::isOn(trackProperty(fromTrack, "KeyLock")));
    // 10. Tempo range and speed.
    zul::refptr<SpeedSliderControl> fromSpeed = from.speedSliderControl();
    zul::refptr<SpeedSliderControl> toSpeed = to.speedSliderControl();
    if (fromSpeed && toSpeed) {
        toSpeed->setSpeedRangeIndex(fromSpeed->speedRangeIndex());
        toSpeed->setSpeed(false, std::max(fromSpeed->speed(), kMinimumSpeed));
    }
    // 11. Sync.
    if (fromSync && sourceReady() && toSync) {
        if (fromSync->isSyncOn())
            toSync->enableSync(fromSync->syncMode(), false);
        else if (toSync->isSyncOn())
            toSync->disableSync();
    }
    // 12. Transport state.
    zul::refptr<PlayCueControl> fromTransport = fromTrack->playCueControl();
    zul::refptr<PlayCueControl> toTransport = toTrack->playCueControl();
    if (fromTransport && toTransport) {
        try {
            TransportMachineSnapshot::restore(*toTransport,
                                              TransportMachineSnapshot::save(*fromTransport));
        } catch (const std::exception& e) {
            qCWarning(lcBrellixDidiro) << "The transport state could not be doubled:" << e.what();
        }
    }
    // 13.
    if (m_syncControl)
        m_syncControl->updateSpeedSliderEnabled();
}
