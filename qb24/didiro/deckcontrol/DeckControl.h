// DeckControl: one deck of the didiro, the node "/Didiro/Deck%1" (%1: deck index + 1). Creates
// what a deck is made of (tempo slider, track deck control, scratch group, sub-mix, pads) and the
// deck-level properties through which the user interface, controller scripts and other units
// load, unload and play the deck, and keeps one of its players active by the deck type (0 track
// deck "Track Deck", 1 sampler deck "Clip Deck", 2 pattern deck "BPC Deck"). Its reactions: a
// path written to "LoadToDeck" goes to the active player (refused while the deck plays and
// playing decks are locked; the deck type follows the file's extension unless it is locked);
// "Unload"; switching the deck type; "Play" and "PlayState" kept in line with the active player's
// play state and "Play" driving it; remote start and stop from a linked mixer; the platter
// colour; the mirrored volume levels. A deck type whose player does not exist is refused (the
// sampler and pattern players come later). Built on the idle thread; reactions run on the thread
// that changed the property (a deck type switch always completes on the idle thread); the
// beat-info query runs on the beat-info service's thread and only reads.
#pragma once

#include "didiro/deck/Deck.h"
#include "didiro/deckcontrol/BeatInfoInterface.h"
#include "didiro/deckparts/SpeedSliderDeckInterface.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class AutoPlayControlInterface;
class BrellixTimer;
class DeckDeviceHost;
class DeckLoadListener;
class DeckPadControl;
class DeckSubMixControl;
class DeckSyncInterface;
class ITrackDataFactory;
class LocationControl;
class MixerChannelControl;
class MixerControl;
class OtherStackListener;
class RedirectProperty;
class ScratchControl;
class ScratchConnectionRegistry;
class ScratchControlBase;
class SimpleFilter;
class SpeedSliderControl;
class StateMap;
class TrackDeckControl;
namespace zul {
class TaskQueue;
}

class DeckControl : public QObject,
                    public RefcountedStateNode,
                    public networkService::BeatInfoInterface,
                    public SpeedSliderDeckInterface
{
    Q_OBJECT

public:
    // Deck types; the index of "Type" and of the mixer channel's "DSPType".
    enum DeckType : int { TrackDeckType = 0, SamplerDeckType = 1, PatternDeckType = 2 };
    static const QStringList& deckTypeNames();
    // The deck type a file's extension asks for: "BPC Deck" for ".jdrumset" and ".drumset", "Clip
    // Deck" for ".jclipset" and ".clipset" (the whole extension after the last dot of the file
    // name, compared exactly and case-sensitively), "Track Deck" for anything else.
    static QString deckTypeNameForPath(const QString& path);

    // Builds the node "Deck<deckIndex + 1>" under `parent` (the didiro adds it as its child) with
    // its controls and properties. `trackDataFactory`, `autoPlay` and `deviceHost` go to the track
    // deck control; `auxiliary` would go to the sampler and pattern players; `mixerControl` and
    // `timer` are kept (the timer's idle queue runs deferred deck type switches).
    DeckControl(zul::refptr<ITrackDataFactory> trackDataFactory, LocationControl* auxiliary,
                MixerControl* mixerControl, zul::refptr<AutoPlayControlInterface> autoPlay,
                StateNode* parent, int deckIndex, StateMap* stateMap, BrellixTimer* timer,
                zul::refptr<DeckDeviceHost> deviceHost);
    ~DeckControl() override;

    int deckIndex() const { return m_deckIndex; }
    MixerControl* mixerControl() const;
    BrellixTimer* timer() const;

    // The deck's track deck control (retained); null when there is none.
    zul::refptr<TrackDeckControl> getTrackDeckControl() const;
    // The active player.
    Deck* currentDeck() const { return m_activePlayer.load(std::memory_order_acquire); }
    int deckType() const { return m_deckType.load(std::memory_order_acquire); }
    // Whether the deck has a player for the type (the track deck always; the others not yet).
    bool hasPlayerForType(int type) const;

    zul::refptr<SpeedSliderControl> speedSliderControl() const;
    zul::refptr<ScratchControl> scratchControl() const;
    zul::refptr<DeckSubMixControl> subMixControl() const;
    zul::refptr<DeckPadControl> padControl() const;
    zul::refptr<DeckPadControl> secondPadControl() const;
    // The scratch group's members, in creation order.
    std::vector<zul::refptr<ScratchControlBase>> scratchMembers() const;
    zul::refptr<Property> typeProperty() const { return m_type; }

    // ---- Wiring by the didiro and the sync subsystem (idle thread) ------------------------------
    // Hands the track deck control every deck's track deck control (own deck included, in deck
    // order) once all decks exist.
    void setOtherDecks(const std::vector<zul::refptr<DeckControl>>& decks);
    // Cross-listening, once all decks exist: the didiro's table of all decks in deck order
    // (entries beyond the number of decks are not used). For every other deck of the table,
    // this deck's beat-grid control, its loop control and every listening modifier of its stack
    // start listening to that deck's event queue (dispatch handlers, then completion handlers).
    // An entry that is empty, or whose deck has no queue, is skipped with a warning.
    void listenToOtherDecks(const std::vector<zul::refptr<DeckControl>>& decks);
    // The reverse, at the didiro's teardown: the same listeners stop listening to every deck
    // listed by listenToOtherDecks, and the list is emptied.
    void stopListeningToOtherDecks();
    // The table kept by listenToOtherDecks (empty entries included).
    std::vector<zul::refptr<DeckControl>> listenedDecks() const;
    // This deck's listeners of other decks' queues, in the order they are connected: the
    // beat-grid control and the loop control when they listen, then the listening modifiers of
    // the deck's stack. A deck type with further listeners adds them.
    virtual std::vector<OtherStackListener*> otherStackListeners() const;
    void setAutoPlayControl(const zul::refptr<AutoPlayControlInterface>& control);
    // The deck's sync control, kept weakly; asked to re-decide the tempo slider on a type switch.
    void setSyncControl(const zul::refptr<DeckSyncInterface>& syncControl);
    // The deck's instant-double control, handed to the track deck control.
    void setInstantDoubleControl(const zul::refptr<DeckLoadListener>& control);
    zul::refptr<DeckLoadListener> instantDoubleControl() const;
    // The didiro's sample rate for the scratch group's members.
    void setSampleRate(double sampleRate);

    // ---- Reactions ------------------------------------------------------------------------------
    void stateChanged(Property* property) override;
    // Switches the deck type (any thread; completes on the idle thread). A type whose player does
    // not exist is refused and "Type" shows the current type again.
    void setDeckType(int type);

    // ---- networkService::BeatInfoInterface ------------------------------------------------------
    networkService::BeatInfoRecord beatInfo() const override;

    // ---- SpeedSliderDeckInterface ---------------------------------------------------------------
    // A player other than the track deck takes the tempo; the track deck control gets it from the
    // slider itself.
    void handTempoToCurrentContent(double tempo) override;
    // The deck's sync control takes the tempo on the idle thread (deferred from another thread).
    void reportTempoToSync(double tempo) override;

private:
    // Construction steps.
    void createSyncAndColourProperties(StateMap* map);
    void createTrackDeckAndScratchGroup(zul::refptr<ITrackDataFactory> trackDataFactory,
                                        zul::refptr<AutoPlayControlInterface> autoPlay,
                                        zul::refptr<DeckDeviceHost> deviceHost, StateMap* map);
    void createScratchMembers(StateMap* map);
    void createLoadAndPlayProperties(StateMap* map);
    zul::refptr<Property> lookUp(StateMap* map, const std::string& path, bool observe = false);
    std::string deckPath(const char* suffix) const;

    // Reactions.
    void onPlayStatePathChanged();
    void onCurrentPlayStateChanged(Property* property);
    void onLoadToDeck();
    void onUnload();
    void onPlay();
    void onRemoteStart();
    void onRemoteStop();
    void updateJogColor();
    void applyPlay(int type, bool play);
    void queueLoadTask(const QString& path);
    void runLoadTask(const QString& path);
    void refuseDeckType(int type);
    void setPlayStatePath(const QString& path);
    zul::refptr<Property> currentPlayState() const;

    const int m_deckIndex;
    std::atomic<bool> m_ownChange{false};
    std::atomic<bool> m_mirror{false};
    zul::refptr<TrackDeckControl> m_trackDeckControl;
    zul::refptr<DeckPadControl> m_pads;
    zul::refptr<DeckPadControl> m_pads2;
    zul::refptr<MixerControl> m_mixerControl;
    zul::weakptr<DeckSyncInterface> m_syncControl;
    zul::refptr<SpeedSliderControl> m_speedSlider;
    zul::refptr<ScratchControl> m_scratchGroup;
    zul::refptr<ScratchConnectionRegistry> m_scratchRegistry;
    std::vector<zul::refptr<ScratchControlBase>> m_scratchMembers;
    zul::refptr<DeckSubMixControl> m_subMix;
    zul::refptr<DeckLoadListener> m_instantDouble;
    std::vector<zul::refptr<DeckControl>> m_listenedDecks;

    zul::refptr<Property> m_type, m_dspType, m_loadToDeck, m_unload, m_trackUnload, m_bpcClearDeck,
        m_samplerClearDeck, m_trackName, m_albumArt, m_supportedFileTypes, m_play, m_playState,
        m_remoteStart, m_remoteStop, m_remoteStartStop;
    // The active player's play-state property; replaced when "PlayStatePath" changes (any
    // thread), so it is read and written under its mutex.
    mutable std::mutex m_playStateMutex;
    zul::refptr<Property> m_currentPlayState;
    zul::refptr<Property> m_playStatePath, m_trackPlayPause, m_trackPlayPauseLed,
        m_samplerGlobalPlay, m_bpcPlay, m_autoPflDeckIndex, m_beatNumber, m_onBeatWithOtherDecks;
    zul::refptr<SimpleFilter> m_typeFilter;
    zul::refptr<Property> m_sync, m_unSync, m_syncMode, m_deckIsMaster, m_setDeckToSyncMaster,
        m_bpcLoadAll, m_samplerLoadAll, m_rejectedContentFlash, m_color, m_jogColor;
    zul::refptr<RedirectProperty> m_currentColor;
    zul::refptr<Property> m_onAirMode, m_externalMixerVolume, m_deckFaderVolume, m_channelVolume,
        m_postCrossfadeLevel, m_mixerUuid;

    std::atomic<int> m_deckType{TrackDeckType};
    std::atomic<Deck*> m_activePlayer{nullptr};
    zul::refptr<BrellixTimer> m_timer;
    zul::refptr<SimpleFilter> m_remoteFilter;
    // Serial queue of the load tasks (one at a time, in order; the first runs at once when idle).
    std::unique_ptr<zul::TaskQueue> m_loadTasks;
};
