#include "didiro/mixer/MeterControl.h"

#include "didiro/mixer/PreferenceStates.h"
#include "statemap/translators/MeterTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kFloor = 0.01f; // -40 dB

} // namespace

MeterControl::MeterControl(StateNode* parent, StateMap* stateMap, ChannelMeter* meter)
    : RefcountedStateNode(parent, "Meter", stateMap), m_meter(meter)
{
    m_clippedProperty = createProperty(
        "VolumeClipped", State::makeTwoState(false, false, "Off", "On", true), Force | Persistent);
    m_combined = createProperty("VolumeMeterCombined", State::makeMeter(), Force);
    m_levels = createProperty("VolumeMeter", State::makeMeter(), Force);
    if (stateMap) {
        m_meterMode = zul::refptr<Property>(stateMap->getProperty("/Didiro/Master/MeterMode"));
        if (m_meterMode)
            m_meterMode->addObserver(this);
    }
}

MeterControl::~MeterControl()
{
    if (m_meterMode)
        m_meterMode->removeObserver(this);
    m_meterMode.reset();
    m_levels.reset();
    m_combined.reset();
    m_clippedProperty.reset();
    m_meter.reset();
}

float MeterControl::normalise(float level)
{
    if (!(level > kFloor)) // also a level that is not a number
        return 0.0f;
    return std::min((40.0f + 20.0f * std::log10(level)) / 40.0f, 1.0f);
}

void MeterControl::refresh()
{
    if (!m_meter)
        return;
    m_leftDisplay = normalise(m_meter->leftLevel());
    m_rightDisplay = normalise(m_meter->rightLevel());
    const float value = std::max(m_leftDisplay, m_rightDisplay);
    for (Property* p : {m_levels.get(), m_combined.get()}) {
        if (!p)
            continue;
        if (auto meter = p->translatorAs<MeterTranslator>())
            meter->setValues(value, m_leftDisplay, m_rightDisplay);
    }
}

void MeterControl::checkClip()
{
    auto meter =
        m_levels ? m_levels->translatorAs<MeterTranslator>() : zul::refptr<MeterTranslator>();
    const float value = meter ? meter->value() : 0.0f;
    const bool clipped = m_clipThreshold <= value;
    if (clipped == m_clipped)
        return;
    m_clipped = clipped;
    if (auto t = m_clippedProperty ? m_clippedProperty->translatorAs<TwoStateTranslator>()
                                   : zul::refptr<TwoStateTranslator>())
        t->setState(clipped);
}

void MeterControl::stateChanged(Property* property)
{
    if (!property || property != m_meterMode.get() ||
        PreferenceStates::isIgnoredControllerChange(property))
        return;
    if (auto twoState = property->translatorAs<TwoStateTranslator>())
        m_inactive = twoState->state();
    else if (auto list = property->translatorAs<StringListTranslator>())
        m_inactive = list->index() != 0;
}
