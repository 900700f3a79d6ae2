// Translator of momentary actions that follow the control (type code 2): on while the control is
// held, off when it is released. Behaves as TwoStateTranslator apart from its value type.
// Threads as TwoStateTranslator.
#pragma once

#include "statemap/translators/TwoStateTranslator.h"

class ActionHoldTranslator : public TwoStateTranslator
{
    Q_OBJECT

public:
    explicit ActionHoldTranslator(Property* owner);
    ~ActionHoldTranslator() override;

    const char* valueType() const override;
};
