// Configuration: queries of the device configuration ("/Configuration/..." in the state map, filled
// from the configuration text at start-up). Any thread, once the configuration is loaded.
#pragma once

#include <QString>

class StateMap;

namespace Configuration {

// The value as a boolean ("True"/"1" and the like); false when unset.
bool flag(StateMap* stateMap, const char* key);

QString name(StateMap* stateMap);
QString skin(StateMap* stateMap);
// "/Configuration/Player" or "/Configuration/Console".
bool isPlayerOrConsole(StateMap* stateMap);
bool isZULDJ(StateMap* stateMap);
bool isRV14(StateMap* stateMap);
bool isZidedaZiz(StateMap* stateMap);
bool isLT05(StateMap* stateMap);
bool isLT09(StateMap* stateMap);
bool isQB31(StateMap* stateMap);
// "/Configuration/NumberOfDecks"; 0 when unset or not a number.
int numberOfDecks(StateMap* stateMap);
bool hasDeckLayers(StateMap* stateMap);
bool hasRecorder(StateMap* stateMap);
bool hasDefaultBufferSize(StateMap* stateMap);
unsigned defaultBufferSize(StateMap* stateMap);
bool forceGlobalMaster(StateMap* stateMap);

}  // namespace Configuration
