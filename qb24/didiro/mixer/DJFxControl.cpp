#include "didiro/mixer/DJFxControl.h"

#include "didiro/Configuration.h"
#include "didiro/events/ChannelDJFxEvents.h"
#include "didiro/events/EventManager.h"
#include "didiro/mixer/ChannelDJFx.h"
#include "didiro/mixer/PreferenceStates.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"

#include <cmath>
#include <string>

const float DJFxControl::RateBeats[13] = {0.015625f, 0.03125f, 0.0625f, 0.125f, 0.25f, 0.5f, 0.75f,
                                          1.0f,      2.0f,     4.0f,    8.0f,   16.0f, 32.0f};

namespace {

constexpr int TypeCount = 15;
constexpr int DefaultRateIndex = 6;

State percent(float value)
{
    return State::makeNormalizedFloat("%.0f %%", 0, nullptr, value, value, 0.0f, 100.0f, 0.0f);
}

} // namespace

QStringList DJFxControl::typeNames()
{
    return {"None",      "Echo",     "Delay",      "Hall",    "Ping Pong",
            "Auto Gate", "Flanger",  "LFO Filter", "Phaser",  "Crush",
            "Roll",      "Rev Roll", "Beat Break", "Scratch", "Reverb"};
}

QStringList DJFxControl::rateNames()
{
    return {"1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "3/4", "1", "2", "4", "8", "16", "32"};
}

QStringList DJFxControl::parameterNames(DJFxInterface::FxType type)
{
    static const char* const active[TypeCount] = {"-", "Feedback", "-",         "Amount", "Width",
                                                  "-", "-",        "Resonance", "-",      "Amount",
                                                  "-", "-",        "Pattern",   "-",      "Decay"};
    const int t = int(type) >= 0 && int(type) < TypeCount ? int(type) : 0;
    const bool beats =
        t != DJFxInterface::None && t != DJFxInterface::Crush && t != DJFxInterface::Reverb;
    return {QString::fromLatin1(active[t]), beats ? QStringLiteral("Beats") : QStringLiteral("-")};
}

DJFxControl::DJFxControl(StateNode* parent, StateMap* stateMap, int channelIndex)
    : RefcountedStateNode(parent, "DJFx", stateMap), m_events(std::make_shared<EventManager>()),
      m_stage(new ChannelDJFx(m_events)), m_channelIndex(channelIndex)
{
    const int shown = Listed | SecondAttribute;
    const int observed = shown | Observe;
    m_preselectIndex =
        createProperty("PreselectIndex", State::createIntegerWithValue(0, 0, TypeCount - 1), shown);
    m_selectPressed = createProperty("SelectPressed", State::makeActionTrigger("", ""), shown);
    m_selectTouched = createProperty("SelectTouched",
                                     State::makeTwoState(false, false, "No", "Yes", false), shown);
    m_knob2Target = createProperty(
        "Knob2Target", State::makeTwoState(true, true, "Rate", "Amount", false), observed);
    m_typeProperty =
        createProperty("Type", State::makeStringList(0, 0, typeNames(), false), observed);
    const QStringList names = parameterNames(DJFxInterface::None);
    m_activeParameter =
        createProperty("ActiveParameter", State::makeStringList(0, 0, names, false), shown);
    m_passiveParameter =
        createProperty("PassiveParameter", State::makeStringList(1, 0, names, false), shown);
    auto change = std::make_unique<ChannelDJFxEvents::EffectChange>();
    change->value = DJFxInterface::None;
    post(change.release());
    m_amount = createProperty("Amount", percent(0.5f), observed);
    m_rate = createProperty(
        "Rate", State::makeStringList(DefaultRateIndex, DefaultRateIndex, rateNames(), false),
        observed);
    m_mix = createProperty("Mix", percent(0.5f), observed);
    m_active =
        createProperty("Active", State::makeTwoState(false, false, "Off", "On", true), observed);
    const bool assigned = Configuration::name(stateMap) != Configuration::QB31;
    m_assigned = createProperty(
        "Assigned", State::makeTwoState(assigned, assigned, "Off", "On", true), observed);
    if (stateMap) {
        m_tempoProperty = zul::refptr<Property>(stateMap->getProperty(
            "/Didiro/Deck" + std::to_string(channelIndex + 1) + "/CurrentMixerBPM"));
        if (m_tempoProperty)
            m_tempoProperty->addObserver(this);
    }
}

DJFxControl::~DJFxControl()
{
    if (m_tempoProperty)
        m_tempoProperty->removeObserver(this);
    m_tempoProperty.reset();
    for (auto* p : {&m_assigned, &m_active, &m_mix, &m_rate, &m_amount, &m_passiveParameter,
                    &m_activeParameter, &m_typeProperty, &m_knob2Target, &m_selectTouched,
                    &m_selectPressed, &m_preselectIndex})
        p->reset();
    m_stage.reset();
}

void DJFxControl::post(Event* event)
{
    m_events->postEvent(event);
}

float DJFxControl::tempo()
{
    if (m_tempoProperty) {
        if (auto bpm = m_tempoProperty->translatorAs<NormalizedFloatTranslator>()) {
            const float t = bpm->unnormalized();
            if (std::isfinite(t) && t > 0.0f)
                m_lastTempo = t;
        }
    }
    return m_lastTempo;
}

void DJFxControl::postRate()
{
    auto rate = m_rate ? m_rate->translatorAs<StringListTranslator>() : nullptr;
    if (!rate)
        return;
    const int index = rate->index();
    if (index < 0 || index >= 13) {
        ++m_refused;
        return;
    }
    auto event = std::make_unique<ChannelDJFxEvents::RateChange>();
    event->bpm = tempo();
    event->beats = RateBeats[index];
    post(event.release());
}

void DJFxControl::postAmount()
{
    auto amount = m_amount ? m_amount->translatorAs<NormalizedFloatTranslator>() : nullptr;
    if (!amount)
        return;
    const float v = amount->value();
    if (!std::isfinite(v) || v < 0.0f || v > 1.0f) {
        ++m_refused;
        return;
    }
    auto event = std::make_unique<ChannelDJFxEvents::AmountChange>();
    event->value = v;
    post(event.release());
}

void DJFxControl::postMix()
{
    auto mix = m_mix ? m_mix->translatorAs<NormalizedFloatTranslator>() : nullptr;
    if (!mix)
        return;
    const float v = mix->value();
    if (!std::isfinite(v) || v < 0.0f || v > 1.0f) {
        ++m_refused;
        return;
    }
    auto event = std::make_unique<ChannelDJFxEvents::MixChange>();
    event->value = v;
    post(event.release());
}

void DJFxControl::postOnOff()
{
    auto active = m_active ? m_active->translatorAs<TwoStateTranslator>() : nullptr;
    auto assigned = m_assigned ? m_assigned->translatorAs<TwoStateTranslator>() : nullptr;
    if (!active || !assigned)
        return;
    if (active->state() && assigned->state())
        post(new ChannelDJFxEvents::TurnOn);
    else
        post(new ChannelDJFxEvents::TurnOff);
    postMix();
    postAmount();
    postRate();
}

void DJFxControl::updateParameterIndexes()
{
    auto target = m_knob2Target ? m_knob2Target->translatorAs<TwoStateTranslator>() : nullptr;
    if (!target)
        return;
    const bool amount = target->state();
    if (!m_activeParameter || !m_passiveParameter)
        return;
    if (auto a = m_activeParameter->translatorAs<StringListTranslator>())
        a->setIndex(amount ? 0 : 1);
    if (auto p = m_passiveParameter->translatorAs<StringListTranslator>())
        p->setIndex(amount ? 1 : 0);
}

void DJFxControl::changeType(int index)
{
    if (index < 0 || index >= TypeCount) {
        ++m_refused;
        return;
    }
    if (index == m_type.load())
        return;
    auto change = std::make_unique<ChannelDJFxEvents::EffectChange>();
    change->value = DJFxInterface::FxType(index);
    post(change.release());
    m_type.store(index);
    if (!m_activeParameter || !m_passiveParameter || !m_amount || !m_rate)
        return;
    const QStringList names = parameterNames(DJFxInterface::FxType(index));
    if (auto a = m_activeParameter->translatorAs<StringListTranslator>())
        a->setQStringListWithIndex(names, 0, 0);
    if (auto p = m_passiveParameter->translatorAs<StringListTranslator>())
        p->setQStringListWithIndex(names, 1, 0);
    for (Property* p : {m_active.get(), m_assigned.get()}) {
        if (auto t = p ? p->translatorAs<TwoStateTranslator>() : nullptr)
            t->setState(false);
    }
    if (auto amount = m_amount->translatorAs<NormalizedFloatTranslator>())
        amount->setValueToDefault();
    if (auto rate = m_rate->translatorAs<StringListTranslator>())
        rate->setIndex(DefaultRateIndex);
    updateParameterIndexes();
}

void DJFxControl::stateChanged(Property* property)
{
    if (!property || PreferenceStates::isIgnoredControllerChange(property))
        return;
    // One reaction at a time: a type change sets properties whose reactions post in between.
    std::lock_guard<std::recursive_mutex> lock(m_reactionMutex);
    if (property == m_typeProperty.get()) {
        if (auto type = property->translatorAs<StringListTranslator>())
            changeType(type->index());
    } else if (property == m_active.get() || property == m_assigned.get()) {
        postOnOff();
    } else if (property == m_amount.get()) {
        postAmount();
    } else if (property == m_rate.get() || property == m_tempoProperty.get()) {
        postRate();
    } else if (property == m_mix.get()) {
        postMix();
    } else if (property == m_knob2Target.get()) {
        updateParameterIndexes();
    }
}
