#include "didiro/deck/BeatGridControl.h"

#include "didiro/BrellixTimer.h"
#include "didiro/TimedRepeater.h"
#include "didiro/deck/DeckProperties.h"
#include "didiro/events/BeatGridEvents.h"
#include "didiro/trackdata/BeatGrid.h"
#include "didiro/trackdata/CueData.h"
#include "didiro/trackdata/ITrackData.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/StateMap.h"

#include <QElapsedTimer>

#include <cmath>
#include <memory>
#include <stdexcept>

using namespace deckprops;

namespace {

// A tempo limit of the preferences (a continuous value); the fallback while there is none.
double preference(StateMap* map, const char* path, double fallback)
{
    const double value =
        map ? double(unnormalized(zul::refptr<Property>(map->findProperty(path)))) : 0.0;
    return std::isfinite(value) && value > 0.0 ? value : fallback;
}

// The state with its editable byte cleared: the editing properties start not editable (no
// change may be sent to them while the control is being built, it is not yet counted).
State notEditable(const State& state)
{
    uint8_t* bytes = nullptr;
    State copy = State::deepCopy(state, &bytes);
    if (bytes && copy.size() > State::EditableOffset)
        bytes[State::EditableOffset] = 0;
    return copy;
}

} // namespace

// Registered with the didiro timer while a phase nudge is held.
class BeatGridControl::NudgeReceiver : public BrellixTimer::TimeReceiver
{
public:
    NudgeReceiver(BrellixTimer* timer, BeatGridControl& control)
        : BrellixTimer::TimeReceiver(timer), m_control(control)
    {}
    void tick(BrellixTimer*, double, double delta) override { m_control.applyNudge(delta); }

private:
    BeatGridControl& m_control;
};

BeatGridControl::BeatGridControl(StateNode* trackNode, StateMap* map, int deckIndex,
                                 BrellixTimer* timer)
    : RefcountedStateNode(trackNode, std::string(), map), m_grid(BeatGrid::createDefault()),
      m_deckIndex(deckIndex)
{
    m_minimumBpm = preference(map, "/Client/Preferences/TempoMinLimit", 30.0);
    m_maximumBpm = preference(map, "/Client/Preferences/TempoMaxLimit", 250.0);
    if (m_maximumBpm <= m_minimumBpm) {
        m_minimumBpm = 30.0;
        m_maximumBpm = 250.0;
    }
    const auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    m_tapClock = [clock] { return int64_t(clock->elapsed()); };

    const int o = Observe, f = Force;
    auto trigger = [this](const char* name, const char* off, const char* on, int flags) {
        return createProperty(name, notEditable(State::makeActionTrigger(off, on)), flags);
    };
    auto hold = [this](const char* name, const char* off, const char* on, int flags) {
        return createProperty(name, notEditable(State::createHoldButton(off, on)), flags);
    };
    const float range = float(m_maximumBpm - m_minimumBpm);
    const float at120 = float((120.0 - m_minimumBpm) / (m_maximumBpm - m_minimumBpm));
    auto tempo = [&] {
        return State::makeNormalizedFloat("%.3f", 0, nullptr, at120, at120, float(m_minimumBpm),
                                          float(m_maximumBpm), range > 0 ? 0.001f / range : 0.0f);
    };
    m_offsetPhaseForward = trigger("OffsetPhaseForward", "Button Down", "Button Released", o | f);
    m_offsetPhaseBackward = trigger("OffsetPhaseBackward", "Button Down", "Button Released", o | f);
    m_nudgePhaseForward = hold("NudgePhaseForward", "Off", "On", o | f);
    m_nudgePhaseBackward = hold("NudgePhaseBackward", "Off", "On", o | f);
    m_originalTempo = createProperty("OriginalTempo", tempo(), f);
    m_originalTempoProxy = createProperty("OriginalTempoProxy", notEditable(tempo()), o | f);
    m_resetTempo = trigger("ResetTempo", "Idle", "Action", o | f);
    m_doubleTempo = trigger("DoubleTempo", "Idle", "Action", o | f);
    m_halveTempo = trigger("HalveTempo", "Idle", "Action", o | f);
    m_decrementTempo = hold("DecrementTempo", "Button Released", "Button Pressed", o | f);
    m_incrementTempo = hold("IncrementTempo", "Button Released", "Button Pressed", o | f);
    m_tapTempo = trigger("TapTempo", "Button Released", "Button Pressed", o | f);
    m_insertAnchor = trigger("InsertAnchorAtPlayPosition", "", "", o | f);
    m_deleteAnchor = trigger("DeleteAnchorAtPlayPosition", "", "", o | f);
    m_saveState = trigger("SaveState", "", "", o | f);
    if (timer) {
        m_decrementRepeater = std::make_unique<Brellix::Utils::TimedRepeater>(
            timer, [this] { decrementGridTempo(); });
        m_incrementRepeater = std::make_unique<Brellix::Utils::TimedRepeater>(
            timer, [this] { incrementGridTempo(); });
        m_timer = timer;
        m_nudgeReceiver = std::make_unique<NudgeReceiver>(timer, *this);
    }
}

BeatGridControl::~BeatGridControl()
{
    if (m_decrementRepeater)
        m_decrementRepeater->stop();
    if (m_incrementRepeater)
        m_incrementRepeater->stop();
    if (m_timer && m_nudgeReceiver)
        m_timer->removeReceiver(m_nudgeReceiver.get());
}

void BeatGridControl::applyNudge(double seconds)
{
    const double direction = m_nudgeDirection.load();
    if (direction != 0.0 && std::isfinite(seconds) && seconds > 0.0)
        shiftGridPhase(0, seconds * 0.2 * direction);
}

zul::refptr<BeatGrid> BeatGridControl::beatGrid() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_grid;
}

void BeatGridControl::setDeck(Deck deck)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_deck = std::move(deck);
}

void BeatGridControl::setBeatGrid(zul::refptr<BeatGrid> grid, int reason)
{
    if (!grid)
        grid = BeatGrid::createDefault();
    Deck deck;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        deck = m_deck;
    }
    // The deck's facts are read outside the lock: they take the deck's own locks.
    std::unique_ptr<BeatGridEvents::BeatGridUpdated> event;
    if (deck.post && reason != 0) {
        event = std::make_unique<BeatGridEvents::BeatGridUpdated>();
        event->newGrid = grid;
        event->averageBpm = grid->averageBpm();
        const double speed = deck.speedFactor ? deck.speedFactor() : 1.0;
        event->tempoFactor = speed > kMinimumSpeedFactor ? speed : kMinimumSpeedFactor;
        event->options = uint32_t(reason);
        event->deckIndex = m_deckIndex;
        if (deck.trackData)
            event->trackData = deck.trackData();
    }
    const bool variableTempo = grid->anchorCollection().anchors().size() != 2;
    const double bpm = grid->isValid() ? grid->averageBpm() : 0.0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (event) {
            event->previousPostedGrid = m_lastPostedGrid;
            m_lastPostedGrid = grid;
            deck.post(event.release());
        }
        m_grid = std::move(grid);
        m_lastReason = reason;
    }
    updateEditability(variableTempo, bpm);
}

int BeatGridControl::lastReason() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastReason;
}

void BeatGridControl::clear()
{
    setOn(m_nudgePhaseForward, false);
    setOn(m_nudgePhaseBackward, false);
    m_nudgeDirection.store(0.0);
    if (m_timer && m_nudgeReceiver)
        m_timer->removeReceiver(m_nudgeReceiver.get());
    setBeatGrid(BeatGrid::createDefault(), 0);
}

zul::refptr<BeatGrid> BeatGridControl::copyBeatGrid() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_grid)
        return BeatGrid::createDefault();
    // Null when the grid does not survive its own byte form (a length or rate that is not
    // finite): an edit then changes nothing rather than replacing the track's grid.
    return BeatGrid::fromByteArray(m_grid->toByteArray());
}

double BeatGridControl::speedFactor() const
{
    Deck deck;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        deck = m_deck;
    }
    return deck.speedFactor ? deck.speedFactor() : 1.0;
}

void BeatGridControl::applyEdit(zul::refptr<BeatGrid> grid, int options)
{
    Deck deck;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        deck = m_deck;
    }
    setBeatGrid(grid, options);
    // The track data stores the edited grid with the track.
    if (deck.trackData) {
        if (zul::refptr<ITrackData> track = deck.trackData())
            track->setBeatGrid(grid, false);
    }
}

void BeatGridControl::shiftGridPhase(int options, double beats)
{
    zul::refptr<BeatGrid> current = beatGrid();
    if (!current->isValid() || current->anchorCollection().anchors().size() != 2 ||
        !std::isfinite(beats))
        return;
    zul::refptr<BeatGrid> copy = copyBeatGrid();
    if (!copy)
        return;
    BeatAnchorCollection::Anchors anchors = copy->anchorCollection().anchors();
    const double length = copy->length();
    const double samplesPerBeat =
        (anchors[1].samplePosition - anchors[0].samplePosition) / anchors[0].beatsToNextAnchor;
    const double beat0 = copy->getSamplePositionForBeatPosition(0.0) + beats * samplesPerBeat;
    if (beat0 < length) {
        const double bar = 4.0 * samplesPerBeat;
        const double f = std::fmod(beat0, bar);
        const double first = f >= 0.0 ? f - bar : f;
        if (first + bar < length) {
            const double distance = first - anchors[0].samplePosition;
            anchors[0].samplePosition = first;
            anchors[1].samplePosition += distance;
            if (copy->anchorCollection().setAnchors(anchors))
                copy->anchorCollection().trimToLength(length);
        }
    }
    applyEdit(copy, options | Nudged);
}

void BeatGridControl::setGridTempo(double bpm)
{
    if (!std::isfinite(bpm) || bpm <= 0.0 || !beatGrid()->isValid())
        return;
    zul::refptr<BeatGrid> copy = copyBeatGrid();
    if (!copy)
        return;
    try {
        copy->anchorCollection().setConstantTempo(bpm, copy->length(), copy->sampleRate());
    } catch (const std::exception&) {
        return;
    }
    applyEdit(copy, Edited);
}

void BeatGridControl::incrementGridTempo()
{
    setGridTempo(beatGrid()->averageBpm() + 0.001);
}

void BeatGridControl::decrementGridTempo()
{
    setGridTempo(beatGrid()->averageBpm() - 0.001);
}

void BeatGridControl::insertAnchorAtBeat(double beat)
{
    if (!std::isfinite(beat) || !beatGrid()->isValid())
        return;
    zul::refptr<BeatGrid> copy = copyBeatGrid();
    if (!copy)
        return;
    BeatAnchorCollection& collection = copy->anchorCollection();
    const double sample = collection.getSamplePositionForBeatPosition(beat);
    if (!(sample >= 0.0))
        return;
    BeatAnchorCollection::Anchors anchors = collection.anchors();
    const std::size_t s = std::size_t(collection.getAnchorIteratorBeforeBeatPosition(beat) -
                                      collection.anchors().begin());
    if (s + 1 >= anchors.size())
        return;
    const double offset = std::round(beat - double(anchors[s].beatIndex));
    if (offset <= 0.0 || offset >= double(anchors[s].beatsToNextAnchor))
        return;
    const auto n = uint32_t(offset);
    BeatAnchor pinned;
    pinned.samplePosition = sample;
    pinned.beatIndex = anchors[s].beatIndex + n;
    pinned.beatsToNextAnchor = uint32_t(anchors[s + 1].beatIndex - pinned.beatIndex);
    anchors[s].beatsToNextAnchor = n;
    anchors.insert(anchors.begin() + long(s) + 1, pinned);
    if (!collection.setAnchors(anchors))
        return;
    collection.alignFirstAnchor();
    applyEdit(copy, Edited);
}

void BeatGridControl::deleteAnchorAtBeat(double beat)
{
    if (!std::isfinite(beat) || !beatGrid()->isValid())
        return;
    zul::refptr<BeatGrid> copy = copyBeatGrid();
    if (!copy)
        return;
    BeatAnchorCollection& collection = copy->anchorCollection();
    BeatAnchorCollection::Anchors anchors = collection.anchors();
    if (anchors.size() <= 2)
        return;
    const std::size_t q = std::size_t(collection.getAnchorIteratorBeforeBeatPosition(beat) -
                                      collection.anchors().begin());
    std::size_t candidate;
    if (q == 0)
        candidate = 1;
    else if (q + 2 == anchors.size())
        candidate = q;
    else
        candidate = beat - double(anchors[q].beatIndex) <= double(anchors[q + 1].beatIndex) - beat
                        ? q
                        : q + 1;
    if (candidate == 0 || candidate + 1 >= anchors.size() ||
        std::fabs(beat - double(anchors[candidate].beatIndex)) > 4.0)
        return;
    anchors[candidate - 1].beatsToNextAnchor += anchors[candidate].beatsToNextAnchor;
    anchors.erase(anchors.begin() + long(candidate));
    if (!collection.setAnchors(anchors))
        return;
    applyEdit(copy, Edited);
}

void BeatGridControl::resetGrid()
{
    if (!beatGrid()->isValid())
        return;
    zul::refptr<BeatGrid> copy = copyBeatGrid();
    if (!copy)
        return;
    copy->anchorCollection().resetToAnalyzedAnchors();
    applyEdit(copy, Edited);
    // A main cue the user moved goes back to the automatic one.
    Deck deck;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        deck = m_deck;
    }
    zul::refptr<ITrackData> track = deck.trackData ? deck.trackData() : nullptr;
    if (zul::refptr<CueData> cues = track ? track->cueData() : nullptr)
        cues->resetMainCueToDefault();
}

bool BeatGridControl::constantAndEditable() const
{
    zul::refptr<BeatGrid> grid = beatGrid();
    return grid->isValid() && grid->anchorCollection().anchors().size() == 2;
}

void BeatGridControl::updateEditability(bool variableTempo, double bpm)
{
    const bool editable = beatGrid()->isValid();
    const bool constant = editable && !variableTempo;
    for (const zul::refptr<Property>& p :
         {m_offsetPhaseBackward, m_offsetPhaseForward, m_nudgePhaseBackward, m_nudgePhaseForward,
          m_originalTempoProxy, m_doubleTempo, m_halveTempo, m_decrementTempo, m_incrementTempo,
          m_tapTempo})
        setEditable(p, constant);
    setEditable(m_resetTempo, editable);
    setEditable(m_insertAnchor, editable);
    setEditable(m_deleteAnchor, editable && variableTempo);
    if (constant) {
        setEditable(m_halveTempo, m_minimumBpm <= bpm * 0.5);
        setEditable(m_doubleTempo, m_maximumBpm >= 2.0 * bpm - 0.0001);
    }
    if (bpm > 0.0001) {
        for (const zul::refptr<Property>& p : {m_originalTempo, m_originalTempoProxy}) {
            if (unnormalized(p) != float(bpm))
                setUnnormalized(p, float(bpm));
        }
    }
}

void BeatGridControl::setTapTempoEditable(bool allowed)
{
    setEditable(m_tapTempo, allowed && constantAndEditable());
}

void BeatGridControl::tap()
{
    std::lock_guard<std::mutex> lock(m_tapMutex);
    const int64_t now = m_tapClock();
    if (m_lastTap < 0) {
        m_lastTap = now;
        m_tapSum = 0.0;
        m_tapCount = 1;
        return;
    }
    double speed = speedFactor();
    if (speed <= kMinimumSpeedFactor)
        speed = kMinimumSpeedFactor;
    // The interval in track time.
    const double interval = double(now - m_lastTap) * 0.001 * speed;
    m_lastTap = now;
    if (interval <= 0.0)
        return;
    if (60.0 / interval < m_minimumBpm) {
        // Too long: this tap starts a new sequence.
        m_tapSum = 0.0;
        m_tapCount = 1;
        return;
    }
    m_tapSum += interval;
    const double mean = m_tapSum / m_tapCount;
    ++m_tapCount;
    if (m_maximumBpm > 60.0 / mean)
        setGridTempo(60.0 / mean);
}

void BeatGridControl::stateChanged(Property* property)
{
    if (!property || onlyPresentationChanged(property))
        return;
    const zul::refptr<Property> changed(property);
    if (property == m_offsetPhaseForward.get() || property == m_offsetPhaseBackward.get()) {
        if (isOn(changed)) {
            shiftGridPhase(1, property == m_offsetPhaseForward.get() ? 1.0 : -1.0);
            setOn(changed, false);
        }
    } else if (property == m_nudgePhaseForward.get() || property == m_nudgePhaseBackward.get()) {
        const double direction = property == m_nudgePhaseForward.get() ? 1.0 : -1.0;
        if (isOn(changed))
            m_nudgeDirection.store(direction);
        else if (m_nudgeDirection.load() == direction)
            m_nudgeDirection.store(0.0);
        if (m_timer && m_nudgeReceiver) {
            if (m_nudgeDirection.load() != 0.0)
                m_timer->addReceiver(m_nudgeReceiver.get());
            else
                m_timer->removeReceiver(m_nudgeReceiver.get());
        }
    } else if (property == m_originalTempoProxy.get()) {
        // Only a tempo that differs from the one shown and from the grid's own is applied: the
        // display following a new grid never re-times it.
        const float proxy = unnormalized(m_originalTempoProxy);
        if (std::fabs(unnormalized(m_originalTempo) - proxy) > 0.0005f &&
            std::fabs(beatGrid()->averageBpm() - double(proxy)) > 0.0005)
            setGridTempo(proxy);
    } else if (property == m_resetTempo.get()) {
        if (isOn(changed)) {
            resetGrid();
            setOn(changed, false);
        }
    } else if (property == m_doubleTempo.get() || property == m_halveTempo.get()) {
        if (isOn(changed)) {
            const double bpm = beatGrid()->averageBpm();
            if (property == m_doubleTempo.get() && m_maximumBpm >= 2.0 * bpm - 0.0001)
                setGridTempo(2.0 * bpm);
            else if (property == m_halveTempo.get() && m_minimumBpm <= bpm * 0.5)
                setGridTempo(bpm * 0.5);
            setOn(changed, false);
        }
    } else if (property == m_decrementTempo.get() || property == m_incrementTempo.get()) {
        const bool increment = property == m_incrementTempo.get();
        Brellix::Utils::TimedRepeater* repeater =
            increment ? m_incrementRepeater.get() : m_decrementRepeater.get();
        if (isOn(changed)) {
            if (repeater)
                repeater->start();
            else
                increment ? incrementGridTempo() : decrementGridTempo();
        } else if (repeater) {
            repeater->stop();
        }
    } else if (property == m_tapTempo.get()) {
        if (isOn(changed)) {
            tap();
            setOn(changed, false);
        }
    } else if (property == m_insertAnchor.get() || property == m_deleteAnchor.get()) {
        if (isOn(changed)) {
            Deck deck;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                deck = m_deck;
            }
            // The deck's beat-grid modifier fills in the play position; the answered event
            // comes back through the track deck control.
            if (deck.post) {
                if (property == m_insertAnchor.get())
                    deck.post(new BeatGridEvents::InsertAnchorAtPlayPosition);
                else
                    deck.post(new BeatGridEvents::DeleteAnchorAtPlayPosition);
            }
            setOn(changed, false);
        }
    } else if (property == m_saveState.get()) {
        if (isOn(changed)) {
            Deck deck;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                deck = m_deck;
            }
            zul::refptr<ITrackData> track = deck.trackData ? deck.trackData() : nullptr;
            zul::refptr<BeatGrid> grid = beatGrid();
            if (track && grid->isValid())
                track->setBeatGrid(grid, false);
            setOn(changed, false);
        }
    }
}
