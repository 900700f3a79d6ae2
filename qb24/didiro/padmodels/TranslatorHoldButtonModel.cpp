#include "didiro/padmodels/TranslatorHoldButtonModel.h"

#include "statemap/translators/TwoStateTranslator.h"

TranslatorHoldButtonModel::TranslatorHoldButtonModel(ModifierTargets modifierTargets,
                                                     zul::refptr<TwoStateTranslator> holdTarget,
                                                     zul::refptr<TwoStateTranslator> stateSource,
                                                     QObject* parent)
    : ButtonModel(parent), m_modifierTargets(std::move(modifierTargets)),
      m_target(std::move(holdTarget)), m_source(std::move(stateSource))
{
    for (TwoStateTranslator* t : {m_target.get(), m_source.get()}) {
        if (t)
            connect(t, &Translator::stateChanged, this, &TranslatorHoldButtonModel::updateState);
    }
    updateState();
}

TranslatorHoldButtonModel::~TranslatorHoldButtonModel() = default;

void TranslatorHoldButtonModel::updateState()
{
    showTranslatorState(m_target.get(), m_source.get());
}

void TranslatorHoldButtonModel::holdStartedOrStopped(bool startOrStop, int modifier)
{
    if (modifier == 0) {
        if (m_target)
            m_target->setState(startOrStop);
        return;
    }
    const auto entry = m_modifierTargets.find(modifier);
    if (entry != m_modifierTargets.end() && entry->second)
        entry->second->setState(startOrStop);
}
