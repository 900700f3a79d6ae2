#include "didiro/mixer/ChannelCrossfaderControl.h"

#include "didiro/mixer/ChannelCrossfader.h"
#include "didiro/mixer/PreferenceStates.h"
#include "didiro/mixer/VolumeControl.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"

#include <algorithm>
#include <cmath>

namespace {

bool twoState(Property* property)
{
    auto t =
        property ? property->translatorAs<TwoStateTranslator>() : zul::refptr<TwoStateTranslator>();
    return t && t->state();
}

// The integer value of the property, or false when it has none.
bool integerValue(Property* property, int& value)
{
    auto t =
        property ? property->translatorAs<IntegerTranslator>() : zul::refptr<IntegerTranslator>();
    if (!t)
        return false;
    value = t->unnormalizedValue();
    return true;
}

} // namespace

ChannelCrossfaderControl::ChannelCrossfaderControl(StateNode* parent, StateMap* stateMap,
                                                   ChannelCrossfader* crossfader,
                                                   VolumeControl* volume, int channelIndex)
    : RefcountedStateNode(parent, "Crossfader", stateMap), m_crossfader(crossfader),
      m_volume(volume)
{
    m_postCrossfadeLevel = createProperty(
        "PostCrossfadeLevel",
        State::makeNormalizedFloat("%.1f dB", 0, nullptr, 0.0f, 0.0f, -60.0f, 0.0f, -1.0f), 0);
    const bool left = channelIndex == 0 || channelIndex == 2;
    m_sendLeft =
        createProperty("SendLeft", State::makeTwoState(left, left, "Inactive", "Active", true),
                       Observe | Persistent);
    m_sendRight =
        createProperty("SendRight", State::makeTwoState(!left, !left, "Inactive", "Active", true),
                       Observe | Persistent);
    if (stateMap) {
        m_position =
            zul::refptr<Property>(stateMap->getProperty("/Didiro/Mixer/CrossfaderPosition"));
        m_curve = zul::refptr<Property>(stateMap->getProperty("/Didiro/Mixer/CrossfaderCurve"));
        if (parent)
            m_volumeLevel =
                zul::refptr<Property>(stateMap->getProperty(parent->getPath() + "/Volume/Level"));
    }
    // The first reports of the own properties come before their handles are kept: the crossfader
    // takes the sides (initial or restored) now, then position, curve and level as they are
    // observed.
    applySides();
    for (Property* observed : {m_position.get(), m_curve.get(), m_volumeLevel.get()}) {
        if (observed)
            observed->addObserver(this);
    }
    updatePostCrossfadeLevel();
}

ChannelCrossfaderControl::~ChannelCrossfaderControl()
{
    for (Property* observed : {m_volumeLevel.get(), m_curve.get(), m_position.get()}) {
        if (observed)
            observed->removeObserver(this);
    }
    m_volumeLevel.reset();
    m_curve.reset();
    m_position.reset();
    m_sendRight.reset();
    m_sendLeft.reset();
    m_postCrossfadeLevel.reset();
    m_volume.reset();
    m_crossfader.reset();
}

void ChannelCrossfaderControl::applySides()
{
    const bool left = twoState(m_sendLeft.get());
    const bool right = twoState(m_sendRight.get());
    if (!left && !right) {
        m_crossfader->setProcessing(ChannelCrossfader::Processing::Copy);
        return;
    }
    m_crossfader->setProcessing(ChannelCrossfader::Processing::ApplyGain);
    // A left-side channel counts the crossfader's positions from the other end.
    m_crossfader->setReversed(left);
}

void ChannelCrossfaderControl::applyPosition()
{
    int position = 0;
    if (integerValue(m_position.get(), position))
        m_crossfader->setPosition(std::clamp(position, 0, 127));
}

void ChannelCrossfaderControl::applyCurve()
{
    int curve = 0;
    if (integerValue(m_curve.get(), curve))
        m_crossfader->setCurve(std::clamp(curve, 0, 127));
}

void ChannelCrossfaderControl::updatePostCrossfadeLevel()
{
    auto level = m_postCrossfadeLevel
                     ? m_postCrossfadeLevel->translatorAs<NormalizedFloatTranslator>()
                     : zul::refptr<NormalizedFloatTranslator>();
    if (!level)
        return;
    // The gains the faders are set to (their smoothers reach them within milliseconds).
    const float fader = m_volume && m_volume->fader() ? m_volume->fader()->targetGain() : 1.0f;
    const float gain = fader * m_crossfader->targetGain();
    // Silence (and anything below the scale) shows the scale's floor, not minus infinity.
    const float db = gain > 0.001f ? 20.0f * std::log10(gain) : -60.0f;
    level->setUnnormalized(std::clamp(db, -60.0f, 0.0f));
}

void ChannelCrossfaderControl::stateChanged(Property* property)
{
    if (!property || !m_crossfader || PreferenceStates::isIgnoredControllerChange(property))
        return;
    if (property == m_sendLeft.get() || property == m_sendRight.get())
        applySides();
    else if (property == m_position.get())
        applyPosition();
    else if (property == m_curve.get())
        applyCurve();
    else if (property != m_volumeLevel.get())
        return;
    updatePostCrossfadeLevel();
}
