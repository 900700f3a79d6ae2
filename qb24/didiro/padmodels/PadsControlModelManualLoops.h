// PadsControlModelManualLoops: the pads model of a deck's manual loop functions (halve, double,
// shift, in, out, enable, re-loop); leaving the mode deletes a loop-in point that waits for its out
// point. Idle thread.
#pragma once

#include "didiro/padmodels/PadsControlModel.h"

class PadsControlModelManualLoops : public PadsControlModel
{
    Q_OBJECT

public:
    PadsControlModelManualLoops(StateMap* map, int deckIndex, QObject* parent = nullptr);
    ~PadsControlModelManualLoops() override;

protected:
    void deactivated() override;

private:
    zul::refptr<TwoStateTranslator> m_loopInState;
    zul::refptr<TwoStateTranslator> m_deleteLoopIn;
};
