// SpeedSliderControl: the tempo slider of one deck. Turns the slider position ("Speed",
// normalised 0..1, centre 0.5) and the chosen range ("SpeedRange", percent) into a speed factor
// (1 = the track's own tempo), publishes the deviation in percent ("SpeedState"), the tempo
// ("CurrentBPM") and the tempo folded into the mixer's range ("CurrentMixerBPM"), hands the tempo
// to the deck, shows when the slider sits at or passes through its centre ("SpeedNeutral", with a
// 5 ms pulse), which way a hardware fader must move to pick the value up ("SpeedOffsetUp",
// "SpeedOffsetDown") and flashes with the tempo ("TempoSyncedFlashState"). Its node has an empty
// name under the deck node, so the properties are "/Didiro/Deck%1/<name>". Built on the idle
// thread; property reactions run on the thread that changed the property; the flash timer, the
// neutral filter and the neutral pulse run on the idle thread.
#pragma once

#include "didiro/deckparts/SpeedSliderDeckInterface.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstdint>

class TimedSimpleFilter;

class SpeedSliderControl : public QObject, public RefcountedStateNode
{
    Q_OBJECT

public:
    // The entries of "SpeedRange" (percent).
    static const int RangeCount = 6;
    static const int RangePercents[RangeCount];
    // The longest flash interval (ms).
    static const int MaxFlashInterval = 2000;

    // `parent` is the deck node; when it implements SpeedSliderDeckInterface it is the deck the
    // tempo is handed to. `deckIndex` is 0-based.
    SpeedSliderControl(StateNode* parent, StateMap* map, int deckIndex);
    ~SpeedSliderControl() override;

    // ---- Wiring (idle thread) -------------------------------------------------------------------
    void setDeck(const zul::refptr<SpeedSliderDeckInterface>& deck);
    void setTrackDeckControl(const zul::refptr<SpeedSliderTrackDeckInterface>& trackDeckControl);

    // ---- Tempo ----------------------------------------------------------------------------------
    // The loaded track's tempo at speed 1; a value fuzzily equal to the current one, or one that is
    // not a finite positive number, changes nothing.
    void setBaseBpm(double bpm);
    double baseBpm() const { return m_baseBpm; }
    // Speed := bpm / base tempo unless fuzzily equal to the current speed (then nothing).
    virtual void setTempo(double bpm);
    // Applies a speed factor: widens the range when the factor lies outside it, moves the slider
    // unless the change came from it, hands the tempo to the deck and reports it to the deck's
    // sync control, publishes "SpeedState" and the tempo displays and refreshes the indicators. A
    // factor that is not finite is ignored.
    void setSpeed(bool fromSlider, double speed);
    double speed() const { return m_speed; }
    // Base tempo x speed.
    virtual double currentTempo() const;

    // ---- Range ----------------------------------------------------------------------------------
    int speedRangeIndex() const;
    void setSpeedRangeIndex(int index);
    // The percent of the entry at `index`; at or beyond the number of entries, of the selected one.
    uint8_t speedRangePercent(int index) const;

    // ---- Indicators -----------------------------------------------------------------------------
    // 0.499 < normalised "Speed" < 0.501.
    bool isNeutral() const;
    // "SpeedOffsetUp" := value < soft value, "SpeedOffsetDown" := value > soft value, each written
    // only when it differs. The soft value is the hardware fader's last position (the default
    // until a fader reported).
    void updateOffsetStates();
    // "CurrentBPM" := base x speed; when that is a positive finite tempo, "CurrentMixerBPM" := it
    // doubled while below the property's minimum and halved while above its maximum.
    void updateTempoDisplays();
    // Puts the slider on the hardware fader's position (its soft value, which is the centre until
    // a fader reported), switches both offset states off and refreshes "SpeedNeutral". The track
    // deck control runs it when a track is loaded or unloaded.
    void resetSpeed();
    // A track starts loading: a speed the user sets from now until the new track is in is meant
    // for the new track and survives the reset of resetSpeedForLoad().
    void loadStarted();
    // The reset of a load (or of the unload before it): back to the neutral speed unless the user
    // set one since loadStarted(); ends the load's window.
    void resetSpeedForLoad(bool loadEnds);
    // A load that failed ends the window without a reset.
    void loadEnded();
    // The editable flag of "CurrentBPM" (written when it differs).
    void setCurrentBpmEditable(bool editable);

    // The flash timer's current interval (ms).
    int flashInterval() const;
    // min(trunc(60 / tempo x 1000 x 0.5), 2000) ms; 2000 for a tempo that is not positive.
    static int flashIntervalFor(double tempo);

    // ---- Property observer ----------------------------------------------------------------------
    void stateChanged(Property* property) override;

public slots:
    // Toggles "TempoSyncedFlashState" and sets the flash interval from the current tempo.
    void updateTempoSyncedFlash();
    // "SpeedNeutral" := isNeutral(), written when it differs.
    void updateSpeedNeutral();

private:
    // The speed of slider position v in a range of `percent`.
    static double speedOfPosition(double v, double percent);
    // The slider position of `speed` in a range of `percent`.
    static double positionOfSpeed(double speed, double percent);
    double sliderValue() const;
    void setSliderValue(double v);
    void publishSpeedState();
    void pulseNeutral();
    void onSpeedRangeChanged();
    void onDefaultSpeedRangeChanged();
    // The "SpeedRange" index of the default-range preference (by its percent: the first range that
    // holds it), -1 without the preference.
    int preferredRangeIndex() const;
    bool speedWithinRange(double speed, int index) const;

    zul::refptr<Property> m_speedState, m_speedRange, m_slider, m_speedOffsetUp, m_speedOffsetDown,
        m_speedNeutral, m_currentBpm, m_currentMixerBpm, m_tempoSyncedFlash;
    zul::refptr<Property> m_defaultSpeedRange, m_activeDecks;
    zul::refptr<TimedSimpleFilter> m_neutralFilter;
    QTimer m_flashTimer;
    zul::weakptr<SpeedSliderDeckInterface> m_deck;
    zul::weakptr<SpeedSliderTrackDeckInterface> m_trackDeckControl;
    double m_baseBpm = 120.0;
    double m_speed = 1.0;
    int m_rangeIndex = 1;
    const int m_deckIndex;
    // Guards around the control's own writes of properties it observes.
    bool m_writingSlider = false;
    bool m_loadInProgress = false;      // between loadStarted() and the load's reset
    bool m_userSpeedDuringLoad = false; // the user set a speed in that window
    bool m_writingRange = false;
    bool m_ready = false;
};
