// Translator of a bare 64-bit floating-point number (type code 14): no range, default or flags,
// and no requests; every change replaces the whole state. Created on the idle thread; reads and
// writes may be used on any thread, the Qt signal comes on the thread that changed the value.
#pragma once

#include "statemap/tree/Translator.h"

class DoubleTranslator : public Translator
{
    Q_OBJECT
    Q_PROPERTY(int unnormalized READ unnormalized WRITE setUnnormalized NOTIFY valueChanged)
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)

public:
    enum : int32_t { TypeCode = 14, PayloadSize = 8 };

    explicit DoubleTranslator(Property* owner);
    ~DoubleTranslator() override;

    void onStateChanged() override;
    void toJson(QJsonObject& json, State state) override;
    void fromJson(QJsonObject json) override;

    // The number; 0 when the current state is not a Double state.
    double value() const;
    // Sets a new whole state holding `value` (every call notifies, equal or not).
    void setValue(double value);
    // The number cut toward zero (saturating at the int range).
    int unnormalized() const;
    void setUnnormalized(int value) { setValue(static_cast<double>(value)); }

signals:
    void valueChanged();

private:
    State ownState() const;
};
