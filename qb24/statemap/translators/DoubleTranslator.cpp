#include "statemap/translators/DoubleTranslator.h"

#include "statemap/base/StateMapLogging.h"

#include <QtCore/QJsonValue>

#include <cmath>
#include <limits>

DoubleTranslator::DoubleTranslator(Property* owner) : Translator(owner) {}

DoubleTranslator::~DoubleTranslator() = default;

State DoubleTranslator::ownState() const
{
    State state = getState();
    if (!isStateOfType(state, TypeCode)) {
        qCDebug(lcTranslator) << "Double: Wrong Type";
        return State();
    }
    return state;
}

double DoubleTranslator::value() const
{
    return ownState().read<double>(0);
}

int DoubleTranslator::unnormalized() const
{
    const double v = value();
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<int>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

void DoubleTranslator::setValue(double value)
{
    if (!ownState().isValid())
        return;
    setWholeState(State::makeDouble(value));
}

void DoubleTranslator::onStateChanged()
{
    emit valueChanged();
    Translator::onStateChanged();
}

void DoubleTranslator::toJson(QJsonObject& json, State state)
{
    double value = 0.0;
    if (isStateOfType(state, TypeCode))
        value = state.read<double>(0);
    else
        qCDebug(lcTranslator) << "Double: Wrong Type";
    json[QStringLiteral("value")] = value;
}

void DoubleTranslator::fromJson(QJsonObject json)
{
    const double x = json.value(QStringLiteral("value")).toDouble(0.0);
    if (x != value())
        setValue(x);
}
