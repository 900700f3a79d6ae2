#include "devices/LT05FXControl.h"

#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/State.h"
#include "tables/FxSlotEffects.h"

namespace {

const QString kBitCrush = QStringLiteral("Bit Crush");
const QString kBeatBreakParameter = QStringLiteral("Pattern");
// Steps of "EffectJogWrapper" per effect.
constexpr int kJogStepsPerEffect = 5;

State rawInput()
{
    return State::makeNormalizedFloat("", 0, nullptr, 0.0f, 0.0f, 0.0f, 127.0f, 0.0f);
}

void setText(const zul::refptr<Property>& property, const QString& text)
{
    if (const auto string = property->translatorAs<StringTranslator>())
        string->setString(text);
}

void setNormalized(const zul::refptr<Property>& property, float value)
{
    if (const auto normalized = property->translatorAs<NormalizedFloatTranslator>())
        normalized->setValue(value, 0, 0);
}

void switchOff(const zul::refptr<Property>& property)
{
    if (const auto twoState = property->translatorAs<TwoStateTranslator>())
        twoState->setValue(0.0f, 0, 0);
}

} // namespace

LT05FXControl::LT05FXControl(zul::INode* parent, StateMap* map, int slot)
    : RefcountedStateNode(parent, nodeName(slot), map)
{
    QStringList names;
    for (const tables::FxSlotEffect& effect : tables::fxSlotEffects())
        names << effect.name;
    const int jogMaximum = int(tables::fxSlotEffects().size()) * kJogStepsPerEffect;
    m_effectList = createProperty("EffectList", State::makeStringList(names), Observe);
    m_effectJogWrapper =
        createProperty("EffectJogWrapper", State::createIntegerWithValue(0, 0, jogMaximum),
                       Observe | Persistent | Force);
    m_paramName = createProperty("ParamName", State::createEmptyString(), 0);
    m_paramValue = createProperty(
        "ParamValue", State::makeNormalizedFloat("", 0, nullptr, 0.5f, 0.5f, 0.0f, 127.0f, 1.0f),
        0);
    m_paramValueJogWrapper = createProperty("ParamValueJogWrapper", rawInput(), Observe);
    m_twoStateParamName = createProperty("TwoStateParamName", State::createEmptyString(), 0);
    m_twoStateParam =
        createProperty("TwoStateParam", State::makeTwoState(false, false, "Off", "On", true), 0);
    m_reset = createProperty("Reset", State::makeActionTrigger("Off", "On"), 0);
    m_frequency = createProperty(
        "Frequency", State::makeNormalizedFloat("", 0, nullptr, 0.5f, 0.5f, 0.0f, 127.0f, 0.0f), 0);
    m_frequencyJogWrapper = createProperty("FrequencyJogWrapper", rawInput(), Observe);
    m_enable = createProperty("Enable", State::makeTwoState(false, false, "Off", "On", true), 0);
    m_beatLength = createProperty("BeatLength", State::makeStringList(-1, -1, QStringList(), true),
                                  Persistent | Force);
    m_wetDry = createProperty("WetDry", rawInput(), 0);
}

LT05FXControl::~LT05FXControl() = default;

std::string LT05FXControl::nodeName(int slot)
{
    return "FXSlot" + std::to_string(slot + 1);
}

float LT05FXControl::frequencyForInput(float u)
{
    if (u <= 60.0f)
        return u / 60.0f * 0.5f;
    if (u > 67.0f)
        return 0.5f + (u - 67.0f) / 60.0f * 0.5f;
    return 0.5f;
}

void LT05FXControl::stateChanged(Property* property)
{
    if (property == m_effectList.get()) {
        effectChosen();
    } else if (property == m_effectJogWrapper.get()) {
        const auto jog = m_effectJogWrapper->translatorAs<IntegerTranslator>();
        const auto list = m_effectList->translatorAs<StringListTranslator>();
        if (!jog || !list)
            return;
        const int rows = int(tables::fxSlotEffects().size());
        const int wanted = rows < 2 ? 0 : int(0.5f + float(rows - 1) * jog->value());
        if (wanted != list->index())
            list->setIndex(wanted);
    } else if (property == m_paramValueJogWrapper.get()) {
        const auto input = m_paramValueJogWrapper->translatorAs<NormalizedFloatTranslator>();
        const auto name = m_paramName->translatorAs<StringTranslator>();
        if (!input)
            return;
        const bool beatBreak = name && name->string() == kBeatBreakParameter;
        setNormalized(m_paramValue, beatBreak ? input->value() * 0.0625f * 10.0f : input->value());
    } else if (property == m_frequencyJogWrapper.get()) {
        if (const auto input = m_frequencyJogWrapper->translatorAs<NormalizedFloatTranslator>())
            setNormalized(m_frequency, frequencyForInput(input->unnormalized()));
    }
}

void LT05FXControl::effectChosen()
{
    const auto list = m_effectList->translatorAs<StringListTranslator>();
    const auto beatLength = m_beatLength->translatorAs<StringListTranslator>();
    const std::vector<tables::FxSlotEffect>& effects = tables::fxSlotEffects();
    if (!list || !beatLength)
        return;
    const bool wasBitCrush = m_effectIndex >= 0 && m_effectIndex < int(effects.size()) &&
                             effects[std::size_t(m_effectIndex)].name == kBitCrush;
    (wasBitCrush ? m_bitCrushBeatLengthIndex : m_otherBeatLengthIndex) = beatLength->index();

    const int index = list->index();
    if (index < 0 || index >= int(effects.size()))
        return;
    m_effectIndex = index;
    const tables::FxSlotEffect& effect = effects[std::size_t(index)];
    setText(m_twoStateParamName, effect.twoStateParamName);
    setText(m_paramName, effect.paramName);
    setNormalized(m_paramValueJogWrapper, 0.5f);
    setNormalized(m_frequencyJogWrapper, 0.5f);
    switchOff(m_twoStateParam);
    switchOff(m_enable);
    const int defaultIndex = int(effect.beatLengths.indexOf(effect.defaultBeatLength));
    const int remembered =
        effect.name == kBitCrush ? m_bitCrushBeatLengthIndex : m_otherBeatLengthIndex;
    beatLength->setQStringListWithIndex(effect.beatLengths,
                                        remembered >= 0 ? remembered : defaultIndex, defaultIndex);
}
