// TranslatorHoldButtonModel: a button held down to drive a two-state property (the hold target,
// or another one chosen by the keyboard modifier held with it) and showing a state source;
// Disabled while the target is missing or not editable. Idle thread.
#pragma once

#include "didiro/padmodels/ButtonModel.h"
#include "statemap/base/refptr.h"

#include <map>

class TwoStateTranslator;

class TranslatorHoldButtonModel : public ButtonModel
{
    Q_OBJECT

public:
    using ModifierTargets = std::map<int, zul::refptr<TwoStateTranslator>>;

    TranslatorHoldButtonModel(ModifierTargets modifierTargets,
                              zul::refptr<TwoStateTranslator> holdTarget,
                              zul::refptr<TwoStateTranslator> stateSource,
                              QObject* parent = nullptr);
    ~TranslatorHoldButtonModel() override;

    void updateState();

protected:
    // Modifier 0 drives the hold target; another modifier its own target exactly, or nothing.
    void holdStartedOrStopped(bool startOrStop, int modifier) override;

private:
    ModifierTargets m_modifierTargets;
    zul::refptr<TwoStateTranslator> m_target;
    zul::refptr<TwoStateTranslator> m_source;
};
