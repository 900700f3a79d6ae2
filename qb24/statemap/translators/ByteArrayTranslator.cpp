#include "statemap/translators/ByteArrayTranslator.h"

#include "statemap/base/StateMapLogging.h"

#include <QtCore/QJsonValue>

#include <cstring>

namespace {

QByteArray bytesOf(const State& state)
{
    if (!state.data() || state.size() <= 0)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(state.data()), state.size());
}

} // namespace

ByteArrayTranslator::ByteArrayTranslator(Property* owner) : Translator(owner) {}

ByteArrayTranslator::~ByteArrayTranslator() = default;

State ByteArrayTranslator::makeState(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return State(StateType);
    uint8_t* p = nullptr;
    State state(StateType, bytes.size(), p);
    std::memcpy(p, bytes.constData(), size_t(bytes.size()));
    return state;
}

// Readers of another kind still convert whatever payload the state has.
State ByteArrayTranslator::readState() const
{
    State state = getState();
    if (!isStateOfType(state, StateType))
        qCDebug(lcTranslator, "ByteArray: Wrong Type");
    return state;
}

QByteArray ByteArrayTranslator::bytearray() const
{
    return bytesOf(readState());
}

qulonglong ByteArrayTranslator::size() const
{
    return qulonglong(bytesOf(readState()).size());
}

void ByteArrayTranslator::setBytearray(const QByteArray& bytes)
{
    if (!isStateOfType(readState(), StateType))
        return;
    setWholeState(makeState(bytes));
}

void ByteArrayTranslator::onStateChanged()
{
    emit valueChanged();
    Translator::onStateChanged();
}

void ByteArrayTranslator::toJson(QJsonObject& json, State state)
{
    json.insert(QStringLiteral("state"), QString::fromLatin1(bytesOf(state).toBase64()));
}

void ByteArrayTranslator::fromJson(QJsonObject json)
{
    const QByteArray text = json.value(QStringLiteral("state")).toString().toUtf8();
    setBytearray(QByteArray::fromBase64(text));
}
