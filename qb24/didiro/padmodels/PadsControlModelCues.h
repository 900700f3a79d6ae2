// PadsControlModelCues: the pads model of a deck's hot cues. Idle thread.
#pragma once

#include "didiro/padmodels/PadsControlModel.h"

class PadsControlModelCues : public PadsControlModel
{
    Q_OBJECT

public:
    PadsControlModelCues(StateMap* map, int deckIndex, QObject* parent = nullptr);
    ~PadsControlModelCues() override;
};
