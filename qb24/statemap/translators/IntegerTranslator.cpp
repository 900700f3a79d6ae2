#include "statemap/translators/IntegerTranslator.h"

#include "statemap/base/StateMapLogging.h"
#include "statemap/translators/ControllerPayload.h"
#include "statemap/tree/Property.h"

#include <QtCore/QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using ControllerPayload::put;

// Cuts a float toward zero to an int, saturating at the int range; NaN gives 0.
int32_t truncToInt(double f)
{
    if (std::isnan(f))
        return 0;
    if (f >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (f <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(f);
}

// Rounds half away from zero (as lroundf does) into a wide integer; NaN gives 0 and the result is
// bounded so that later sums cannot overflow.
int64_t roundToWide(float f)
{
    if (std::isnan(f))
        return 0;
    const double bound = 1099511627776.0; // 2^40, far outside every int32 range
    const double r = std::round(static_cast<double>(f));
    return static_cast<int64_t>(std::clamp(r, -bound, bound));
}

// Clamps first to the maximum, then to the minimum, so that a minimum above the maximum wins (the
// same order the Integer state builder uses).
int32_t clampToRange(int64_t n, int32_t minimum, int32_t maximum)
{
    return static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(n, maximum), minimum));
}

} // namespace

IntegerTranslator::IntegerTranslator(Property* owner) : Translator(owner) {}

IntegerTranslator::~IntegerTranslator() = default;

State IntegerTranslator::ownState() const
{
    State state = getState();
    if (!isStateOfType(state, TypeCode)) {
        qCDebug(lcTranslator) << "Integer: Wrong Type";
        return State();
    }
    return state;
}

// ---- Requests
// ------------------------------------------------------------------------------------

State IntegerTranslator::applyRequest(const State& current, const State& request)
{
    if (!isStateOfType(current, TypeCode) || current.size() < PayloadSize)
        return current;

    int needed = -1;
    switch (request.type()) {
    case SetValueRequest: needed = 12; break;
    case RangeRequest: needed = 8; break;
    case StoreRequest: needed = 4; break;
    case RestoreRequest: needed = 0; break;
    case FlashingRequest:
    case EditableRequest: needed = 1; break;
    default: return current; // 1017 and every foreign code
    }
    if (request.size() < needed)
        return current;

    uint8_t* p = nullptr;
    State next = State::deepCopy(current, &p);
    switch (request.type()) {
    case SetValueRequest:
        put<int32_t>(p, State::ChangeTypeOffset, request.read<int32_t>(0));
        put<int32_t>(p, State::TakeOverTypeOffset, request.read<int32_t>(4));
        put<int32_t>(p, ValueOffset, request.read<int32_t>(8));
        break;
    case RangeRequest:
        put<int32_t>(p, MinimumOffset, request.read<int32_t>(0));
        put<int32_t>(p, MaximumOffset, request.read<int32_t>(4));
        put<int32_t>(p, State::ChangeTypeOffset, 0);
        put<int32_t>(p, State::TakeOverTypeOffset, 0);
        break;
    case StoreRequest:
        put<int32_t>(p, StoredValueOffset, request.read<int32_t>(0));
        put<int32_t>(p, State::ChangeTypeOffset, 5);
        break;
    case RestoreRequest:
        put<int32_t>(p, ValueOffset, current.read<int32_t>(StoredValueOffset));
        put<int32_t>(p, State::ChangeTypeOffset, 0);
        put<int32_t>(p, State::TakeOverTypeOffset, 0);
        break;
    case FlashingRequest:
        p[State::FlashingOffset] = request.read<uint8_t>(0);
        put<int32_t>(p, State::ChangeTypeOffset, 8);
        break;
    case EditableRequest:
        p[State::EditableOffset] = request.read<uint8_t>(0);
        put<int32_t>(p, State::ChangeTypeOffset, 5);
        break;
    }
    return next;
}

void IntegerTranslator::sendValueRequest(int32_t changeType, int32_t takeOverType, int32_t value)
{
    uint8_t* p = nullptr;
    State request = ControllerPayload::makeRequest(SetValueRequest, 12, p);
    put<int32_t>(p, 0, changeType);
    put<int32_t>(p, 4, takeOverType);
    put<int32_t>(p, 8, value);
    sendRequest(request);
}

void IntegerTranslator::setValue(float value, unsigned int takeOverType, unsigned int changeType)
{
    const State state = ownState();
    if (!state.isValid())
        return;
    if (!(value >= 0.0f && value <= 1.0f) && lcTranslator().isWarningEnabled()) {
        zul::refptr<Property> property = owner();
        qCWarning(lcTranslator).noquote()
            << "Invalid value send to:"
            << (property ? QString::fromStdString(property->getPath()) : QString())
            << ", value:" << value;
    }
    // A value that is not a number says nothing about where to go: it is treated as 0.
    if (std::isnan(value))
        value = 0.0f;
    const int32_t minimum = state.read<int32_t>(MinimumOffset);
    const int32_t maximum = state.read<int32_t>(MaximumOffset);
    const float width = static_cast<float>(int64_t(maximum) - int64_t(minimum));
    const int64_t v = roundToWide(static_cast<float>(minimum) + width * value);
    sendValueRequest(int32_t(changeType), int32_t(takeOverType), clampToRange(v, minimum, maximum));
}

void IntegerTranslator::setUnnormalized(int value)
{
    const State state = ownState();
    if (!state.isValid())
        return;
    sendValueRequest(0, 0,
                     clampToRange(value, state.read<int32_t>(MinimumOffset),
                                  state.read<int32_t>(MaximumOffset)));
}

void IntegerTranslator::setValueToDefault()
{
    const State state = ownState();
    if (!state.isValid())
        return;
    sendValueRequest(3, 0, state.read<int32_t>(DefaultValueOffset));
}

void IntegerTranslator::storeState()
{
    const State state = ownState();
    if (!state.isValid())
        return;
    sendRequest(ControllerPayload::makeValueRequest<int32_t>(StoreRequest,
                                                             state.read<int32_t>(ValueOffset)));
}

void IntegerTranslator::restoreState()
{
    if (!ownState().isValid())
        return;
    sendRequest(State(RestoreRequest));
}

void IntegerTranslator::setFlashing(bool flashing)
{
    sendRequest(ControllerPayload::makeValueRequest<uint8_t>(FlashingRequest, flashing ? 1 : 0));
}

void IntegerTranslator::setEditable(bool editable)
{
    sendRequest(ControllerPayload::makeValueRequest<uint8_t>(EditableRequest, editable ? 1 : 0));
}

void IntegerTranslator::step(int direction, float diff, float from, float to, bool roundRobin)
{
    const State state = ownState();
    if (!state.isValid())
        return;
    const int32_t minimum = state.read<int32_t>(MinimumOffset);
    const int32_t maximum = state.read<int32_t>(MaximumOffset);
    const int32_t current = state.read<int32_t>(ValueOffset);

    // The controller's range, cut to integers.
    const int32_t lo = truncToInt(from);
    const int32_t hi = truncToInt(to);
    const float span = static_cast<float>(int64_t(hi) - int64_t(lo));
    int64_t steps = roundToWide(static_cast<float>(lo) + span * diff) - lo;
    if (steps < 1)
        steps = 1;
    int64_t n = int64_t(current) + direction * steps;

    const int64_t width = int64_t(maximum) - int64_t(minimum) + 1;
    int32_t next;
    if (!roundRobin || width <= 0) {
        // Without wrap-around, and for an empty range (minimum above maximum) where there is
        // nothing to wrap within, the number is clamped.
        next = clampToRange(n, minimum, maximum);
    } else if (direction > 0) {
        next = static_cast<int32_t>(minimum + (n - minimum) % width);
    } else {
        next = static_cast<int32_t>(maximum + (n - maximum) % width);
    }
    sendValueRequest(direction > 0 ? 1 : 2, 0, next);
}

void IntegerTranslator::incValue(float diff, float rangeMax, float rangeMin, bool roundRobin, bool,
                                 double)
{
    step(+1, diff, rangeMin, rangeMax, roundRobin);
}

void IntegerTranslator::decValue(float diff, float rangeMin, float rangeMax, bool roundRobin, bool,
                                 double)
{
    step(-1, diff, rangeMin, rangeMax, roundRobin);
}

void IntegerTranslator::setRange(int minimumValue, int maximumValue)
{
    const State state = ownState();
    if (!state.isValid())
        return;
    const int32_t value = state.read<int32_t>(ValueOffset);
    if (value < minimumValue || value > maximumValue)
        sendValueRequest(0, 0, std::max(std::min(value, maximumValue), minimumValue));
    sendRequest([&] {
        uint8_t* p = nullptr;
        State request = ControllerPayload::makeRequest(RangeRequest, 8, p);
        put<int32_t>(p, 0, minimumValue);
        put<int32_t>(p, 4, maximumValue);
        return request;
    }());
}

void IntegerTranslator::setMinimum(int minimum)
{
    const State state = ownState();
    if (!state.isValid())
        return;
    setRange(minimum, state.read<int32_t>(MaximumOffset));
}

void IntegerTranslator::setMaximum(int maximum)
{
    const State state = ownState();
    if (!state.isValid())
        return;
    setRange(state.read<int32_t>(MinimumOffset), maximum);
}

void IntegerTranslator::setString(const QString& text)
{
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    if (ok)
        setUnnormalized(n);
}

// ---- Reads
// ---------------------------------------------------------------------------------------

float IntegerTranslator::value() const
{
    const State state = ownState();
    const int64_t minimum = state.read<int32_t>(MinimumOffset);
    const int64_t maximum = state.read<int32_t>(MaximumOffset);
    if (minimum == maximum)
        return 0.0f;
    return static_cast<float>(state.read<int32_t>(ValueOffset) - minimum) /
           static_cast<float>(maximum - minimum);
}

float IntegerTranslator::defaultValue() const
{
    return static_cast<float>(defaultIntValue());
}

int IntegerTranslator::unnormalizedValue() const
{
    return ownState().read<int32_t>(ValueOffset);
}

float IntegerTranslator::unnormalized() const
{
    return static_cast<float>(unnormalizedValue());
}

int IntegerTranslator::defaultIntValue() const
{
    return ownState().read<int32_t>(DefaultValueOffset);
}

int IntegerTranslator::minimum() const
{
    return ownState().read<int32_t>(MinimumOffset);
}

int IntegerTranslator::maximum() const
{
    return ownState().read<int32_t>(MaximumOffset);
}

int IntegerTranslator::lastChangeType() const
{
    return ownState().read<int32_t>(State::ChangeTypeOffset);
}

bool IntegerTranslator::flashing() const
{
    return ownState().read<uint8_t>(State::FlashingOffset) != 0;
}

bool IntegerTranslator::editable() const
{
    return ownState().read<uint8_t>(State::EditableOffset) != 0;
}

QString IntegerTranslator::toString() const
{
    // Printed from the integer itself: going through a float would change numbers beyond 2^24.
    return QString::number(unnormalizedValue());
}

// ---- Notification and JSON
// -----------------------------------------------------------------------

void IntegerTranslator::onStateChanged()
{
    emit valueChanged();
    emit defaultValueChanged();
    emit minimumChanged();
    emit maximumChanged();
    emit flashingChanged();
    emit editableChanged();
    emit stringChanged();
    Translator::onStateChanged();
}

void IntegerTranslator::toJson(QJsonObject& json, State state)
{
    int32_t value = 0;
    if (isStateOfType(state, TypeCode))
        value = state.read<int32_t>(ValueOffset);
    else
        qCDebug(lcTranslator) << "Integer: Wrong Type";
    json[QStringLiteral("value")] = value;
}

void IntegerTranslator::fromJson(QJsonObject json)
{
    setUnnormalized(truncToInt(json.value(QStringLiteral("value")).toDouble(0.0)));
}
