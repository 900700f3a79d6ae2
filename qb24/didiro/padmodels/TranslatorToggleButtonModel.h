// TranslatorToggleButtonModel: a button that inverts a two-state property (the toggle target)
// and shows another one (the state source, or the target itself); Disabled while the target is
// missing or not editable. Idle thread.
#pragma once

#include "didiro/padmodels/ButtonModel.h"
#include "statemap/base/refptr.h"

class TwoStateTranslator;

class TranslatorToggleButtonModel : public ButtonModel
{
    Q_OBJECT

public:
    TranslatorToggleButtonModel(zul::refptr<TwoStateTranslator> toggleTarget,
                                zul::refptr<TwoStateTranslator> stateSource,
                                QObject* parent = nullptr);
    ~TranslatorToggleButtonModel() override;

    void updateState();

protected:
    void toggled() override;

private:
    zul::refptr<TwoStateTranslator> m_target;
    zul::refptr<TwoStateTranslator> m_source;
};
