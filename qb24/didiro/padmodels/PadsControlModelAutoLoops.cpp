#include "didiro/padmodels/PadsControlModelAutoLoops.h"

#include "statemap/translators/TwoStateTranslator.h"

PadsControlModelAutoLoops::PadsControlModelAutoLoops(StateMap* map, int deckIndex, QObject* parent)
    : PadsControlModel(map, deckIndex, AutoLoops, parent)
{}

PadsControlModelAutoLoops::~PadsControlModelAutoLoops() = default;
