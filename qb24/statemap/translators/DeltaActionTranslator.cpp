#include "statemap/translators/DeltaActionTranslator.h"

#include "statemap/translators/ControllerPayload.h"

using ControllerPayload::put;
using namespace ControllerPayload;

namespace {

int32_t requestSize(int32_t type)
{
    switch (type) {
    case DeltaActionTranslator::SetValueRequest: return 12;
    case DeltaActionTranslator::IncrementRequest:
    case DeltaActionTranslator::DecrementRequest: return 16;
    case DeltaActionTranslator::FlashingRequest:
    case DeltaActionTranslator::EditableRequest:
    case DeltaActionTranslator::ShowSoftRequest: return 1;
    default: return 0;
    }
}

} // namespace

DeltaActionTranslator::DeltaActionTranslator(Property* owner) : Translator(owner) {}

DeltaActionTranslator::~DeltaActionTranslator() = default;

State DeltaActionTranslator::ownState() const
{
    State s = getState();
    return (s.type() == 7 && s.size() >= PayloadSize) ? s : State();
}

State DeltaActionTranslator::applyRequest(const State& current, const State& request)
{
    const int32_t type = request.type();
    if (type < SetValueRequest || type > ResetNonValueRequest)
        return current;
    if (current.type() != 7 || current.size() < PayloadSize || request.size() < requestSize(type))
        return current;

    uint8_t* p = nullptr;
    State next = State::deepCopy(current, &p);
    switch (type) {
    case SetValueRequest:
        put<float>(p, ValueOffset, request.read<float>(8));
        put<int32_t>(p, State::ChangeTypeOffset, request.read<int32_t>(0));
        put<int32_t>(p, State::TakeOverTypeOffset, request.read<int32_t>(4));
        break;
    case IncrementRequest:
    case DecrementRequest: {
        const float step = request.read<float>(0);
        put<float>(p, ValueOffset, step);
        put<double>(p, TimeOffset, request.read<double>(8));
        put<int32_t>(p, State::ChangeTypeOffset, step > 0.0f ? Increment : Decrement);
        put<int32_t>(p, State::TakeOverTypeOffset, 0);
        break;
    }
    case FlashingRequest:
        p[State::FlashingOffset] = request.read<uint8_t>(0);
        put<int32_t>(p, State::ChangeTypeOffset, FlashingChange);
        break;
    case EditableRequest:
        p[State::EditableOffset] = request.read<uint8_t>(0);
        put<int32_t>(p, State::ChangeTypeOffset, EditableChange);
        break;
    case ShowSoftRequest:
        p[State::ShowSoftOffset] = request.read<uint8_t>(0);
        put<int32_t>(p, State::ChangeTypeOffset, SoftChange);
        break;
    case RestoreRequest:
        put<float>(p, ValueOffset, 0.0f);
        put<int32_t>(p, State::ChangeTypeOffset, ValueSet);
        put<int32_t>(p, State::TakeOverTypeOffset, 0);
        break;
    case MarkTakenOverRequest:
        p[State::TakeOverFlagOffset] = 1;
        p[State::ShowSoftOffset] = 0;
        put<int32_t>(p, State::ChangeTypeOffset, SoftChange);
        put<int32_t>(p, State::TakeOverTypeOffset, 0);
        break;
    case ResetNonValueRequest:
        p[State::EditableOffset] = 1;
        p[State::TakeOverFlagOffset] = 1;
        p[State::ShowSoftOffset] = 0;
        put<int32_t>(p, State::ChangeTypeOffset, SoftChange);
        put<int32_t>(p, State::TakeOverTypeOffset, 0);
        break;
    default: break;
    }
    return next;
}

// ---- Requests
// --------------------------------------------------------------------------------------

void DeltaActionTranslator::setValue(uint takeOverType, uint changeType, float value)
{
    uint8_t* p = nullptr;
    State request = ControllerPayload::makeRequest(SetValueRequest, 12, p);
    put<int32_t>(p, 0, int32_t(changeType));
    put<int32_t>(p, 4, int32_t(takeOverType));
    put<float>(p, 8, value);
    sendRequest(request);
}

void DeltaActionTranslator::setValue(float value, uint takeOverType, uint changeType)
{
    setValue(takeOverType, changeType, value);
}

void DeltaActionTranslator::sendStep(int32_t type, float step, float limit, double timestamp)
{
    uint8_t* p = nullptr;
    State request = ControllerPayload::makeRequest(type, 16, p);
    put<float>(p, 0, step);
    put<float>(p, 4, limit);
    put<double>(p, 8, timestamp);
    sendRequest(request);
}

void DeltaActionTranslator::incValue(bool, bool, float diff, float limit, float, double timestamp)
{
    sendStep(IncrementRequest, diff, limit, timestamp);
}

void DeltaActionTranslator::decValue(bool, bool, float diff, float limit, float, double timestamp)
{
    sendStep(DecrementRequest, -diff, limit, timestamp);
}

void DeltaActionTranslator::incValue(float diff, float limit, float lowLimit, bool roundRobin,
                                     bool unNormalized, double timestamp)
{
    incValue(roundRobin, unNormalized, diff, limit, lowLimit, timestamp);
}

void DeltaActionTranslator::decValue(float diff, float limit, float highLimit, bool roundRobin,
                                     bool unNormalized, double timestamp)
{
    decValue(roundRobin, unNormalized, diff, limit, highLimit, timestamp);
}

void DeltaActionTranslator::setValueToDefault()
{
    setValue(0u, uint(BackToDefault), 0.0f);
}

void DeltaActionTranslator::restoreState()
{
    sendRequest(State(RestoreRequest));
}

void DeltaActionTranslator::resetNonValueRelated()
{
    sendRequest(State(ResetNonValueRequest));
}

void DeltaActionTranslator::setFlashing(bool flashing)
{
    sendRequest(ControllerPayload::makeValueRequest<uint8_t>(FlashingRequest, flashing ? 1 : 0));
}

void DeltaActionTranslator::setEditable(bool editable)
{
    sendRequest(ControllerPayload::makeValueRequest<uint8_t>(EditableRequest, editable ? 1 : 0));
}

void DeltaActionTranslator::setShowSoft(bool showSoft)
{
    sendRequest(ControllerPayload::makeValueRequest<uint8_t>(ShowSoftRequest, showSoft ? 1 : 0));
}

// ---- Reads
// -----------------------------------------------------------------------------------------

float DeltaActionTranslator::value() const
{
    return ownState().read<float>(ValueOffset);
}

float DeltaActionTranslator::unnormalized() const
{
    return value();
}

const char* DeltaActionTranslator::valueType() const
{
    return "ContinuousValue";
}

QString DeltaActionTranslator::string() const
{
    const State s = ownState();
    if (!s.isValid())
        return QString();
    return QString::number(double(s.read<float>(ValueOffset)), 'g', 6);
}

QString DeltaActionTranslator::toString() const
{
    return string();
}

int DeltaActionTranslator::lastChangeType() const
{
    return ownState().read<int32_t>(State::ChangeTypeOffset);
}

bool DeltaActionTranslator::flashing() const
{
    return ownState().read<uint8_t>(State::FlashingOffset) != 0;
}

bool DeltaActionTranslator::editable() const
{
    return ownState().read<uint8_t>(State::EditableOffset) != 0;
}

double DeltaActionTranslator::lastChangeTime() const
{
    return ownState().read<double>(TimeOffset);
}

// ---- Notification and JSON
// ------------------------------------------------------------------------

void DeltaActionTranslator::onStateChanged()
{
    emit valueChanged();
    emit stringChanged();
    emit flashChanged();
    Translator::onStateChanged();
}

void DeltaActionTranslator::toJson(QJsonObject&, State) {}

void DeltaActionTranslator::fromJson(QJsonObject) {}
