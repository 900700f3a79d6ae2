// PadsControlModelSlicer: the pads model of a deck's slicer, moving or fixed; switching to it
// starts the slicer in its form, leaving it stops the slicer. Idle thread.
#pragma once

#include "didiro/padmodels/PadsControlModel.h"

class PadsControlModelSlicer : public PadsControlModel
{
    Q_OBJECT

public:
    PadsControlModelSlicer(StateMap* map, int deckIndex, bool fixed, QObject* parent = nullptr);
    ~PadsControlModelSlicer() override;

    bool isFixed() const { return m_fixed; }

protected:
    void activated() override;
    void deactivated() override;

private:
    bool m_fixed;
    zul::refptr<TwoStateTranslator> m_active;
    zul::refptr<TwoStateTranslator> m_fixedFlag;
};
