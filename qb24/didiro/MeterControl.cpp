#include "didiro/MeterControl.h"

#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"

MeterControl::MeterControl(StateNode* parent, StateMap* stateMap, ChannelMeter* meter)
    : RefcountedStateNode(parent, "Meter", stateMap), m_meter(meter)
{
    m_clipped = createProperty(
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
}

void MeterControl::stateChanged(Property* property)
{
    if (!property || property != m_meterMode.get())
        return;
    if (auto twoState = property->translatorAs<TwoStateTranslator>())
        m_inactive = twoState->state();
    else if (auto list = property->translatorAs<StringListTranslator>())
        m_inactive = list->index() != 0;
}
