#include "didiro/mixer/DualFilterControl.h"

#include "didiro/mixer/ChannelDualFilter.h"
#include "didiro/mixer/PreferenceStates.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/StateMap.h"

#include <algorithm>
#include <cmath>

const std::array<float, 128>& DualFilterControl::cutoffTable()
{
    static const std::array<float, 128> table = [] {
        std::array<float, 128> t{};
        const double ratio = std::pow(18222.0 / 60.0, 1.0 / 126.0);
        for (int i = 0; i < 127; ++i)
            t[size_t(i)] = float(std::round(60.0 * std::pow(ratio, double(i))));
        t[127] = 20000.0f;
        return t;
    }();
    return table;
}

const std::array<float, 16>& DualFilterControl::resonanceTable()
{
    static const std::array<float, 16> table = [] {
        std::array<float, 16> t{};
        for (int k = 0; k < 16; ++k)
            t[size_t(k)] = 0.7f + float(k) * 2.3f / 15.0f;
        return t;
    }();
    return table;
}

int DualFilterControl::nearest(float value)
{
    return int(std::lround(value));
}

DualFilterControl::DualFilterControl(StateNode* parent, StateMap* stateMap, const std::string& name)
    : SweepFxControlBase(parent, stateMap, name), m_filterStage(new ChannelDualFilter)
{
    setStage(m_filterStage.get());
    if (!stateMap)
        return;
    // Observing reports the preferences' values at once, so resonance and extremes apply now.
    m_resolutionPreference =
        zul::refptr<Property>(stateMap->getProperty("/Client/Preferences/DualFilterRes"));
    if (m_resolutionPreference)
        m_resolutionPreference->addObserver(this);
    m_extremePreference =
        zul::refptr<Property>(stateMap->getProperty("/Client/Preferences/FilterExtremeType"));
    if (m_extremePreference)
        m_extremePreference->addObserver(this);
}

DualFilterControl::~DualFilterControl()
{
    for (Property* observed : {m_extremePreference.get(), m_resolutionPreference.get()}) {
        if (observed)
            observed->removeObserver(this);
    }
    m_extremePreference.reset();
    m_resolutionPreference.reset();
    m_filterStage.reset();
}

void DualFilterControl::setValue(float value)
{
    if (!std::isfinite(value))
        return;
    const float x = std::clamp(value, 0.0f, 1.0f);
    const std::array<float, 128>& cutoff = cutoffTable();
    if (x < 0.495f) {
        m_filterStage->setLowpass(cutoff[size_t(std::clamp(nearest(2.0f * x * 127.0f), 0, 127))]);
    } else if (x > 0.505f) {
        // The last 0.8 % of the knob is the end position: the 17.4 kHz high-pass, silenced or
        // kept at 0.7 as the extreme preference says.
        const bool atEnd = x > 0.992f;
        const int index = atEnd ? nearest(124.968f) : nearest((x - 0.5f) * 2.0f * 127.0f);
        m_filterStage->setHighpass(cutoff[size_t(std::clamp(index, 0, 127))], atEnd);
    } else {
        m_filterStage->setCentred();
    }
}

void DualFilterControl::stateChanged(Property* property)
{
    if (!property || PreferenceStates::isIgnoredControllerChange(property))
        return;
    if (property == m_resolutionPreference.get()) {
        auto resolution = property->translatorAs<NormalizedFloatTranslator>();
        if (!resolution)
            return;
        const float v = resolution->value();
        if (!std::isfinite(v))
            return;
        const int k = std::clamp(nearest(15.0f * v), 0, 15);
        m_filterStage->setQ(resonanceTable()[size_t(k)]);
    } else if (property == m_extremePreference.get()) {
        if (auto extreme = property->translatorAs<TwoStateTranslator>())
            m_filterStage->setEndHold(extreme->state());
    }
}

void DualFilterControl::resetToDefault()
{
    PreferenceStates::setToDefault(m_resolutionPreference.get());
    PreferenceStates::setToDefault(m_extremePreference.get());
    SweepFxControlBase::resetToDefault();
}
