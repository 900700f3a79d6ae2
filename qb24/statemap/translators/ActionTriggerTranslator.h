// Translator of one-shot actions (type code 3): a control press switches it on; trigger() sends an
// on and an off at once, so observers see one pulse. Behaves as TwoStateTranslator otherwise.
// Threads as TwoStateTranslator.
#pragma once

#include "statemap/translators/TwoStateTranslator.h"

class ActionTriggerTranslator : public TwoStateTranslator
{
    Q_OBJECT

public:
    explicit ActionTriggerTranslator(Property* owner);
    ~ActionTriggerTranslator() override;

    const char* valueType() const override;

public slots:
    // Switches on and at once off again: two value requests, one more off-to-on change.
    void trigger();
};
