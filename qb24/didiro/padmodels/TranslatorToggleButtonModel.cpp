#include "didiro/padmodels/TranslatorToggleButtonModel.h"

#include "statemap/translators/TwoStateTranslator.h"

TranslatorToggleButtonModel::TranslatorToggleButtonModel(
    zul::refptr<TwoStateTranslator> toggleTarget, zul::refptr<TwoStateTranslator> stateSource,
    QObject* parent)
    : ButtonModel(parent), m_target(std::move(toggleTarget)), m_source(std::move(stateSource))
{
    for (TwoStateTranslator* t : {m_target.get(), m_source.get()}) {
        if (t)
            connect(t, &Translator::stateChanged, this, &TranslatorToggleButtonModel::updateState);
    }
    updateState();
}

TranslatorToggleButtonModel::~TranslatorToggleButtonModel() = default;

void TranslatorToggleButtonModel::updateState()
{
    showTranslatorState(m_target.get(), m_source.get());
}

void TranslatorToggleButtonModel::toggled()
{
    if (m_target)
        m_target->setState(!m_target->state());
}
