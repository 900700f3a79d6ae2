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

namespace {

int nearestIndex(float v)
{
    return std::clamp(int(std::lround(v)), 0, 127);
}

} // namespace

void WashControl::setValue(float value)
{
    if (!std::isfinite(value))
        return;
    const float x = std::clamp(value, 0.0f, 1.0f);
    m_value = x;
    ChannelWash* wash = m_washStage.get();
    SmoothedValue& feedback = wash->echo().feedback();
    SmoothedValue& passThrough = wash->echo().passThrough();
    if (x >= 0.495f && x <= 0.505f) {
        wash->setWashBypassed(true);
        feedback.setTarget(0.25118864f);
        wash->wet().setTarget(0.0f);
        passThrough.setTarget(0.0f);
        wash->dry().setTargetToOne();
        return;
    }
    float d = 0.0f;
    if (x > 0.505f) {
        wash->setBeats(1.0f);
        d = (x - 0.5f) * 2.0f;
        feedback.setTarget(djfx::EchoDelay::feedbackForAmount(
            ChannelWash::SlowCurve[nearestIndex(127.0f * d)] * 0.4f + 0.475f));
    } else {
        wash->setBeats(0.5f);
        if (x <= 0.445f) {
            d = (0.495f - x) * 2.0f;
            feedback.setTarget(djfx::EchoDelay::feedbackForAmount(
                ChannelWash::SlowCurve[nearestIndex(127.0f * d)] * 0.31875f + 0.5f));
        } else {
            feedback.setTarget(0.4216965f);
            d = x;
        }
    }
    if (d > 0.95f) {
        wash->wet().setTargetToOne();
        passThrough.setTarget(1.0f);
        wash->dry().setTarget(0.0f);
    } else {
        const int k = nearestIndex(127.0f * d);
        wash->wet().setTarget(ChannelWash::FastCurve[k]);
        passThrough.setTarget(ChannelWash::FastCurve[k]);
        wash->dry().setTarget(1.0f - ChannelWash::SlowCurve[k]);
    }
    wash->setWashBypassed(false);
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
    if (std::isfinite(tempo) && tempo > 0.0f) {
        m_tempo = tempo;
        m_washStage->setTempo(tempo);
    }
}
