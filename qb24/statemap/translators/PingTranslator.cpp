#include "statemap/translators/PingTranslator.h"

#include "statemap/base/StateMapLogging.h"
#include "statemap/translators/ControllerPayload.h"

namespace {

bool isPingState(const State& state)
{
    return state.type() == PingTranslator::TypeCode && state.size() >= PingTranslator::PayloadSize;
}

} // namespace

PingTranslator::PingTranslator(Property* owner) : Translator(owner) {}

PingTranslator::~PingTranslator() = default;

State PingTranslator::makeState(int32_t toTime, int32_t fromTime)
{
    uint8_t* p = nullptr;
    State state(TypeCode, PayloadSize, p);
    ControllerPayload::put<int32_t>(p, ToTimeOffset, toTime);
    ControllerPayload::put<int32_t>(p, FromTimeOffset, fromTime);
    return state;
}

State PingTranslator::applyRequest(const State& current, const State& request)
{
    if (!isPingState(current))
        return current;
    uint8_t* p = nullptr;
    State next = State::deepCopy(current, &p);
    if (request.type() == PingRequest && request.size() >= 4) {
        ControllerPayload::put<int32_t>(p, FromTimeOffset, 1);
        ControllerPayload::put<int32_t>(p, ToTimeOffset, ~request.read<int32_t>(0));
    }
    return next;
}

void PingTranslator::onStateChanged()
{
    const State state = getState();
    if (isPingState(state)) {
        uint8_t* p = nullptr;
        State copy = State::deepCopy(state, &p);
        const int32_t from = state.read<int32_t>(FromTimeOffset);
        if (from < 0 && from > INT32_MIN)
            ControllerPayload::put<int32_t>(p, FromTimeOffset, from - 1);
        replaceState(copy);
    }
    emit timeChanged();
    Translator::onStateChanged();
}

void PingTranslator::ping()
{
    sendRequest(ControllerPayload::makeValueRequest<int32_t>(PingRequest, -1));
}

int PingTranslator::toTime() const
{
    const State state = getState();
    return isPingState(state) ? state.read<int32_t>(ToTimeOffset) : 0;
}

int PingTranslator::fromTime() const
{
    const State state = getState();
    return isPingState(state) ? state.read<int32_t>(FromTimeOffset) : 0;
}

void PingTranslator::toJson(QJsonObject&, State)
{
    // Serialising a ping property is a programming error; it is reported, not fatal.
    qCCritical(lcTranslator) << "PingTranslator::toJson()  was not implemented properly";
}

void PingTranslator::fromJson(QJsonObject)
{
    qCCritical(lcTranslator) << "PingTranslator::fromJson()  was not implemented properly";
}
