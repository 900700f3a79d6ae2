#include "didiro/VolumeControl.h"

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
}

VolumeControl::~VolumeControl() = default;

void VolumeControl::stateChanged(Property* property)
{
    if (!property || property != m_level.get())
        return;
    if (auto level = property->translatorAs<IntegerTranslator>())
        m_fader->setPosition(level->unnormalizedValue());
}
