#include "statemap/translators/NormalizedFloatTranslator.h"

#include "statemap/base/StateMapLogging.h"
#include "statemap/translators/ControllerPayload.h"
#include "statemap/translators/NormalizedFloatCurve.h"
#include "statemap/translators/ValueFormat.h"

#include <QtCore/QJsonValue>
#include <QtCore/QLocale>

#include <cmath>
#include <cstring>

using ControllerPayload::put;
using namespace ControllerPayload;

namespace {

constexpr int32_t kKeepChangeType = -1;
constexpr int kSetValueRequestSize = 20;
constexpr float kTakeOverDistance = 0.05f;
constexpr double kJsonTolerance = 1.1920929e-7; // single-precision epsilon

using C = NormalizedFloatCurve;

int32_t requestSize(int32_t type)
{
    switch (type) {
    case NormalizedFloatTranslator::SetValueRequest: return kSetValueRequestSize;
    case NormalizedFloatTranslator::DefaultValueRequest:
    case NormalizedFloatTranslator::StoreRequest:
    case NormalizedFloatTranslator::StepRequest:
    case NormalizedFloatTranslator::SoftValueRequest:
    case NormalizedFloatTranslator::GridRequest: return 4;
    case NormalizedFloatTranslator::FlashingRequest:
    case NormalizedFloatTranslator::EditableRequest:
    case NormalizedFloatTranslator::ShowSoftRequest: return 1;
    case NormalizedFloatTranslator::RangeRequest: return 8;
    case NormalizedFloatTranslator::FormatRequest: return NormalizedFloatTranslator::FormatWidth;
    default: return 0;
    }
}

// Soft take-over of a value request: a hardware control whose position differs from the value only
// takes the value over when it comes close to it or moves across it.
void applyValueRequest(const State& current, const State& request, uint8_t* p)
{
    using T = NormalizedFloatTranslator;
    const int32_t changeType = request.read<int32_t>(0);
    const uint32_t rawTakeOver = request.read<uint32_t>(4);
    const float x = request.read<float>(8);
    const double time = request.read<double>(12);

    const uint32_t takeOver = rawTakeOver & ~T::kForceTakeOver;
    const bool forced = (rawTakeOver & T::kForceTakeOver) != 0;
    const float v = current.read<float>(T::ValueOffset);
    const float soft = current.read<float>(T::SoftValueOffset);
    const int64_t previous = current.read<int32_t>(State::TakeOverTypeOffset);
    const bool takenOver = current.read<uint8_t>(State::TakeOverFlagOffset) != 0;

    if (takeOver == 0) {
        // Not from hardware: the value follows; a control that was driving it has to pick it up
        // again.
        put<float>(p, T::ValueOffset, x);
        if (previous > 1)
            p[State::TakeOverFlagOffset] = 0;
        else if (takenOver)
            put<float>(p, T::SoftValueOffset, x);
    } else if (takeOver == 1 || forced) {
        put<float>(p, T::ValueOffset, x);
        put<float>(p, T::SoftValueOffset, x);
        p[State::TakeOverFlagOffset] = 1;
        p[State::ShowSoftOffset] = 1;
    } else if (int64_t(takeOver) != previous) {
        // Another control, or the first report of this one: taken over only when it is close.
        p[State::TakeOverFlagOffset] = 0;
        const float distance = x - v;
        if (std::fabs(distance) < double(kTakeOverDistance)) {
            put<float>(p, T::ValueOffset, x);
            p[State::TakeOverFlagOffset] = 1;
            p[State::ShowSoftOffset] = 0;
        } else {
            p[State::ShowSoftOffset] = 1;
        }
        put<float>(p, T::SoftValueOffset, x);
    } else if (takenOver) {
        put<float>(p, T::ValueOffset, x);
        p[State::ShowSoftOffset] = 1;
        put<float>(p, T::SoftValueOffset, x);
    } else {
        // The same control, not yet taken over: it picks the value up when its move from the last
        // position to this one reaches the value.
        const bool pickUp = (x > v) ? (soft <= v) : (soft >= v);
        if (pickUp) {
            put<float>(p, T::ValueOffset, x);
            p[State::TakeOverFlagOffset] = 1;
        }
        put<float>(p, T::SoftValueOffset, x);
    }

    if (changeType != kKeepChangeType)
        put<int32_t>(p, State::ChangeTypeOffset, changeType);
    put<int32_t>(p, State::TakeOverTypeOffset, int32_t(takeOver));
    put<double>(p, T::TimeOffset, time);
}

} // namespace

NormalizedFloatTranslator::NormalizedFloatTranslator(Property* owner) : Translator(owner) {}

NormalizedFloatTranslator::~NormalizedFloatTranslator() = default;

bool NormalizedFloatTranslator::isOwnStateType(const State& state) const
{
    return state.type() == 0;
}

State NormalizedFloatTranslator::ownState() const
{
    State s = getState();
    if (isOwnStateType(s) && s.size() >= PayloadSize)
        return s;
    if (s.isValid())
        qCDebug(lcTranslator) << "NormalizedFloat: Wrong Type";
    return State();
}

// ---- Conversions
// -----------------------------------------------------------------------------------

float NormalizedFloatTranslator::toUnnormalized(const State& state, float x) const
{
    const float u = C::display(state.read<int32_t>(CurveOffset), state.read<float>(MinimumOffset),
                               state.read<float>(MaximumOffset), x);
    return C::roundToGrid(u, state.read<float>(GridOffset));
}

float NormalizedFloatTranslator::toNormalized(const State& state, float u) const
{
    return C::normalize(state.read<int32_t>(CurveOffset), state.read<float>(MinimumOffset),
                        state.read<float>(MaximumOffset), u);
}

QString NormalizedFloatTranslator::valueText(const State& state) const
{
    if (!isOwnStateType(state) || state.size() < PayloadSize)
        return QString();
    const char* field = reinterpret_cast<const char*>(state.data() + FormatOffset);
    const QByteArray format(field, int(strnlen(field, FormatWidth)));
    const float x = state.read<float>(ValueOffset);
    return C::valueText(state.read<int32_t>(CurveOffset), state.read<float>(MinimumOffset),
                        state.read<float>(MaximumOffset), format, x, toUnnormalized(state, x));
}

// ---- Applying requests
// ---------------------------------------------------------------------------

State NormalizedFloatTranslator::applyRequest(const State& current, const State& request)
{
    const int32_t type = request.type();
    if (type < SetValueRequest || type > GridRequest)
        return current;
    if (!isOwnStateType(current) || current.size() < PayloadSize)
        return current;
    // A request too short for its fields is ignored rather than read past its end.
    if (request.size() < requestSize(type))
        return current;

    uint8_t* p = nullptr;
    State next = State::deepCopy(current, &p);
    const float x = request.read<float>(0);
    const uint8_t b = request.read<uint8_t>(0);

    switch (type) {
    case SetValueRequest: applyValueRequest(current, request, p); break;
    case DefaultValueRequest:
        put<float>(p, DefaultValueOffset, x);
        put<int32_t>(p, State::ChangeTypeOffset, BackToDefault);
        put<int32_t>(p, State::TakeOverTypeOffset, 0);
        break;
    case StoreRequest:
        put<float>(p, StoredValueOffset, x);
        put<int32_t>(p, State::ChangeTypeOffset, EditableOrStore);
        break;
    case RestoreRequest:
        put<float>(p, ValueOffset, current.read<float>(StoredValueOffset));
        put<int32_t>(p, State::ChangeTypeOffset, ValueSet);
        put<int32_t>(p, State::TakeOverTypeOffset, 0);
        break;
    case FlashingRequest:
        p[State::FlashingOffset] = b;
        put<int32_t>(p, State::ChangeTypeOffset, FlashingChange);
        break;
    case EditableRequest:
        p[State::EditableOffset] = b;
        put<int32_t>(p, State::ChangeTypeOffset, EditableOrStore);
        break;
    case ShowSoftRequest:
        p[State::ShowSoftOffset] = b;
        put<int32_t>(p, State::ChangeTypeOffset, SoftChange);
        break;
    case RangeRequest: {
        // The displayed value stays where it was as far as the new range allows. The new position
        // uses the curve table of the payload directly, not a subclass's conversion.
        const float newMinimum = request.read<float>(0);
        const float newMaximum = request.read<float>(4);
        const float u = toUnnormalized(current, current.read<float>(ValueOffset));
        put<float>(p, ValueOffset,
                   C::normalize(current.read<int32_t>(CurveOffset), newMinimum, newMaximum, u));
        put<float>(p, MinimumOffset, newMinimum);
        put<float>(p, MaximumOffset, newMaximum);
        put<int32_t>(p, State::ChangeTypeOffset, ValueSet);
        put<int32_t>(p, State::TakeOverTypeOffset, 0);
        break;
    }
    case StepRequest:
        put<float>(p, ValueOffset, C::clampUnit(current.read<float>(ValueOffset) + x));
        put<int32_t>(p, State::ChangeTypeOffset, x > 0.0f ? Increment : Decrement);
        put<int32_t>(p, State::TakeOverTypeOffset, 0);
        break;
    case MarkTakenOverRequest:
        p[State::TakeOverFlagOffset] = 1;
        p[State::ShowSoftOffset] = 0;
        put<int32_t>(p, State::ChangeTypeOffset, SoftChange);
        put<int32_t>(p, State::TakeOverTypeOffset, 0);
        break;
    case ClearTakenOverRequest:
        p[State::TakeOverFlagOffset] = 0;
        put<int32_t>(p, State::ChangeTypeOffset, SoftChange);
        break;
    case ResetNonValueRequest:
        p[State::TakeOverFlagOffset] = 1;
        p[State::ShowSoftOffset] = 0;
        put<int32_t>(p, State::ChangeTypeOffset, ValueSet);
        put<int32_t>(p, State::TakeOverTypeOffset, 0);
        break;
    case FormatRequest:
        std::memcpy(p + FormatOffset, request.data(), FormatWidth);
        p[FormatOffset + FormatWidth - 1] = 0; // the field always stays zero-terminated
        put<int32_t>(p, State::ChangeTypeOffset, ValueSet);
        break;
    case SoftValueRequest:
        put<float>(p, SoftValueOffset, x);
        p[State::TakeOverFlagOffset] = 0;
        put<int32_t>(p, State::ChangeTypeOffset, SoftChange);
        break;
    case GridRequest: {
        const float previousGrid = current.read<float>(GridOffset);
        put<float>(p, GridOffset, x);
        if (x != previousGrid && x > 0.0f) {
            // Move to the nearest step of the new grid; `next` already carries the new grid.
            const float u = toUnnormalized(next, next.read<float>(ValueOffset));
            put<float>(p, ValueOffset, toNormalized(next, u));
        }
        break;
    }
    default: break;
    }
    return next;
}

bool NormalizedFloatTranslator::isCombinable(const State& earlier, const State& later) const
{
    return earlier.type() == SetValueRequest && later.type() == SetValueRequest &&
           earlier.read<int32_t>(0) == later.read<int32_t>(0) &&
           earlier.read<uint32_t>(4) == later.read<uint32_t>(4);
}

// ---- Building requests
// ---------------------------------------------------------------------------

void NormalizedFloatTranslator::sendValueRequest(int32_t changeType, uint takeOverType, float value,
                                                 double time)
{
    uint8_t* p = nullptr;
    State request = ControllerPayload::makeRequest(SetValueRequest, kSetValueRequestSize, p);
    put<int32_t>(p, 0, changeType);
    put<uint32_t>(p, 4, takeOverType);
    put<float>(p, 8, value);
    put<double>(p, 12, time);
    sendRequest(request);
}

void NormalizedFloatTranslator::setValue(uint takeOverType, uint changeType, float value)
{
    const State s = ownState();
    if (!s.isValid())
        return;
    float v = C::clampUnit(value);
    if (s.read<float>(GridOffset) > 0.0f)
        v = toNormalized(s, toUnnormalized(s, v));
    sendValueRequest(int32_t(changeType), takeOverType, v, 0.0);
}

void NormalizedFloatTranslator::setValue(float value, uint takeOverType, uint changeType)
{
    setValue(takeOverType, changeType, value);
}

void NormalizedFloatTranslator::setUnnormalized(uint changeType, float value)
{
    const State s = ownState();
    if (!s.isValid())
        return;
    const float u = C::roundToGrid(value, s.read<float>(GridOffset));
    sendValueRequest(int32_t(changeType), 0, toNormalized(s, u), 0.0);
}

void NormalizedFloatTranslator::setValueToDefault()
{
    const State s = ownState();
    if (!s.isValid())
        return;
    sendValueRequest(BackToDefault, 0, s.read<float>(DefaultValueOffset), 0.0);
}

void NormalizedFloatTranslator::incValue(bool roundRobin, bool unNormalized, float diff,
                                         float limit, float lowLimit, double timestamp)
{
    Q_UNUSED(roundRobin);
    Q_UNUSED(lowLimit);
    const State s = ownState();
    if (!s.isValid())
        return;
    const float value = s.read<float>(ValueOffset);
    if (s.read<int32_t>(CurveOffset) != C::Linear) {
        // Non-linear curves step in normalised units, without grid or time stamp.
        const float v = C::clampUnit(std::min(value + diff, limit));
        sendValueRequest(Increment, 0, v, 0.0);
        return;
    }
    const float range = s.read<float>(MaximumOffset) - s.read<float>(MinimumOffset);
    float u = toUnnormalized(s, value) + (unNormalized ? diff : diff * range);
    u = C::roundToGrid(u, s.read<float>(GridOffset));
    const float v = C::clampUnit(std::min(toNormalized(s, u), limit));
    sendValueRequest(Increment, 0, v, timestamp);
}

void NormalizedFloatTranslator::decValue(bool roundRobin, bool unNormalized, float diff,
                                         float limit, float highLimit, double timestamp)
{
    Q_UNUSED(roundRobin);
    Q_UNUSED(highLimit);
    const State s = ownState();
    if (!s.isValid())
        return;
    const float value = s.read<float>(ValueOffset);
    // Here `limit` is the lower bound.
    if (s.read<int32_t>(CurveOffset) != C::Linear) {
        const float v = C::clampUnit(std::max(value - diff, limit));
        sendValueRequest(Decrement, 0, v, 0.0);
        return;
    }
    const float range = s.read<float>(MaximumOffset) - s.read<float>(MinimumOffset);
    float u = toUnnormalized(s, value) - (unNormalized ? diff : diff * range);
    u = C::roundToGrid(u, s.read<float>(GridOffset));
    const float v = C::clampUnit(std::max(toNormalized(s, u), limit));
    sendValueRequest(Decrement, 0, v, timestamp);
}

void NormalizedFloatTranslator::incValue(float diff, float limit, float lowLimit, bool roundRobin,
                                         bool unNormalized, double timestamp)
{
    incValue(roundRobin, unNormalized, diff, limit, lowLimit, timestamp);
}

void NormalizedFloatTranslator::decValue(float diff, float limit, float highLimit, bool roundRobin,
                                         bool unNormalized, double timestamp)
{
    decValue(roundRobin, unNormalized, diff, limit, highLimit, timestamp);
}

void NormalizedFloatTranslator::inc(float delta)
{
    sendRequest(ControllerPayload::makeValueRequest<float>(StepRequest, delta));
}

void NormalizedFloatTranslator::dec(float delta)
{
    sendRequest(ControllerPayload::makeValueRequest<float>(StepRequest, -delta));
}

void NormalizedFloatTranslator::setDefaultValue(float value)
{
    sendRequest(
        ControllerPayload::makeValueRequest<float>(DefaultValueRequest, C::clampUnit(value)));
}

void NormalizedFloatTranslator::setSoftValue(float value)
{
    sendRequest(ControllerPayload::makeValueRequest<float>(SoftValueRequest, C::clampUnit(value)));
}

void NormalizedFloatTranslator::storeState()
{
    sendRequest(ControllerPayload::makeValueRequest<float>(StoreRequest, value()));
}

void NormalizedFloatTranslator::restoreState()
{
    sendRequest(State(RestoreRequest));
}

void NormalizedFloatTranslator::markTakenOver()
{
    sendRequest(State(MarkTakenOverRequest));
}

void NormalizedFloatTranslator::clearTakenOver()
{
    sendRequest(State(ClearTakenOverRequest));
}

void NormalizedFloatTranslator::resetNonValueRelated()
{
    sendRequest(State(ResetNonValueRequest));
}

void NormalizedFloatTranslator::setFlashing(bool flashing)
{
    sendRequest(ControllerPayload::makeValueRequest<uint8_t>(FlashingRequest, flashing ? 1 : 0));
}

void NormalizedFloatTranslator::setEditable(bool editable)
{
    sendRequest(ControllerPayload::makeValueRequest<uint8_t>(EditableRequest, editable ? 1 : 0));
}

void NormalizedFloatTranslator::setShowSoft(bool showSoft)
{
    sendRequest(ControllerPayload::makeValueRequest<uint8_t>(ShowSoftRequest, showSoft ? 1 : 0));
}

void NormalizedFloatTranslator::setRange(float minimum, float maximum)
{
    uint8_t* p = nullptr;
    State request = ControllerPayload::makeRequest(RangeRequest, 8, p);
    put<float>(p, 0, minimum);
    put<float>(p, 4, maximum);
    sendRequest(request);
}

void NormalizedFloatTranslator::setMinimum(float minimum)
{
    const State s = ownState();
    if (s.isValid())
        setRange(minimum, s.read<float>(MaximumOffset));
}

void NormalizedFloatTranslator::setMaximum(float maximum)
{
    const State s = ownState();
    if (s.isValid())
        setRange(s.read<float>(MinimumOffset), maximum);
}

void NormalizedFloatTranslator::setGrid(float grid)
{
    sendRequest(ControllerPayload::makeValueRequest<float>(GridRequest, grid));
}

void NormalizedFloatTranslator::setFormat(const QString& format)
{
    const QByteArray utf8 = format.toUtf8();
    if (utf8.size() > ValueFormat::kMaxLength) {
        qCWarning(lcTranslator).noquote().nospace()
            << "Format refused, longer than " << ValueFormat::kMaxLength << " bytes ( " << format
            << " )";
        return;
    }
    if (!ValueFormat::isUsable(utf8)) {
        qCWarning(lcTranslator).noquote().nospace()
            << "Format refused, only one numeric conversion is allowed ( " << format << " )";
        return;
    }
    uint8_t* p = nullptr;
    State request = ControllerPayload::makeRequest(FormatRequest, FormatWidth, p);
    std::memcpy(p, utf8.constData(), size_t(utf8.size()));
    sendRequest(request);
}

void NormalizedFloatTranslator::setString(const QString& text)
{
    if (!ownState().isValid())
        return;
    const QLocale locale;
    QString typed = text.trimmed();
    typed.replace(QLatin1Char(','), locale.decimalPoint());
    typed.replace(QLatin1Char('.'), locale.decimalPoint());
    bool ok = false;
    const float number = locale.toFloat(typed, &ok);
    if (ok)
        setUnnormalized(0u, number);
    else
        emit stringChanged(); // views show the current text again
}

// ---- Reads
// -----------------------------------------------------------------------------------------

float NormalizedFloatTranslator::value() const
{
    return ownState().read<float>(ValueOffset);
}

float NormalizedFloatTranslator::defaultValue() const
{
    return ownState().read<float>(DefaultValueOffset);
}

float NormalizedFloatTranslator::softValue() const
{
    return ownState().read<float>(SoftValueOffset);
}

bool NormalizedFloatTranslator::showSoft() const
{
    return ownState().read<uint8_t>(State::ShowSoftOffset) != 0;
}

const char* NormalizedFloatTranslator::valueType() const
{
    return "ContinuousValue";
}

QString NormalizedFloatTranslator::string() const
{
    return valueText(ownState());
}

QString NormalizedFloatTranslator::toString() const
{
    return string();
}

int NormalizedFloatTranslator::lastChangeType() const
{
    return ownState().read<int32_t>(State::ChangeTypeOffset);
}

int NormalizedFloatTranslator::lastTakeOverType() const
{
    return ownState().read<int32_t>(State::TakeOverTypeOffset);
}

bool NormalizedFloatTranslator::flashing() const
{
    return ownState().read<uint8_t>(State::FlashingOffset) != 0;
}

bool NormalizedFloatTranslator::editable() const
{
    return ownState().read<uint8_t>(State::EditableOffset) != 0;
}

float NormalizedFloatTranslator::unnormalized() const
{
    const State s = ownState();
    return s.isValid() ? toUnnormalized(s, s.read<float>(ValueOffset)) : 0.0f;
}

float NormalizedFloatTranslator::minimum() const
{
    return ownState().read<float>(MinimumOffset);
}

float NormalizedFloatTranslator::maximum() const
{
    return ownState().read<float>(MaximumOffset);
}

QString NormalizedFloatTranslator::format() const
{
    return ControllerPayload::readText(ownState(), FormatOffset, FormatWidth);
}

float NormalizedFloatTranslator::grid() const
{
    return ownState().read<float>(GridOffset);
}

double NormalizedFloatTranslator::lastChangeTime() const
{
    return ownState().read<double>(TimeOffset);
}

float NormalizedFloatTranslator::zeroValue() const
{
    const State s = ownState();
    return s.isValid() ? C::clampUnit(toNormalized(s, 0.0f)) : 0.0f;
}

// ---- Notification and JSON
// ------------------------------------------------------------------------

void NormalizedFloatTranslator::onStateChanged()
{
    emit valueChanged();
    emit stringChanged();
    emit softValueChanged();
    emit flashChanged();
    emit editableChanged();
    emit showSoftChanged();
    emit minimumChanged();
    emit maximumChanged();
    emit defaultValueChanged();
    emit formatChanged();
    emit gridChanged();
    Translator::onStateChanged();
}

void NormalizedFloatTranslator::toJson(QJsonObject& json, State state)
{
    // Only the displayed value is saved, so a file survives changes of range or curve.
    if (!isOwnStateType(state) || state.size() < PayloadSize)
        return;
    json[QStringLiteral("value")] = double(toUnnormalized(state, state.read<float>(ValueOffset)));
}

void NormalizedFloatTranslator::fromJson(QJsonObject json)
{
    const QJsonValue v = json.value(QStringLiteral("value"));
    const double u = v.isDouble() ? v.toDouble() : 0.0;
    if (std::fabs(u - double(unnormalized())) >= kJsonTolerance)
        setUnnormalized(0u, float(u));
}
