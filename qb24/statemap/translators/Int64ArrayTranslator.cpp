#include "statemap/translators/Int64ArrayTranslator.h"

#include "statemap/base/StateMapLogging.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonValue>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A JSON number as a 64-bit integer, truncated toward zero and held inside the int64 range.
int64_t toInt64(double d)
{
    if (std::isnan(d))
        return 0;
    d = std::trunc(d);
    // 2^63 is exactly representable; every double below it converts without overflow.
    constexpr double limit = 9223372036854775808.0;
    if (d >= limit)
        return std::numeric_limits<int64_t>::max();
    if (d < -limit)
        return std::numeric_limits<int64_t>::min();
    return int64_t(d);
}

} // namespace

Int64ArrayTranslator::Int64ArrayTranslator(Property* owner) : Translator(owner)
{
    // The property's type is named by its typedef; Qt must know it under that name too.
    static const int registered = qRegisterMetaType<QVector<int64_t>>("QVector<int64_t>");
    Q_UNUSED(registered);
}

Int64ArrayTranslator::~Int64ArrayTranslator() = default;

QVector<int64_t> Int64ArrayTranslator::valuesOf(const State& state)
{
    QVector<int64_t> values;
    if (!state.data() || state.size() < 8)
        return values;
    const int n = state.size() / 8;
    values.resize(n);
    for (int i = 0; i < n; ++i)
        values[i] = state.read<int64_t>(8 * i);
    return values;
}

State Int64ArrayTranslator::makeState(const QVector<int64_t>& values)
{
    if (int64_t(values.size()) * 8 > std::numeric_limits<int32_t>::max())
        return State();
    if (values.isEmpty())
        return State(StateType);
    uint8_t* p = nullptr;
    State state(StateType, values.size() * 8, p);
    for (int i = 0; i < values.size(); ++i) {
        const int64_t v = values[i];
        std::memcpy(p + 8 * i, &v, 8);
    }
    return state;
}

QVector<int64_t> Int64ArrayTranslator::array() const
{
    const State state = getState();
    if (!isStateOfType(state, StateType))
        qCDebug(lcTranslator, "Int64Array: Wrong Type");
    return valuesOf(state);
}

void Int64ArrayTranslator::setArray(const QVector<int64_t>& values)
{
    if (!isStateOfType(getState(), StateType)) {
        qCDebug(lcTranslator, "Int64Array: Wrong Type");
        return;
    }
    const State state = makeState(values);
    if (state.isValid())
        setWholeState(state);
}

void Int64ArrayTranslator::onStateChanged()
{
    emit arrayChanged();
    Translator::onStateChanged();
}

void Int64ArrayTranslator::toJson(QJsonObject& json, State state)
{
    QJsonArray data;
    for (int64_t v : valuesOf(state))
        data.append(double(v));
    json.insert(QStringLiteral("data"), data);
}

void Int64ArrayTranslator::fromJson(QJsonObject json)
{
    const QJsonArray data = json.value(QStringLiteral("data")).toArray();
    QVector<int64_t> values;
    values.reserve(data.size());
    for (const QJsonValue& v : data)
        values.append(toInt64(v.toDouble()));
    setArray(values);
}
