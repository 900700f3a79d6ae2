#include "statemap/translators/yqParamTranslator.h"

#include "statemap/base/StateMapLogging.h"

#include <QtCore/QJsonValue>

#include <algorithm>
#include <cmath>
#include <cstring>

yqParamTranslator::yqParamTranslator(Property* owner) : Translator(owner) {}

yqParamTranslator::~yqParamTranslator() = default;

State yqParamTranslator::createState(float value, float defaultValue, int32_t steps,
                                     const QByteArray& text)
{
    const int32_t length = int32_t(text.size());
    uint8_t* p = nullptr;
    State state(StateType, length + FixedSize, p);
    std::memset(p, 0, size_t(length + FixedSize));
    std::memcpy(p + ValueOffset, &value, sizeof value);
    std::memcpy(p + DefaultValueOffset, &defaultValue, sizeof defaultValue);
    std::memcpy(p + StepsOffset, &steps, sizeof steps);
    std::memcpy(p + TextLengthOffset, &length, sizeof length);
    if (length)
        std::memcpy(p + TextOffset, text.constData(), size_t(length));
    return state;
}

QString yqParamTranslator::textOf(const State& state)
{
    if (!isStateOfType(state, StateType) || !state.data() || state.size() <= TextOffset)
        return QString();
    const char* text = reinterpret_cast<const char*>(state.data()) + TextOffset;
    const int32_t available = state.size() - TextOffset;
    int32_t length = state.read<int32_t>(TextLengthOffset);
    // A length of -1 (or any other negative one) reads up to the zero byte; a stored length is
    // never trusted beyond the payload.
    if (length < 0)
        length = int32_t(strnlen(text, size_t(available)));
    return QString::fromUtf8(text, std::min(length, available));
}

State yqParamTranslator::ownState() const
{
    State state = getState();
    if (!isStateOfType(state, StateType)) {
        qCDebug(lcTranslator) << "yqParam: Wrong Type";
        return State();
    }
    return state;
}

template <typename T>
void yqParamTranslator::setField(const State& state, int offset, T value)
{
    uint8_t* p = nullptr;
    State copy = State::deepCopy(state, &p);
    if (!p || offset + int(sizeof(T)) > copy.size())
        return;
    std::memcpy(p + offset, &value, sizeof(T));
    setWholeState(copy);
}

State yqParamTranslator::applyRequest(const State& current, const State&)
{
    return current;
}

bool yqParamTranslator::isCombinable(const State&, const State&) const
{
    return false;
}

QString yqParamTranslator::toString() const
{
    return string();
}

void yqParamTranslator::onStateChanged()
{
    emit valueChanged();
    emit stringChanged();
    emit editableChanged();
    emit defaultValueChanged();
    emit stepsChanged();
    Translator::onStateChanged();
}

void yqParamTranslator::setValue(float x)
{
    const State state = ownState();
    if (!state.isValid())
        return;
    if (!(x >= 0.0f)) // also NaN
        x = 0.0f;
    else if (x > 1.0f)
        x = 1.0f;
    const int32_t steps = state.read<int32_t>(StepsOffset);
    // Only a positive step count rounds; a negative one (a choice list without entries) is taken
    // as continuous.
    if (steps > 0) {
        const float scaled = x * float(steps);
        const int32_t n = std::min(int32_t(double(scaled) + 0.5), steps);
        x = float(n) / float(steps);
    }
    if (x == state.read<float>(ValueOffset))
        return;
    setField(state, ValueOffset, x);
}

float yqParamTranslator::value() const
{
    return ownState().read<float>(ValueOffset);
}

float yqParamTranslator::defaultValue() const
{
    return ownState().read<float>(DefaultValueOffset);
}

void yqParamTranslator::setDefaultValue(float x)
{
    const State state = ownState();
    if (!state.isValid() || x == state.read<float>(DefaultValueOffset))
        return;
    setField(state, DefaultValueOffset, x);
}

const char* yqParamTranslator::valueType() const
{
    return "yqParam";
}

bool yqParamTranslator::editable() const
{
    return true;
}

void yqParamTranslator::setEditable(bool) {}

QString yqParamTranslator::string() const
{
    return textOf(ownState());
}

void yqParamTranslator::setString(const QString& text)
{
    const State state = ownState();
    if (!state.isValid() || text == textOf(state))
        return;
    setWholeState(createState(state.read<float>(ValueOffset), state.read<float>(DefaultValueOffset),
                              state.read<int32_t>(StepsOffset), text.toUtf8()));
}

int yqParamTranslator::steps() const
{
    return ownState().read<int32_t>(StepsOffset);
}

void yqParamTranslator::setSteps(int n)
{
    const State state = ownState();
    if (!state.isValid() || int32_t(n) == state.read<int32_t>(StepsOffset))
        return;
    setField(state, StepsOffset, int32_t(n));
}

void yqParamTranslator::toJson(QJsonObject& json, State)
{
    json[QStringLiteral("value")] = double(value());
}

void yqParamTranslator::fromJson(QJsonObject json)
{
    setValue(float(json.value(QStringLiteral("value")).toDouble(0.0)));
}
