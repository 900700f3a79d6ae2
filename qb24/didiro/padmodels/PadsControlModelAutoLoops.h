// PadsControlModelAutoLoops: the pads model of a deck's auto loops (sizes 4 to 11). Idle thread.
#pragma once

#include "didiro/padmodels/PadsControlModel.h"

class PadsControlModelAutoLoops : public PadsControlModel
{
    Q_OBJECT

public:
    PadsControlModelAutoLoops(StateMap* map, int deckIndex, QObject* parent = nullptr);
    ~PadsControlModelAutoLoops() override;
};
