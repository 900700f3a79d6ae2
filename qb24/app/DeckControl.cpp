#include "app/DeckControl.h"

#include "app/InstantDoubleControl.h"
#include "app/TrackDeckControl.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"

#include <string>

namespace {
// The tempo limit when the preferences give none.
constexpr float kDefaultTempoMaxLimit = 150.0f;
} // namespace

DeckControl::DeckControl(zul::refptr<ITrackDataFactory>&, LocationControl*,
                         MixerControl* mixerControl, AutoPlayControl*, StateNode* parent,
                         int deckIndex, StateMap* stateMap, BrellixTimer* timer, zulDeviceManager*)
    : RefcountedStateNode(parent, "Deck" + std::to_string(deckIndex + 1), stateMap),
      m_deckIndex(deckIndex), m_mixerControl(mixerControl), m_timer(timer)
{
    m_play = createProperty("Play", State::makeTwoState(false, false, "Pause", "Play", false),
                            Observe | Force | Listed);
    m_playState =
        createProperty("PlayState", State::makeTwoState(false, false, "Pause", "Play", false),
                       Force | SecondAttribute);

    // The deck's tempo: 120 within 0 to twice the tempo limit of the preferences.
    float limit = kDefaultTempoMaxLimit;
    if (stateMap) {
        if (zul::refptr<Property> p = stateMap->findProperty("/Client/Preferences/TempoMaxLimit")) {
            if (auto t = p->translatorAs<NormalizedFloatTranslator>()) {
                if (t->unnormalized() > 0.0f)
                    limit = t->unnormalized();
            }
        }
    }
    const float bpm = 120.0f / (2.0f * limit);
    m_currentBpm = createProperty(
        "CurrentBPM",
        State::makeNormalizedFloat("%.1f", 0, nullptr, bpm, bpm, 0.0f, 2.0f * limit, 0.0f), Force);

    m_trackDeck = zul::refptr<TrackDeckControl>(new TrackDeckControl(this, deckIndex, stateMap));
    addChild(m_trackDeck.get());
    // The play state of the active player.
    if (stateMap) {
        m_playStateSource =
            zul::refptr<Property>(stateMap->getProperty(getPath() + "/Track/PlayPauseLEDState"));
        m_playStateSource->addObserver(this);
    }
}

DeckControl::~DeckControl()
{
    if (m_playStateSource)
        m_playStateSource->removeObserver(this);
}

Deck* DeckControl::currentDeck() const
{
    return m_trackDeck.get();
}

void DeckControl::setInstantDoubleControl(const zul::refptr<InstantDoubleControl>& control)
{
    m_instantDoubleControl = control;
}

void DeckControl::stateChanged(Property* property)
{
    if (!property)
        return;
    if (m_playStateSource && property == m_playStateSource.get()) {
        auto source = m_playStateSource->translatorAs<TwoStateTranslator>();
        auto play =
            m_play ? m_play->translatorAs<TwoStateTranslator>() : zul::refptr<TwoStateTranslator>();
        auto state = m_playState ? m_playState->translatorAs<TwoStateTranslator>()
                                 : zul::refptr<TwoStateTranslator>();
        if (!source || !play || !state)
            return;
        const bool s = source->state();
        if (play->state() != s) {
            m_mirroring.store(true);
            play->setState(s);
            m_mirroring.store(false);
        }
        state->setState(s);
        return;
    }
    if (m_play && property == m_play.get()) {
        if (m_mirroring.load() || !m_trackDeck)
            return;
        auto play = m_play->translatorAs<TwoStateTranslator>();
        auto source = m_playStateSource ? m_playStateSource->translatorAs<TwoStateTranslator>()
                                        : zul::refptr<TwoStateTranslator>();
        zul::refptr<Property> pressProperty = getProperty("Track/PlayPause");
        auto press = pressProperty ? pressProperty->translatorAs<TwoStateTranslator>()
                                   : zul::refptr<TwoStateTranslator>();
        if (!play || !source || !press)
            return;
        // One press and release of the transport when the wish differs from the play state.
        if (play->state() != source->state()) {
            press->setState(true);
            press->setState(false);
        }
    }
}
