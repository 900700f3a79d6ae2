#include "didiro/padmodels/PadsControlModelCues.h"

#include "statemap/translators/TwoStateTranslator.h"

PadsControlModelCues::PadsControlModelCues(StateMap* map, int deckIndex, QObject* parent)
    : PadsControlModel(map, deckIndex, Cues, parent)
{}

PadsControlModelCues::~PadsControlModelCues() = default;
