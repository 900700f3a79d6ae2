// PadsControlModelLoopRoll: the pads model of a deck's loop rolls; leaving the mode ends every held
// roll. Idle thread.
#pragma once

#include "didiro/padmodels/PadsControlModel.h"

class PadsControlModelLoopRoll : public PadsControlModel
{
    Q_OBJECT

public:
    PadsControlModelLoopRoll(StateMap* map, int deckIndex, QObject* parent = nullptr);
    ~PadsControlModelLoopRoll() override;

protected:
    void deactivated() override;

private:
    zul::refptr<TwoStateTranslator> m_rolls[8];
};
