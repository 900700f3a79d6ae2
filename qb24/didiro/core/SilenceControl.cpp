#include "didiro/core/SilenceControl.h"

#include "didiro/deckcontrol/ConstructionHold.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/StateMap.h"

#include <string>

SilenceControl::SilenceControl(StateMap* stateMap, int numberOfDecks)
{
    if (!stateMap)
        return;
    // Observing notifies at once, and a notification holds the observer while it runs.
    ConstructionHold hold(*this);
    m_silentProperty = zul::refptr<Property>(stateMap->getProperty("/Didiro/Silent"));
    std::vector<zul::refptr<Property>> playStates;
    for (int k = 1; k <= numberOfDecks; ++k) {
        playStates.push_back(zul::refptr<Property>(
            stateMap->getProperty("/Didiro/Deck" + std::to_string(k) + "/PlayState")));
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_playStates = playStates;
    }
    // Observing reports the current state at once, so anyPlaying is right from here on.
    for (const zul::refptr<Property>& playState : playStates)
        playState->addObserver(this);
}

SilenceControl::~SilenceControl()
{
    std::vector<zul::refptr<Property>> playStates;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        playStates.swap(m_playStates);
    }
    for (const zul::refptr<Property>& playState : playStates)
        playState->removeObserver(this);
    m_silentProperty.reset();
}

std::vector<zul::refptr<Property>> SilenceControl::playStates() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_playStates;
}

void SilenceControl::stateChanged(Property*)
{
    bool playing = false;
    for (const zul::refptr<Property>& playState : playStates()) {
        // A play state without a two-state translator (not given a value yet) does not count and
        // does not end the walk.
        auto twoState = playState->translatorAs<TwoStateTranslator>();
        if (twoState && twoState->state()) {
            playing = true;
            break;
        }
    }
    m_anyPlaying.store(playing, std::memory_order_relaxed);
}
