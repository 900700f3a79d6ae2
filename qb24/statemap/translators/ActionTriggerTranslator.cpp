#include "statemap/translators/ActionTriggerTranslator.h"

ActionTriggerTranslator::ActionTriggerTranslator(Property* owner) : TwoStateTranslator(owner) {}

ActionTriggerTranslator::~ActionTriggerTranslator() = default;

const char* ActionTriggerTranslator::valueType() const
{
    return "Action";
}

void ActionTriggerTranslator::trigger()
{
    setState(true);
    setState(false);
}
