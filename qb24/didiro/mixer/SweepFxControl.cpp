#include "didiro/mixer/SweepFxControl.h"

#include "didiro/mixer/ChannelSweepFx.h"
#include "didiro/mixer/ChannelWash.h"
#include "didiro/mixer/PreferenceStates.h"
#include "didiro/mixer/SweepFxControlBase.h"
#include "statemap/translators/BiLinearTranslator.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/tree/State.h"

#include <algorithm>
#include <climits>
#include <cmath>

SweepFxControl::SweepFxControl(StateNode* parent, StateMap* stateMap, const std::string& name,
                               int channelIndex)
    : RefcountedStateNode(parent, name, stateMap), m_stage(new ChannelSweepFx),
      m_channelIndex(channelIndex)
{
    const int flags = Observe | Force | Persistent | Listed | SecondAttribute;
    m_value = createProperty(
        "Value", BiLinearTranslator::createInitialState("%.0f %%", 0.5f, 0.5f, 0.0f), flags);
    m_type = createProperty("Type", State::createIntegerWithValue(0, 0, INT_MAX), flags);
}

SweepFxControl::~SweepFxControl()
{
    m_effects.clear();
    m_stage.reset();
    m_type.reset();
    m_value.reset();
}

void SweepFxControl::registerEffect(int type, SweepFxControlBase* control)
{
    m_effects[type] = zul::refptr<SweepFxControlBase>(control);
}

SweepFxControlBase* SweepFxControl::effect(int type) const
{
    auto entry = m_effects.find(type);
    return entry == m_effects.end() ? nullptr : entry->second.get();
}

void SweepFxControl::stateChanged(Property* property)
{
    if (!property || PreferenceStates::isIgnoredControllerChange(property))
        return;
    if (property == m_value.get()) {
        auto knob = property->translatorAs<NormalizedFloatTranslator>();
        if (!knob)
            return;
        const float v = knob->value();
        if (!std::isfinite(v))
            return;
        m_lastValue = std::clamp(v, 0.0f, 1.0f);
        if (m_selectedType != None) {
            if (SweepFxControlBase* control = effect(m_selectedType))
                control->setValue(m_lastValue);
        }
    } else if (property == m_type.get()) {
        if (auto type = property->translatorAs<IntegerTranslator>())
            selectType(std::max(0, type->unnormalizedValue()));
    }
}

void SweepFxControl::selectType(int type)
{
    // The effect that was heard returns to neutral first.
    if (m_selectedType != None) {
        if (SweepFxControlBase* previous = effect(m_selectedType))
            previous->setValue(0.5f);
    }
    m_selectedType = type;
    if (type != None) {
        if (SweepFxControlBase* control = effect(type))
            control->setValue(m_lastValue);
        m_stage->setStageBypassed(false);
        if (zul::Dsp* active = m_stage->effect(m_stage->activeKey()))
            active->setBypassRequested(true);
        m_stage->setActiveKey(type);
        if (zul::Dsp* next = m_stage->effect(type))
            next->setBypassRequested(false);
        return;
    }
    if (zul::Dsp* active = m_stage->effect(m_stage->activeKey()))
        active->setBypassRequested(true);
    m_stage->setStageBypassed(true);
    // The active key keeps its value. Switching off while the wash sounds empties its echo.
    if (m_stage->activeKey() == Wash) {
        if (auto* wash = dynamic_cast<ChannelWash*>(m_stage->wash()))
            wash->requestClear();
    }
}
