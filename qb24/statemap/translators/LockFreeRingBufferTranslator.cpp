#include "statemap/translators/LockFreeRingBufferTranslator.h"

LockFreeRingBufferTranslator::LockFreeRingBufferTranslator(Property* owner) : Translator(owner) {}

LockFreeRingBufferTranslator::~LockFreeRingBufferTranslator() = default;

State LockFreeRingBufferTranslator::applyRequest(const State& current, const State& request)
{
    Q_UNUSED(request);
    emit changed();
    return current;
}

void LockFreeRingBufferTranslator::notifyRecordsWaiting()
{
    sendRequest(State());
}

void LockFreeRingBufferTranslator::toJson(QJsonObject& json, State state)
{
    Q_UNUSED(json);
    Q_UNUSED(state);
    qCritical("LockFreeRingBufferTranslator::toJson()  was not implemented properly");
}

void LockFreeRingBufferTranslator::fromJson(QJsonObject json)
{
    Q_UNUSED(json);
    qCritical("LockFreeRingBufferTranslator::fromJson()  was not implemented properly");
}
