#include "didiro/mixer/LimiterControl.h"

#include "didiro/mixer/PreferenceStates.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/State.h"

#include <algorithm>
#include <cmath>

namespace {

State knob(const char* format, float value, float minimum, float maximum)
{
    return State::makeNormalizedFloat(format, 0, nullptr, value, value, minimum, maximum, 0.0f);
}

} // namespace

LimiterControl::LimiterControl(StateNode* parent, StateMap* stateMap, ChannelLimiter* limiter)
    : RefcountedStateNode(parent, "Limiter", stateMap), m_limiter(limiter)
{
    const int owned = Observe | Persistent;
    m_threshold = createProperty("Threshold", knob("%.1f dB", 0.9975f, -40.0f, 0.0f), owned);
    m_softKnee = createProperty("SoftKnee", knob("%.1f dB", 0.075f, 0.1f, 20.1f), owned);
    m_makeUpGain = createProperty("MakeUpGain", knob("%.1f dB", 0.0f, 0.0f, 40.0f), owned);
    m_release = createProperty("Release", knob("%.0f ms", 0.15f, 0.001f, 199.999f), owned);
    m_activation =
        createProperty("Activation", State::makeTwoState(true, true, "Off", "On", true), owned);
    m_gainReduction = createProperty("GainReduction", State::makeMeter(), 0);
    // The stage takes the initial or restored settings now, whether or not anything changes later.
    reannounceOwnedProperties();
}

LimiterControl::~LimiterControl()
{
    m_gainReduction.reset();
    m_activation.reset();
    m_release.reset();
    m_makeUpGain.reset();
    m_softKnee.reset();
    m_threshold.reset();
    m_limiter.reset();
}

void LimiterControl::stateChanged(Property* property)
{
    if (!property || !m_limiter || PreferenceStates::isIgnoredControllerChange(property))
        return;
    if (property == m_activation.get()) {
        if (auto t = property->translatorAs<TwoStateTranslator>())
            m_limiter->setActive(t->state());
        return;
    }
    auto value = property->translatorAs<NormalizedFloatTranslator>();
    if (!value)
        return;
    // The parameters follow the knob's position; a position that is not a number changes nothing.
    const float raw = value->value();
    if (!std::isfinite(raw))
        return;
    const float v = std::clamp(raw, 0.0f, 1.0f);
    if (property == m_threshold.get())
        m_limiter->setThresholdDb(40.0f * v - 40.0f);
    else if (property == m_softKnee.get())
        m_limiter->setKneeDb(0.1f + 20.0f * v);
    else if (property == m_makeUpGain.get())
        m_limiter->setMakeupDb(40.0f * v);
    else if (property == m_release.get())
        m_limiter->setReleaseMs(0.001f + 199.999f * v);
}
