#include "statemap/translators/ActionHoldTranslator.h"

ActionHoldTranslator::ActionHoldTranslator(Property* owner) : TwoStateTranslator(owner) {}

ActionHoldTranslator::~ActionHoldTranslator() = default;

const char* ActionHoldTranslator::valueType() const
{
    return "HoldAction";
}
