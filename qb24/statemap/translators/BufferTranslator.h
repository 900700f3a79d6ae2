// Translator of type code 20: an opaque buffer whose first int32 tells its sub-type; the rest is
// not interpreted. No JSON form. Created on the idle thread; reads may be used on any thread.
#pragma once

#include "statemap/tree/Translator.h"

class BufferTranslator : public Translator
{
    Q_OBJECT
    Q_PROPERTY(int subType READ subType NOTIFY subTypeChanged)

public:
    enum : int32_t { StateType = 20 };

    explicit BufferTranslator(Property* owner);
    ~BufferTranslator() override;

    // Emits subTypeChanged, then the base hook.
    void onStateChanged() override;

    // The int32 at offset 0; 0 when the payload is shorter.
    int subType() const;
    // "DiscreteValue".
    virtual const char* valueType() const;

public slots:
    // A buffer has no JSON form: both only log a critical message and do nothing.
    void toJson(QJsonObject& json, State state) override;
    void fromJson(QJsonObject json) override;

signals:
    void subTypeChanged();
};
