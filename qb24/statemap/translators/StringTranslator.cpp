#include "statemap/translators/StringTranslator.h"

#include "statemap/base/StateMapLogging.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonValue>

#include <cstring>

namespace {

// Text bytes of a type 8 payload: everything but the two flag bytes.
int textLength(const State& state)
{
    return state.size() >= 2 ? state.size() - 2 : 0;
}

// A text State with the given flags.
State buildText(const QByteArray& utf8, uint8_t resend, uint8_t editable)
{
    uint8_t* p = nullptr;
    State state(StringTranslator::StateType, utf8.size() + 2, p);
    if (!utf8.isEmpty())
        std::memcpy(p, utf8.constData(), size_t(utf8.size()));
    p[utf8.size()] = resend ? 1 : 0;
    p[utf8.size() + 1] = editable ? 1 : 0;
    return state;
}

uint8_t resendOf(const State& state)
{
    return state.size() >= 2 && state.read<uint8_t>(state.size() - 2) ? 1 : 0;
}

// A payload too short to hold the flags counts as editable, like the empty text.
uint8_t editableOf(const State& state)
{
    return state.size() >= 2 ? (state.read<uint8_t>(state.size() - 1) ? 1 : 0) : 1;
}

QString decodeUpToZero(const State& state)
{
    const int length = textLength(state);
    if (length < 1 || !state.data())
        return QString();
    const char* text = reinterpret_cast<const char*>(state.data());
    const void* zero = std::memchr(text, 0, size_t(length));
    const int n = zero ? int(static_cast<const char*>(zero) - text) : length;
    return QString::fromUtf8(text, n);
}

} // namespace

StringTranslator::StringTranslator(Property* owner) : Translator(owner) {}

StringTranslator::~StringTranslator() = default;

bool StringTranslator::currentText(State& out) const
{
    out = getState();
    if (isStateOfType(out, StateType))
        return true;
    qCDebug(lcTranslator, "String: Wrong Type");
    return false;
}

QString StringTranslator::toString() const
{
    State state;
    if (!currentText(state))
        return QString();
    return decodeUpToZero(state);
}

QString StringTranslator::string() const
{
    return toString();
}

const char* StringTranslator::valueType() const
{
    return "DiscreteValue";
}

void StringTranslator::onStateChanged()
{
    emit stringChanged();
    emit editableChanged();
    Translator::onStateChanged();
}

void StringTranslator::setString(const QString& text)
{
    State state;
    if (!currentText(state))
        return;
    if (text != decodeUpToZero(state)) {
        setWholeState(buildText(text.toUtf8(), resendOf(state), editableOf(state)));
    } else if (resendOf(state)) {
        setWholeState(state);
    }
}

void StringTranslator::setString(const char* text)
{
    setString(text ? QString::fromUtf8(text) : QString());
}

bool StringTranslator::editable() const
{
    State state;
    if (!currentText(state))
        return false;
    return editableOf(state) != 0;
}

bool StringTranslator::resendFlag() const
{
    State state;
    if (!currentText(state))
        return false;
    return resendOf(state) != 0;
}

void StringTranslator::setEditable(bool editable)
{
    State state;
    if (!currentText(state))
        return;
    if (state.size() < 2) {
        // Not even room for the flags: publish the well-formed empty text instead.
        setWholeState(buildText(QByteArray(), 0, editable ? 1 : 0));
        return;
    }
    uint8_t* p = nullptr;
    State copy = State::deepCopy(state, &p);
    p[state.size() - 1] = editable ? 1 : 0;
    setWholeState(copy);
}

QString StringTranslator::translatedString() const
{
    const QByteArray text = toString().toUtf8();
    return QCoreApplication::translate("StringTranslator", "StateTranslator", text.constData());
}

bool StringTranslator::isExistingPath() const
{
    const QString path = QDir::cleanPath(toString());
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool StringTranslator::isExistingFile() const
{
    const QString path = toString();
    return !path.isEmpty() && QFile::exists(path);
}

void StringTranslator::toJson(QJsonObject& json, State state)
{
    QString text;
    if (isStateOfType(state, StateType) && state.size() >= 3 && state.data())
        text = QString::fromUtf8(reinterpret_cast<const char*>(state.data()), state.size() - 2);
    json.insert(QStringLiteral("string"), text);
}

void StringTranslator::fromJson(QJsonObject json)
{
    const QString text = json.value(QStringLiteral("string")).toString();
    if (text != toString())
        setString(text);
}
