// QObjColorProperty: a QObjProperty for a property that holds a colour as text ("#RRGGBBAA",
// "#RRGGBB", "#AARRGGBB" or a colour name). Mirrors the text as a QColor whose components QML
// reads and writes; writes go back to the property as "#rrggbb". Lives on the idle thread; the
// colour is read, written and brought up to date on that thread only.
#pragma once

#include "statemap/qml/QObjProperty.h"

#include <QColor>
#include <QRegExp>

class QObjColorProperty : public QObjProperty
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ getColor WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(int red READ red WRITE setRed NOTIFY colorChanged)
    Q_PROPERTY(int green READ green WRITE setGreen NOTIFY colorChanged)
    Q_PROPERTY(int blue READ blue WRITE setBlue NOTIFY colorChanged)
    Q_PROPERTY(int hue READ hue WRITE setHue NOTIFY colorChanged)
    Q_PROPERTY(int saturation READ saturation WRITE setSaturation NOTIFY colorChanged)
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY colorChanged)
    Q_PROPERTY(int alpha READ alpha WRITE setAlpha NOTIFY colorChanged)

public:
    // Exists only for the QML type registration: ends the program at once.
    QObjColorProperty();
    QObjColorProperty(zul::refptr<Property> property, QObject* parent);
    ~QObjColorProperty() override;

    Q_INVOKABLE QColor getColor() const { return m_color; }
    void setColor(const QColor& color);

    int red() const { return m_color.red(); }
    int green() const { return m_color.green(); }
    int blue() const { return m_color.blue(); }
    int hue() const { return m_color.hsvHue(); }
    int saturation() const { return m_color.hsvSaturation(); }
    int value() const { return m_color.value(); }
    int alpha() const { return m_color.alpha(); }

    // Component writes from QML; values outside a component's range are brought into it.
    void setRed(int red);
    void setGreen(int green);
    void setBlue(int blue);
    void setHue(int hue);
    void setSaturation(int saturation);
    void setValue(int value);
    void setAlpha(int alpha);

    // Property::Observer
    void stateChanged(Property* property) override;

signals:
    void colorChanged();

private:
    // Reads the colour from the property's text (Qt::red for anything that is not text).
    void updateColor();
    // Announces the local change and writes the colour to the property as "#rrggbb".
    void colorWritten();

    QColor m_color;
    QRegExp m_pattern;
};
