// PadsControlModelLoopRegions: the pads model of a deck's loop regions; leaving the mode cancels a
// pending region. Idle thread.
#pragma once

#include "didiro/padmodels/PadsControlModel.h"

class PadsControlModelLoopRegions : public PadsControlModel
{
    Q_OBJECT

public:
    PadsControlModelLoopRegions(StateMap* map, int deckIndex, QObject* parent = nullptr);
    ~PadsControlModelLoopRegions() override;

protected:
    void deactivated() override;

private:
    zul::refptr<TwoStateTranslator> m_cancel;
};
