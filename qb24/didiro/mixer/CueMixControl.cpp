#include "didiro/mixer/CueMixControl.h"

#include "didiro/mixer/CueMix.h"
#include "didiro/mixer/PreferenceStates.h"
#include "statemap/translators/BiLinearTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/State.h"

#include <algorithm>
#include <cmath>

CueMixControl::CueMixControl(StateNode* parent, StateMap* stateMap, CueMix* cueMix)
    : RefcountedStateNode(parent, "CueMix", stateMap), m_cueMix(cueMix)
{
    m_split =
        createProperty("Split", State::makeTwoState(false, false, "Off", "On", true), Observe);
    m_blend = createProperty(
        "Blend", BiLinearTranslator::createInitialState("%.2f %%", 0.0f, 0.0f, -1.0f), Observe);
}

CueMixControl::~CueMixControl()
{
    m_blend.reset();
    m_split.reset();
    m_cueMix.reset();
}

void CueMixControl::stateChanged(Property* property)
{
    if (!property || !m_cueMix || PreferenceStates::isIgnoredControllerChange(property))
        return;
    if (property == m_split.get()) {
        auto split = property->translatorAs<TwoStateTranslator>();
        if (!split)
            return;
        m_cueMix->setSplitCue(split->state());
    } else if (property == m_blend.get()) {
        auto blend = property->translatorAs<NormalizedFloatTranslator>();
        if (!blend)
            return;
        const float v = blend->value();
        if (!std::isfinite(v))
            return;
        m_cueMix->setMixPosition(std::clamp(v, 0.0f, 1.0f));
    } else {
        return;
    }
    m_cueMix->applyMixLaw();
}
