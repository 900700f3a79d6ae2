#include "statemap/translators/BufferTranslator.h"

#include "statemap/base/StateMapLogging.h"

BufferTranslator::BufferTranslator(Property* owner) : Translator(owner) {}

BufferTranslator::~BufferTranslator() = default;

int BufferTranslator::subType() const
{
    const State state = getState();
    if (!isStateOfType(state, StateType))
        qCDebug(lcTranslator, "Buffer: Wrong Type");
    return state.read<int32_t>(0);
}

const char* BufferTranslator::valueType() const
{
    return "DiscreteValue";
}

void BufferTranslator::onStateChanged()
{
    emit subTypeChanged();
    Translator::onStateChanged();
}

void BufferTranslator::toJson(QJsonObject& json, State state)
{
    Q_UNUSED(json);
    Q_UNUSED(state);
    qCritical("BufferTranslator::toJson()  was not implemented properly");
}

void BufferTranslator::fromJson(QJsonObject json)
{
    Q_UNUSED(json);
    qCritical("BufferTranslator::fromJson()  was not implemented properly");
}
