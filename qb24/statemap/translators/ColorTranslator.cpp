#include "statemap/translators/ColorTranslator.h"

#include "statemap/base/StateMapLogging.h"

#include <QtCore/QJsonValue>
#include <QtCore/QRegularExpression>

namespace {

bool isColorState(const State& state)
{
    return state.type() == ColorTranslator::TypeCode &&
           state.size() == ColorTranslator::PayloadSize;
}

} // namespace

ColorTranslator::ColorTranslator(Property* owner) : Translator(owner) {}

ColorTranslator::~ColorTranslator() = default;

State ColorTranslator::applyRequest(const State& current, const State& request)
{
    // Only a complete colour replaces the current one.
    return isColorState(request) ? request : current;
}

QString ColorTranslator::textOf(const State& state)
{
    if (!isColorState(state))
        return QString();
    return QString::asprintf("#%02x%02x%02x%02x", state.read<uint8_t>(0), state.read<uint8_t>(1),
                             state.read<uint8_t>(2), state.read<uint8_t>(3));
}

QString ColorTranslator::toString() const
{
    const State state = getState();
    if (!isColorState(state)) {
        qCDebug(lcTranslator) << "Color: Wrong Type";
        return QString();
    }
    return textOf(state);
}

QColor ColorTranslator::color() const
{
    const State state = getState();
    if (!isColorState(state)) {
        qCDebug(lcTranslator) << "Color: Wrong Type";
        return QColor();
    }
    QColor c;
    c.setRgb(state.read<uint8_t>(1), state.read<uint8_t>(2), state.read<uint8_t>(3),
             state.read<uint8_t>(0));
    return c;
}

QColor ColorTranslator::colorFromString(const QString& text)
{
    static const QRegularExpression argb(QStringLiteral("\\A#([A-Fa-f0-9]{8})\\z"));
    if (argb.match(text).hasMatch()) {
        auto byteAt = [&](int i) { return text.midRef(i, 2).toInt(nullptr, 16); };
        QColor c;
        c.setRgb(byteAt(3), byteAt(5), byteAt(7), byteAt(1));
        return c;
    }
    QColor c;
    c.setNamedColor(text);
    return c;
}

void ColorTranslator::setColor(const QColor& color)
{
    sendRequest(State::createColor(color));
}

void ColorTranslator::setString(const QString& text)
{
    const QColor c = colorFromString(text);
    if (!c.isValid()) {
        // An unreadable text (an empty one included) would otherwise overwrite the colour with
        // an arbitrary one.
        qCWarning(lcTranslator).noquote() << "Color: no colour in the text" << text;
        return;
    }
    setColor(c);
}

void ColorTranslator::onStateChanged()
{
    emit valueChanged();
    Translator::onStateChanged();
}

void ColorTranslator::toJson(QJsonObject& json, State state)
{
    json[QStringLiteral("color")] = textOf(state);
}

void ColorTranslator::fromJson(QJsonObject json)
{
    const QString text = json.value(QStringLiteral("color")).toString();
    if (text != toString())
        setString(text);
}
