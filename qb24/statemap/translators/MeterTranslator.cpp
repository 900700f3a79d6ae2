#include "statemap/translators/MeterTranslator.h"

#include "statemap/translators/ControllerPayload.h"

#include <QtCore/QJsonValue>

MeterTranslator::MeterTranslator(Property* owner) : Translator(owner) {}

MeterTranslator::~MeterTranslator() = default;

uint8_t MeterTranslator::quantize(float level)
{
    const float q = level * 255.0f + 0.5f;
    if (q > 255.0f)
        return 255;
    if (q > 0.0f)
        return static_cast<uint8_t>(q);
    return 0; // 0 or below, or not a number
}

State MeterTranslator::applyRequest(const State& current, const State& request)
{
    if (!isStateOfType(current, TypeCode) || current.size() < PayloadSize)
        return current;
    uint8_t* p = nullptr;
    switch (request.type()) {
    case LevelsRequest: {
        if (request.size() < 3)
            return current;
        State next = State::deepCopy(current, &p);
        p[ValueOffset] = request.read<uint8_t>(0);
        p[LeftValueOffset] = request.read<uint8_t>(1);
        p[RightValueOffset] = request.read<uint8_t>(2);
        return next;
    }
    case FlashingRequest: {
        if (request.size() < 1)
            return current;
        State next = State::deepCopy(current, &p);
        p[State::FlashingOffset] = request.read<uint8_t>(0);
        return next;
    }
    default: return current;
    }
}

void MeterTranslator::sendLevels(uint8_t value, uint8_t left, uint8_t right)
{
    uint8_t* p = nullptr;
    State request = ControllerPayload::makeRequest(LevelsRequest, 3, p);
    p[0] = value;
    p[1] = left;
    p[2] = right;
    sendRequest(request);
}

void MeterTranslator::setValues(float value, float left, float right)
{
    const uint8_t v = quantize(value);
    const uint8_t l = quantize(left);
    const uint8_t r = quantize(right);
    const State state = getState();
    if (!isStateOfType(state, TypeCode))
        return;
    if (state.read<uint8_t>(ValueOffset) == v && state.read<uint8_t>(LeftValueOffset) == l &&
        state.read<uint8_t>(RightValueOffset) == r)
        return;
    sendLevels(v, l, r);
}

void MeterTranslator::setValue(float level)
{
    setValues(level, level, level);
}

void MeterTranslator::setValue(float value, unsigned int, unsigned int)
{
    setValues(value, value, value);
}

void MeterTranslator::setValueToDefault()
{
    sendLevels(0, 0, 0);
}

void MeterTranslator::setFlashing(bool flashing)
{
    sendRequest(ControllerPayload::makeValueRequest<uint8_t>(FlashingRequest, flashing ? 1 : 0));
}

float MeterTranslator::level(int offset) const
{
    const State state = getState();
    if (!isStateOfType(state, TypeCode))
        return 0.0f;
    return state.read<uint8_t>(offset) / 255.0f;
}

float MeterTranslator::value() const
{
    return level(ValueOffset);
}

float MeterTranslator::leftValue() const
{
    return level(LeftValueOffset);
}

float MeterTranslator::rightValue() const
{
    return level(RightValueOffset);
}

bool MeterTranslator::flashing() const
{
    const State state = getState();
    return isStateOfType(state, TypeCode) && state.read<uint8_t>(State::FlashingOffset) != 0;
}

void MeterTranslator::onStateChanged()
{
    // A meter changes many times a second: one signal, and no stateChanged().
    emit valueChanged();
}

void MeterTranslator::toJson(QJsonObject& json, State state)
{
    const bool meter = isStateOfType(state, TypeCode);
    auto level = [&](int offset) { return meter ? state.read<uint8_t>(offset) / 255.0 : 0.0; };
    json[QStringLiteral("value")] = level(ValueOffset);
    json[QStringLiteral("leftValue")] = level(LeftValueOffset);
    json[QStringLiteral("rightValue")] = level(RightValueOffset);
}

void MeterTranslator::fromJson(QJsonObject json)
{
    setValues(static_cast<float>(json.value(QStringLiteral("value")).toDouble(0.0)),
              static_cast<float>(json.value(QStringLiteral("leftValue")).toDouble(0.0)),
              static_cast<float>(json.value(QStringLiteral("rightValue")).toDouble(0.0)));
}
