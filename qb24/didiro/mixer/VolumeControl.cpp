#include "didiro/mixer/VolumeControl.h"

#include "didiro/mixer/PreferenceStates.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/tree/State.h"

#include <algorithm>

VolumeControl::VolumeControl(StateNode* parent, StateMap* stateMap, int level)
    : RefcountedStateNode(parent, "Volume", stateMap), m_fader(new ChannelFader)
{
    m_fader->setCurve(64);
    m_fader->setPosition(127);
    const int start = std::clamp(level, 0, 127);
    m_level =
        createProperty("Level", State::createIntegerWithValue(start, 0, 127), Observe | Listed);
    // The first report of "Level" comes before the handle is kept: the fader takes it now.
    stateChanged(m_level.get());
}

VolumeControl::~VolumeControl()
{
    m_level.reset();
    m_fader.reset();
}

void VolumeControl::stateChanged(Property* property)
{
    if (!property || property != m_level.get() ||
        PreferenceStates::isIgnoredControllerChange(property))
        return;
    if (auto level = property->translatorAs<IntegerTranslator>()) {
        const int value = level->unnormalizedValue();
        // The bottom of the travel closes the fader completely.
        m_fader->setPosition(value < 2 ? 0 : value);
    }
}

void VolumeControl::resetToDefault()
{
    if (m_level) {
        if (auto level = m_level->translatorAs<IntegerTranslator>())
            level->setValueToDefault();
    }
    RefcountedStateNode::resetToDefault();
}
