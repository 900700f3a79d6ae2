#include "didiro/deckparts/SpeedSliderControl.h"

#include "didiro/FuzzyEqual.h"

#include "didiro/Configuration.h"
#include "statemap/translators/ExternalControllerTranslator.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"
#include "statemap/tree/TimedSimpleFilter.h"

#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cmath>

const int SpeedSliderControl::RangePercents[SpeedSliderControl::RangeCount] = {4,  8,  10,
                                                                               20, 50, 100};

namespace {

// The tempo limit when the preferences give none.
constexpr float kDefaultTempoMaxLimit = 250.0f;
// Index of "8" in "SpeedRange": the range when the preference gives none.
constexpr int kFallbackRangeIndex = 1;
// The neutral pulse holds "SpeedNeutral" on this long (ms).
constexpr int kNeutralPulseMs = 5;
// Doubling or halving more often than this cannot bring a finite tempo into a sane range.
constexpr int kMaxFolds = 64;

zul::refptr<NormalizedFloatTranslator> normalized(const zul::refptr<Property>& p)
{
    return p ? p->translatorAs<NormalizedFloatTranslator>()
             : zul::refptr<NormalizedFloatTranslator>();
}

zul::refptr<TwoStateTranslator> twoState(const zul::refptr<Property>& p)
{
    return p ? p->translatorAs<TwoStateTranslator>() : zul::refptr<TwoStateTranslator>();
}

zul::refptr<StringListTranslator> stringList(const zul::refptr<Property>& p)
{
    return p ? p->translatorAs<StringListTranslator>() : zul::refptr<StringListTranslator>();
}

void setTwoStateIfDifferent(const zul::refptr<Property>& p, bool on)
{
    if (zul::refptr<TwoStateTranslator> t = twoState(p)) {
        if (t->state() != on)
            t->setState(on);
    }
}

// The number an entry of a range list shows, 0 when it shows none (clamped to a byte).
uint8_t percentOfText(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n <= 0)
        return 0;
    return static_cast<uint8_t>(std::min(n, 255));
}

} // namespace

SpeedSliderControl::SpeedSliderControl(StateNode* parent, StateMap* map, int deckIndex)
    : QObject(nullptr), RefcountedStateNode(parent, std::string(), map), m_deckIndex(deckIndex)
{
    // Observers of the properties made below hold this control for the length of a notification;
    // a count held through construction keeps that from deleting the control before it exists.
    incrementRefCount();
    if (auto* deck = dynamic_cast<SpeedSliderDeckInterface*>(parent))
        m_deck = zul::weakptr<SpeedSliderDeckInterface>(deck);

    const bool playerOrConsole = map && Configuration::isPlayerOrConsole(map);
    float tempoMaxLimit = kDefaultTempoMaxLimit;
    if (map) {
        m_defaultSpeedRange = zul::refptr<Property>(
            map->getProperty("/Client/Preferences/Profile/Application/DefaultSpeedRange"));
        m_activeDecks = zul::refptr<Property>(map->getProperty("/GUI/Decks/ActiveDecks"));
        if (zul::refptr<NormalizedFloatTranslator> limit = normalized(
                zul::refptr<Property>(map->findProperty("/Client/Preferences/TempoMaxLimit")))) {
            const float t = limit->unnormalized();
            if (std::isfinite(t) && t > 0.0f)
                tempoMaxLimit = t;
        }
    }
    const int preferred = preferredRangeIndex();
    m_rangeIndex = preferred >= 0 ? preferred : kFallbackRangeIndex;

    const int observe = Observe, force = Force, persistent = Persistent;
    m_speedState =
        createProperty("SpeedState",
                       State::makeNormalizedFloat(playerOrConsole ? "%+.2f%" : "%+.1f", 0, nullptr,
                                                  0.5f, 0.5f, -100.0f, 100.0f, 0.01f),
                       force);
    QStringList ranges;
    for (int percent : RangePercents)
        ranges << QString::number(percent);
    m_speedRange = createProperty("SpeedRange",
                                  State::makeStringList(m_rangeIndex, m_rangeIndex, ranges, false),
                                  observe | force | persistent);
    m_slider = createProperty(
        "Speed", State::makeNormalizedFloat("%.1f %%", 0, nullptr, 0.5f, 0.5f, 0.0f, 1.0f, 0.0f),
        observe | force);
    m_speedOffsetUp =
        createProperty("SpeedOffsetUp", State::makeTwoState(false, false, "Off", "On", false), 0);
    m_speedOffsetDown =
        createProperty("SpeedOffsetDown", State::makeTwoState(false, false, "Off", "On", false), 0);
    m_speedNeutral = createProperty(
        "SpeedNeutral", State::makeTwoState(true, true, "Not Neutral", "Neutral", false), force);
    const float bpmDefault = 120.0f / (2.0f * tempoMaxLimit);
    m_currentBpm = createProperty("CurrentBPM",
                                  State::makeNormalizedFloat(playerOrConsole ? "%.1f" : "%.2f", 0,
                                                             nullptr, bpmDefault, bpmDefault, 0.0f,
                                                             2.0f * tempoMaxLimit, 0.0f),
                                  force);
    const float mixerDefault = (120.0f - 60.0f) / (300.0f - 60.0f);
    m_currentMixerBpm =
        createProperty("CurrentMixerBPM",
                       State::makeNormalizedFloat(playerOrConsole ? "%.1f" : "%.2f", 0, nullptr,
                                                  mixerDefault, mixerDefault, 60.0f, 300.0f, 0.0f),
                       force);
    m_tempoSyncedFlash = createProperty("TempoSyncedFlashState",
                                        State::makeTwoState(false, false, "", "", false), 0);

    m_neutralFilter = zul::make_ref<TimedSimpleFilter>();
    if (m_speedNeutral)
        m_speedNeutral->addFilter(m_neutralFilter.get());
    connect(m_neutralFilter.get(), &TimedSimpleFilter::reset, this,
            &SpeedSliderControl::updateSpeedNeutral);
    if (m_defaultSpeedRange)
        m_defaultSpeedRange->addObserver(this);
    if (m_activeDecks)
        m_activeDecks->addObserver(this);

    connect(&m_flashTimer, &QTimer::timeout, this, &SpeedSliderControl::updateTempoSyncedFlash);
    m_flashTimer.start(flashIntervalFor(currentTempo()));
    m_ready = true;
    decrementRefCount();
}

SpeedSliderControl::~SpeedSliderControl()
{
    m_ready = false;
    m_flashTimer.stop();
    if (m_neutralFilter) {
        m_neutralFilter->stop();
        m_neutralFilter->detach();
    }
    if (m_defaultSpeedRange)
        m_defaultSpeedRange->removeObserver(this);
    if (m_activeDecks)
        m_activeDecks->removeObserver(this);
}

void SpeedSliderControl::setDeck(const zul::refptr<SpeedSliderDeckInterface>& deck)
{
    m_deck = zul::weakptr<SpeedSliderDeckInterface>(deck);
}

void SpeedSliderControl::setTrackDeckControl(
    const zul::refptr<SpeedSliderTrackDeckInterface>& trackDeckControl)
{
    m_trackDeckControl = zul::weakptr<SpeedSliderTrackDeckInterface>(trackDeckControl);
}

// ---- Tempo --------------------------------------------------------------------------------------

void SpeedSliderControl::setBaseBpm(double bpm)
{
    // A tempo that is not a positive number would make every speed a division by zero.
    if (!std::isfinite(bpm) || bpm <= 0.0)
        return;
    if (fuzzyEqual(bpm, m_baseBpm))
        return;
    m_baseBpm = bpm;
    updateTempoDisplays();
}

void SpeedSliderControl::setTempo(double bpm)
{
    if (!std::isfinite(bpm) || m_baseBpm <= 0.0)
        return;
    const double speed = bpm / m_baseBpm;
    if (fuzzyEqual(speed, m_speed))
        return;
    if (m_loadInProgress)
        m_userSpeedDuringLoad = true;
    setSpeed(false, speed);
}

double SpeedSliderControl::currentTempo() const
{
    return m_baseBpm * m_speed;
}

void SpeedSliderControl::setSpeed(bool fromSlider, double speed)
{
    if (!std::isfinite(speed))
        return;
    m_speed = speed;

    // Widen the range until it holds the speed (or the last range is reached).
    const int selected = speedRangeIndex();
    int index = selected >= 0 ? selected : m_rangeIndex;
    for (;;) {
        int r = speedRangePercent(index);
        if (r == 0)
            r = speedRangePercent(RangeCount);
        const double low = 1.0 - r / 100.0 - 1e-15;
        const double high = 1.0 + r / 100.0 + 1e-15;
        if ((low <= speed && speed <= high) || index >= RangeCount - 1)
            break;
        ++index;
    }
    if (index != selected) {
        m_writingRange = true;
        setSpeedRangeIndex(index);
        m_writingRange = false;
        m_rangeIndex = index;
    }

    if (!fromSlider) {
        const double percent = speedRangePercent(index);
        if (percent > 0.0)
            setSliderValue(positionOfSpeed(speed, percent));
    }

    if (zul::refptr<SpeedSliderDeckInterface> deck = m_deck.lock())
        deck->handTempoToCurrentContent(currentTempo());
    if (zul::refptr<SpeedSliderTrackDeckInterface> trackDeck = m_trackDeckControl.lock())
        trackDeck->applyTempoChange(currentTempo());
    // Last, as the synced decks it reaches may set this slider again with the same tempo.
    if (zul::refptr<SpeedSliderDeckInterface> deck = m_deck.lock())
        deck->reportTempoToSync(currentTempo());

    publishSpeedState();
    updateTempoDisplays();
    updateSpeedNeutral();
    updateOffsetStates();
}

// ---- Range --------------------------------------------------------------------------------------

int SpeedSliderControl::speedRangeIndex() const
{
    zul::refptr<StringListTranslator> list = stringList(m_speedRange);
    return list ? list->index() : -1;
}

void SpeedSliderControl::setSpeedRangeIndex(int index)
{
    if (zul::refptr<StringListTranslator> list = stringList(m_speedRange))
        list->setIndex(index);
}

uint8_t SpeedSliderControl::speedRangePercent(int index) const
{
    zul::refptr<StringListTranslator> list = stringList(m_speedRange);
    if (!list)
        return 0;
    const QStringList entries = list->entries();
    if (index < 0 || index >= entries.size())
        index = list->index();
    if (index < 0 || index >= entries.size())
        return 0;
    return percentOfText(entries.at(index));
}

bool SpeedSliderControl::speedWithinRange(double speed, int index) const
{
    const double r = speedRangePercent(index);
    return 1.0 - r / 100.0 - 1e-15 <= speed && speed <= 1.0 + r / 100.0 + 1e-15;
}

int SpeedSliderControl::preferredRangeIndex() const
{
    zul::refptr<StringListTranslator> pref = stringList(m_defaultSpeedRange);
    if (!pref)
        return -1;
    // The preference offers more ranges than the slider: take the first slider range that holds
    // the preferred one.
    const int percent = percentOfText(pref->string());
    if (percent == 0)
        return -1;
    for (int i = 0; i < RangeCount; ++i) {
        if (RangePercents[i] >= percent)
            return i;
    }
    return RangeCount - 1;
}

// ---- Indicators ---------------------------------------------------------------------------------

double SpeedSliderControl::sliderValue() const
{
    zul::refptr<NormalizedFloatTranslator> slider = normalized(m_slider);
    return slider ? double(slider->value()) : 0.5;
}

void SpeedSliderControl::setSliderValue(double v)
{
    zul::refptr<NormalizedFloatTranslator> slider = normalized(m_slider);
    if (!slider || !std::isfinite(v))
        return;
    m_writingSlider = true;
    slider->setValue(float(std::clamp(v, 0.0, 1.0)), 0u, 0u);
    m_writingSlider = false;
}

bool SpeedSliderControl::isNeutral() const
{
    // Compared in the fader's own precision, so that a reported 0.499 or 0.501 is just outside.
    const float v = float(sliderValue());
    return 0.499f < v && v < 0.501f;
}

void SpeedSliderControl::updateSpeedNeutral()
{
    setTwoStateIfDifferent(m_speedNeutral, isNeutral());
}

void SpeedSliderControl::updateOffsetStates()
{
    zul::refptr<NormalizedFloatTranslator> slider = normalized(m_slider);
    if (!slider)
        return;
    const float v = slider->value();
    const float reference = slider->defaultValue();
    setTwoStateIfDifferent(m_speedOffsetUp, v < reference);
    setTwoStateIfDifferent(m_speedOffsetDown, v > reference);
}

void SpeedSliderControl::updateTempoDisplays()
{
    const float tempo = float(m_baseBpm * m_speed);
    if (!std::isfinite(tempo))
        return;
    if (zul::refptr<NormalizedFloatTranslator> bpm = normalized(m_currentBpm))
        bpm->setUnnormalized(tempo);
    if (tempo == 0.0f)
        return;
    zul::refptr<NormalizedFloatTranslator> mixer = normalized(m_currentMixerBpm);
    if (!mixer || tempo < 0.0f)
        return;
    const float minimum = mixer->minimum();
    const float maximum = mixer->maximum();
    float folded = tempo;
    for (int i = 0; i < kMaxFolds && minimum > 0.0f && folded < minimum; ++i)
        folded *= 2.0f;
    for (int i = 0; i < kMaxFolds && maximum > 0.0f && folded > maximum; ++i)
        folded *= 0.5f;
    mixer->setUnnormalized(folded);
}

void SpeedSliderControl::resetSpeed()
{
    zul::refptr<NormalizedFloatTranslator> slider = normalized(m_slider);
    if (slider)
        slider->setValue(slider->defaultValue(), 0u, 0u);
    setTwoStateIfDifferent(m_speedOffsetUp, false);
    setTwoStateIfDifferent(m_speedOffsetDown, false);
    updateSpeedNeutral();
}

void SpeedSliderControl::loadStarted()
{
    m_loadInProgress = true;
    m_userSpeedDuringLoad = false;
}

void SpeedSliderControl::resetSpeedForLoad(bool loadEnds)
{
    if (!(m_loadInProgress && m_userSpeedDuringLoad))
        resetSpeed();
    if (loadEnds)
        loadEnded();
}

void SpeedSliderControl::loadEnded()
{
    m_loadInProgress = false;
    m_userSpeedDuringLoad = false;
}

void SpeedSliderControl::setCurrentBpmEditable(bool editable)
{
    if (zul::refptr<NormalizedFloatTranslator> bpm = normalized(m_currentBpm)) {
        if (bpm->editable() != editable)
            bpm->setEditable(editable);
    }
}

int SpeedSliderControl::flashInterval() const
{
    return m_flashTimer.interval();
}

int SpeedSliderControl::flashIntervalFor(double tempo)
{
    if (!std::isfinite(tempo) || tempo <= 0.0)
        return MaxFlashInterval;
    const double ms = 60.0 / tempo * 1000.0 * 0.5;
    if (!(ms < MaxFlashInterval))
        return MaxFlashInterval;
    return static_cast<int>(std::trunc(ms));
}

void SpeedSliderControl::updateTempoSyncedFlash()
{
    if (zul::refptr<TwoStateTranslator> flash = twoState(m_tempoSyncedFlash))
        flash->setState(!flash->state());
    m_flashTimer.setInterval(flashIntervalFor(currentTempo()));
}

// ---- Reactions ----------------------------------------------------------------------------------

double SpeedSliderControl::speedOfPosition(double v, double percent)
{
    return (2.0 * v - 1.0) * percent / 100.0 + 1.0;
}

double SpeedSliderControl::positionOfSpeed(double speed, double percent)
{
    return (speed - (1.0 - percent / 100.0)) / (2.0 * percent / 100.0);
}

void SpeedSliderControl::publishSpeedState()
{
    if (zul::refptr<NormalizedFloatTranslator> state = normalized(m_speedState))
        state->setUnnormalized(float(m_speed * 100.0 - 100.0));
}

void SpeedSliderControl::pulseNeutral()
{
    if (zul::refptr<TwoStateTranslator> neutral = twoState(m_speedNeutral))
        neutral->setState(true);
    // Hold the neutral indicator for a moment: other changes are refused until the timer ends,
    // then the filter opens again and updateSpeedNeutral re-derives the indicator.
    m_neutralFilter->setResetAnswer(true);
    m_neutralFilter->setAnswer(false);
    m_neutralFilter->setInterval(kNeutralPulseMs);
    m_neutralFilter->start();
}

void SpeedSliderControl::stateChanged(Property* p)
{
    if (!m_ready || !p)
        return;
    zul::refptr<Translator> translator = p->translator();
    if (auto* ext = dynamic_cast<ExternalControllerTranslator*>(translator.get())) {
        // Only a presentation attribute changed (soft value, editable, flashing ...).
        if (ext->lastChangeType() > 4) {
            if (p == m_slider.get()) {
                updateSpeedNeutral();
                updateOffsetStates();
            }
            return;
        }
    }

    if (p == m_slider.get()) {
        if (m_writingSlider)
            return;
        const double percent = speedRangePercent(RangeCount);
        const double u = speedOfPosition(sliderValue(), percent);
        if (fuzzyEqual(u, m_speed))
            return;
        // The slider passed through (or reached) the centre: show it for a moment even when no
        // reported position lies inside the neutral window.
        if ((u > 1.0) == (m_speed < 1.0)) {
            zul::weakptr<SpeedSliderControl> self(this);
            QTimer::singleShot(0, m_neutralFilter.get(), [self]() {
                if (zul::refptr<SpeedSliderControl> control = self.lock())
                    control->pulseNeutral();
            });
        }
        if (m_loadInProgress)
            m_userSpeedDuringLoad = true;
        setSpeed(true, u);
    } else if (p == m_speedRange.get()) {
        if (!m_writingRange)
            onSpeedRangeChanged();
    } else if (p == m_defaultSpeedRange.get()) {
        onDefaultSpeedRangeChanged();
    } else if (p == m_activeDecks.get()) {
        updateSpeedNeutral();
        updateOffsetStates();
    }
}

void SpeedSliderControl::onSpeedRangeChanged()
{
    zul::refptr<SpeedSliderTrackDeckInterface> trackDeck = m_trackDeckControl.lock();
    if (trackDeck && trackDeck->hasTrackData()) {
        // A loaded track keeps its tempo: the slider moves to the speed's place in the new range.
        if (!isNeutral())
            setSpeed(false, m_speed);
    } else {
        // No track: the slider stays and the speed follows it.
        const double percent = speedRangePercent(RangeCount);
        const double speed = speedOfPosition(sliderValue(), percent);
        if (std::isfinite(speed)) {
            m_speed = speed;
            publishSpeedState();
            updateTempoDisplays();
        }
    }
    m_rangeIndex = speedRangeIndex();
}

void SpeedSliderControl::onDefaultSpeedRangeChanged()
{
    zul::refptr<SpeedSliderTrackDeckInterface> trackDeck = m_trackDeckControl.lock();
    if (!trackDeck)
        return;
    const int o = preferredRangeIndex();
    if (o < 0 || o == m_rangeIndex)
        return;
    if (isNeutral()) {
        setSpeedRangeIndex(o);
    } else if (trackDeck->isRunning()) {
        // A running deck keeps its speed; the range changes only when it holds that speed.
        if (speedWithinRange(m_speed, o))
            setSpeedRangeIndex(o);
        return;
    } else {
        // A stopped deck keeps the slider position; the speed follows it into the new range.
        const double speed = speedOfPosition(sliderValue(), speedRangePercent(o));
        if (std::isfinite(speed))
            m_speed = speed;
        setSpeedRangeIndex(o);
    }
    m_rangeIndex = o;
}
