#include "app/TrackDeckControl.h"

#include "app/DeckControl.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/State.h"

#include <climits>

namespace {
constexpr int kObserve = StateNode::Observe;
constexpr int kForce = StateNode::Force;
constexpr int kPersistent = StateNode::Persistent;

State normalizedPosition()
{
    return State::makeNormalizedFloat("%.2f %%", 0, nullptr, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
}
} // namespace

TrackDeckControl::TrackDeckControl(StateNode* deckNode, int deckIndex, StateMap* stateMap)
    : RefcountedStateNode(deckNode, "Track", stateMap), m_deckIndex(deckIndex)
{
    auto keep = [this](const char* name, const State& state, int flags) {
        zul::refptr<Property> p = createProperty(name, state, flags);
        m_properties.push_back(p);
        return p;
    };
    // What the track is.
    keep("TrackName", State::createEmptyString(), kObserve | kForce | kPersistent);
    keep("ArtistName", State::createEmptyString(), 0);
    keep("SongName", State::createEmptyString(), 0);
    keep("FileName", State::createEmptyString(), 0);
    keep("TrackLength", State::createIntegerWithValue(0, -1, INT_MAX), kForce);
    // Transport.
    m_playPause = keep("PlayPause", State::createHoldButton(false, false, "Down", "Up", false),
                       kObserve | kForce | kPersistent);
    m_playPauseLed =
        keep("PlayPauseLEDState", State::makeTwoState(false, false, "On", "Off", false),
             kForce | kPersistent);
    keep("PlayPosition", normalizedPosition(), kForce);
    // Time display.
    keep("SongPosition", normalizedPosition(), 0);
    keep("ElapsedTime", State::makeTime(), 0);
    keep("RemainingTime", State::makeTime(), 0);
}

TrackDeckControl::~TrackDeckControl() = default;

void TrackDeckControl::setOtherDecks(const std::vector<zul::refptr<DeckControl>>& decks)
{
    m_otherDecks = decks.empty() ? 0 : decks.size() - 1;
}

void TrackDeckControl::setAutoPlayControl(AutoPlayControl* control)
{
    m_autoPlay = control;
}

void TrackDeckControl::setInstantDoubleControl(InstantDoubleControl* control)
{
    m_instantDouble = control;
}

void TrackDeckControl::completeStartup()
{
    m_started = true;
}

void TrackDeckControl::stateChanged(Property* property)
{
    if (!m_playPause || property != m_playPause.get())
        return;
    auto press = m_playPause->translatorAs<TwoStateTranslator>();
    auto led = m_playPauseLed ? m_playPauseLed->translatorAs<TwoStateTranslator>()
                              : zul::refptr<TwoStateTranslator>();
    // A press toggles the play state; releases do nothing.
    if (press && led && press->state())
        led->setState(!led->state());
}
