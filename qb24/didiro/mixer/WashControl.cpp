#include "didiro/mixer/WashControl.h"

#include "didiro/mixer/ChannelWash.h"
#include "didiro/mixer/PreferenceStates.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/tree/StateMap.h"

#include <algorithm>
#include <cmath>
#include <string>

WashControl::WashControl(StateNode* parent, StateMap* stateMap, const std::string& name,
                         int channelIndex)
    : SweepFxControlBase(parent, stateMap, name), m_washStage(new ChannelWash)
{
    setStage(m_washStage.get());
    if (stateMap) {
        m_tempoProperty = zul::refptr<Property>(stateMap->getProperty(
            "/Didiro/Deck" + std::to_string(channelIndex + 1) + "/CurrentMixerBPM"));
        if (m_tempoProperty)
            m_tempoProperty->addObserver(this);
    }
}

WashControl::~WashControl()
{
    if (m_tempoProperty)
        m_tempoProperty->removeObserver(this);
    m_tempoProperty.reset();
    m_washStage.reset();
}

void WashControl::setValue(float value)
{
    if (std::isfinite(value))
        m_value = std::clamp(value, 0.0f, 1.0f);
}

void WashControl::stateChanged(Property* property)
{
    if (!property || property != m_tempoProperty.get() ||
        PreferenceStates::isIgnoredControllerChange(property))
        return;
    auto bpm = property->translatorAs<NormalizedFloatTranslator>();
    if (!bpm)
        return;
    const float tempo = bpm->unnormalized();
    // A tempo that is not positive and finite would give an endless or negative echo time.
    if (std::isfinite(tempo) && tempo > 0.0f)
        m_tempo = tempo;
}
