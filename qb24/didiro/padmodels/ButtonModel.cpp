#include "didiro/padmodels/ButtonModel.h"

#include "statemap/translators/TwoStateTranslator.h"

ButtonModel::ButtonModel(QObject* parent) : QObject(parent) {}

ButtonModel::~ButtonModel() = default;

void ButtonModel::toggled()
{
    if (m_state == Disabled)
        return;
    setState(m_state == Off ? On : Off);
}

void ButtonModel::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

void ButtonModel::showTranslatorState(TwoStateTranslator* target, TwoStateTranslator* source)
{
    if (!target || !target->editable()) {
        setState(Disabled);
        return;
    }
    setState((source ? source : target)->state() ? On : Off);
}
