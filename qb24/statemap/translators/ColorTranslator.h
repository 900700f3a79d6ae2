// Translator of a colour with alpha (type code 16), offered to QML as a QColor and as the text
// #aarrggbb (for example the colours of loop regions). A change is sent as a whole Color state used
// as a request. Created on the idle thread; setters and reads may be used on any thread,
// valueChanged() comes on the thread that changed the colour.
#pragma once

#include "statemap/tree/Translator.h"

#include <QtGui/QColor>

class ColorTranslator : public Translator
{
    Q_OBJECT
    Q_PROPERTY(QString string READ toString WRITE setString NOTIFY valueChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY valueChanged)

public:
    enum : int32_t { TypeCode = 16, PayloadSize = 4 };

    explicit ColorTranslator(Property* owner);
    ~ColorTranslator() override;

    // A Color request becomes the new state; any other request changes nothing.
    State applyRequest(const State& current, const State& request) override;
    // "#aarrggbb" in lower-case hexadecimal; empty when the current state is not a colour.
    QString toString() const override;
    void onStateChanged() override;
    void toJson(QJsonObject& json, State state) override;
    void fromJson(QJsonObject json) override;

    // The current colour; an invalid QColor when the current state is not a colour.
    QColor color() const;
    // Sends the colour (also when it equals the current one).
    void setColor(const QColor& color);
    // Reads "#AARRGGBB" (any case) or any form QColor names, and sends the colour. A text that
    // names no colour is logged and changes nothing.
    void setString(const QString& text);

    // The colour a text names: "#AARRGGBB", else whatever QColor reads (invalid when nothing).
    static QColor colorFromString(const QString& text);
    static QString textOf(const State& state);

signals:
    void valueChanged();
};
