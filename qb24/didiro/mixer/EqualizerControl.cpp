#include "didiro/mixer/EqualizerControl.h"

#include "didiro/mixer/ChannelEqualizer.h"
#include "didiro/mixer/ChannelEqualizerISO.h"
#include "didiro/mixer/ChannelEqualizerNorm.h"
#include "didiro/mixer/PreferenceStates.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Shelving bands: 0 follows the low knob, 1 and 2 the mid knob (in opposite directions), 3 the
// high knob.
constexpr int kLowBand = 0;
constexpr int kMidRiseBand = 1;
constexpr int kMidCutBand = 2;
constexpr int kHighBand = 3;

State knob()
{
    return State::createNormalizedFloatWithCurve("%.1f dB", 1, 0, 0.5f, 0.5f, -15.0f, 6.0f, 0.1f);
}

// The normalised value of a knob, clamped to 0..1; false when it has none or it is not finite.
bool knobValue(Property* property, float& v)
{
    auto t = property->translatorAs<NormalizedFloatTranslator>();
    if (!t)
        return false;
    v = t->value();
    if (!std::isfinite(v))
        return false;
    v = std::clamp(v, 0.0f, 1.0f);
    return true;
}

} // namespace

const std::array<float, 128>& EqualizerControl::shelvingGainTable()
{
    static const std::array<float, 128> table = [] {
        std::array<float, 128> t{};
        for (int i = 0; i <= 64; ++i)
            t[size_t(i)] = -15.0f + 15.0f * float(i) / 64.0f;
        for (int i = 64; i < 128; ++i)
            t[size_t(i)] = 6.0f * float(i - 64) / 63.0f;
        return t;
    }();
    return table;
}

const std::array<float, 256>& EqualizerControl::isolatorGainTable()
{
    static const std::array<float, 256> table = [] {
        static const std::pair<int, double> points[] = {
            {1, -90.0},     {6, -70.0},      {8, -67.0},    {12, -60.0},   {16, -54.0},
            {20, -47.0},    {26, -38.0},     {28, -36.0},   {32, -31.0},   {36, -27.0},
            {40, -22.0},    {48, -16.0},     {51, -14.5},   {52, -14.125}, {56, -12.125},
            {60, -11.125},  {65, -9.25},     {72, -7.0625}, {80, -5.5625}, {81, -5.45},
            {104, -2.2875}, {106, -2.1375},  {107, -2.125}, {124, 0.0},    {131, 0.0},
            {133, 0.1},     {134, 0.153125}, {151, 0.525},  {159, 0.825},  {163, 0.9125},
            {167, 1.0625},  {171, 1.2375},   {175, 1.35},   {187, 1.875},  {207, 3.0},
            {211, 3.2875},  {214, 3.409375}, {215, 3.575},  {217, 3.6875}, {219, 3.85},
            {227, 4.75},    {247, 8.0},      {251, 8.75},   {253, 9.25},   {255, 10.0}};
        std::array<float, 256> t{};
        t[0] = 0.0f;
        size_t segment = 0;
        for (int i = 1; i < 256; ++i) {
            while (segment + 1 < std::size(points) - 1 && i > points[segment + 1].first)
                ++segment;
            const auto& a = points[segment];
            const auto& b = points[segment + 1];
            const double db =
                a.second + (b.second - a.second) * double(i - a.first) / double(b.first - a.first);
            t[size_t(i)] = float(std::pow(10.0, db / 20.0));
        }
        return t;
    }();
    return table;
}

const std::array<unsigned, 19>& EqualizerControl::crossoverTable()
{
    static const std::array<unsigned, 19> table = {100, 110, 130, 140, 160, 180, 200, 220, 250, 280,
                                                   320, 360, 400, 450, 500, 560, 630, 710, 800};
    return table;
}

int EqualizerControl::nearest(float value)
{
    return int(std::lround(value));
}

EqualizerControl::EqualizerControl(StateNode* parent, StateMap* stateMap,
                                   ChannelEqualizer* equalizer)
    : RefcountedStateNode(parent, "Equalizer", stateMap), m_equalizer(equalizer)
{
    const int flags = Observe | Persistent | Listed | SecondAttribute;
    m_high = createProperty("EqHigh", knob(), flags);
    m_mid = createProperty("EqMid", knob(), flags);
    m_low = createProperty("EqLow", knob(), flags);
    // The knobs' first reports come before their handles are kept. Both kernels start where
    // knobs at the centre put them (0 dB, isolator gain 1); knobs restored from a saved state
    // elsewhere must reach the kernels too, so every knob is applied now.
    for (Property* p : {m_low.get(), m_mid.get(), m_high.get()})
        stateChanged(p);
    if (!stateMap)
        return;
    // Observing reports the current preference values at once.
    for (auto [member, path] : {std::pair{&m_type, "/Client/Preferences/EQType"},
                                std::pair{&m_highCrossover, "/Client/Preferences/EQHighXO"},
                                std::pair{&m_lowCrossover, "/Client/Preferences/EQLowXO"}}) {
        *member = zul::refptr<Property>(stateMap->getProperty(path));
        if (*member)
            (*member)->addObserver(this);
    }
}

EqualizerControl::~EqualizerControl()
{
    for (Property* observed : {m_lowCrossover.get(), m_highCrossover.get(), m_type.get()}) {
        if (observed)
            observed->removeObserver(this);
    }
    m_lowCrossover.reset();
    m_highCrossover.reset();
    m_type.reset();
    m_low.reset();
    m_mid.reset();
    m_high.reset();
    m_equalizer.reset();
}

void EqualizerControl::setLow(float v)
{
    m_lowValue = v;
    m_equalizer->normal()->setBandGainDb(kLowBand,
                                         shelvingGainTable()[size_t(nearest(v * 127.0f))]);
    m_equalizer->isolator()->setGain(ChannelEqualizerISO::Low,
                                     isolatorGainTable()[size_t(nearest(v * 255.0f))]);
}

void EqualizerControl::setMid(float v)
{
    m_midValue = v;
    const float g = shelvingGainTable()[size_t(nearest(v * 127.0f))];
    m_equalizer->normal()->setBandGainDb(kMidCutBand, -g);
    m_equalizer->normal()->setBandGainDb(kMidRiseBand, g);
    const float gain = isolatorGainTable()[size_t(nearest(v * 255.0f))];
    m_equalizer->isolator()->setGain(ChannelEqualizerISO::Unused, gain);
    m_equalizer->isolator()->setGain(ChannelEqualizerISO::Mid, gain);
}

void EqualizerControl::setHigh(float v)
{
    m_highValue = v;
    m_equalizer->normal()->setBandGainDb(kHighBand,
                                         shelvingGainTable()[size_t(nearest(v * 127.0f))]);
    m_equalizer->isolator()->setGain(ChannelEqualizerISO::High,
                                     isolatorGainTable()[size_t(nearest(v * 255.0f))]);
}

void EqualizerControl::stateChanged(Property* property)
{
    if (!property || !m_equalizer || PreferenceStates::isIgnoredControllerChange(property))
        return;
    float v = 0.0f;
    if (property == m_low.get()) {
        if (knobValue(property, v))
            setLow(v);
    } else if (property == m_mid.get()) {
        if (knobValue(property, v))
            setMid(v);
    } else if (property == m_high.get()) {
        if (knobValue(property, v))
            setHigh(v);
    } else if (property == m_type.get()) {
        auto type = property->translatorAs<TwoStateTranslator>();
        if (!type)
            return;
        const int character =
            type->state() ? ChannelEqualizer::NormalType : ChannelEqualizer::IsolatorType;
        if (character != m_character) {
            m_character = character;
            m_equalizer->selectType(character);
        }
    } else if (property == m_lowCrossover.get() || property == m_highCrossover.get()) {
        auto list = property->translatorAs<StringListTranslator>();
        if (!list || list->index() < 0)
            return;
        const int last = int(crossoverTable().size()) - 1;
        const unsigned hz = crossoverTable()[size_t(std::clamp(list->index(), 0, last))];
        if (property == m_lowCrossover.get())
            m_equalizer->isolator()->selectLowCrossover(hz);
        else
            m_equalizer->isolator()->selectHighCrossover(10u * hz);
    }
}
