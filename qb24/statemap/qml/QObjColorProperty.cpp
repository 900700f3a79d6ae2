#include "statemap/qml/QObjColorProperty.h"

#include "statemap/translators/StringTranslator.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QtGlobal>

namespace {
const char* const kColorPattern = "^#([0-9a-fA-F][0-9a-fA-F])([0-9a-fA-F][0-9a-fA-F])([0-9a-fA-F]["
                                  "0-9a-fA-F])([0-9a-fA-F][0-9a-fA-F])";

int component(int v)
{
    return qBound(0, v, 255);
}
} // namespace

QObjColorProperty::QObjColorProperty() : QObjProperty() {}

QObjColorProperty::QObjColorProperty(zul::refptr<Property> property, QObject* parent)
    : QObjProperty(std::move(property), parent),
      m_pattern(QString::fromLatin1(kColorPattern), Qt::CaseSensitive, QRegExp::RegExp)
{
    updateColor();
}

QObjColorProperty::~QObjColorProperty() = default;

void QObjColorProperty::updateColor()
{
    zul::refptr<Translator> translator =
        m_property ? m_property->translator() : zul::refptr<Translator>();
    if (!translator || m_property->getType() != StringTranslator::StateType) {
        m_color = QColor(Qt::red);
        return;
    }
    const QString text = translator->toString();
    if (m_pattern.exactMatch(text)) {
        m_color = QColor(m_pattern.cap(1).toInt(nullptr, 16), m_pattern.cap(2).toInt(nullptr, 16),
                         m_pattern.cap(3).toInt(nullptr, 16), m_pattern.cap(4).toInt(nullptr, 16));
    } else {
        m_color.setNamedColor(text);
    }
}

void QObjColorProperty::stateChanged(Property*)
{
    if (QThread::currentThread() == thread()) {
        updateColor();
        emit colorChanged();
        return;
    }
    // The colour belongs to this object's thread, where QML reads it: a change made on another
    // thread is read there.
    QPointer<QObjColorProperty> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            self->updateColor();
            emit self->colorChanged();
        },
        Qt::QueuedConnection);
}

void QObjColorProperty::colorWritten()
{
    emit colorChanged();
    if (!m_property || !m_color.isValid())
        return;
    if (zul::refptr<StringTranslator> text = m_property->translatorAs<StringTranslator>())
        text->setString(m_color.name());
}

void QObjColorProperty::setColor(const QColor& color)
{
    m_color = color;
    colorWritten();
}

void QObjColorProperty::setRed(int red)
{
    m_color.setRed(component(red));
    colorWritten();
}

void QObjColorProperty::setGreen(int green)
{
    m_color.setGreen(component(green));
    colorWritten();
}

void QObjColorProperty::setBlue(int blue)
{
    m_color.setBlue(component(blue));
    colorWritten();
}

void QObjColorProperty::setHue(int hue)
{
    int h, s, v, a;
    m_color.getHsv(&h, &s, &v, &a);
    m_color.setHsv(qBound(-1, hue, 359), s, v, a);
    colorWritten();
}

void QObjColorProperty::setSaturation(int saturation)
{
    int h, s, v, a;
    m_color.getHsv(&h, &s, &v, &a);
    m_color.setHsv(h, component(saturation), v, a);
    colorWritten();
}

void QObjColorProperty::setValue(int value)
{
    int h, s, v, a;
    m_color.getHsv(&h, &s, &v, &a);
    m_color.setHsv(h, s, component(value), a);
    colorWritten();
}

void QObjColorProperty::setAlpha(int alpha)
{
    int h, s, v, a;
    m_color.getHsv(&h, &s, &v, &a);
    m_color.setHsv(h, s, v, component(alpha));
    colorWritten();
}
