// Loads a device configuration text (":/Configuration.txt" or a file chosen at start-up, also the
// didiro's constants file) into String properties of the state map, one per line. Runs on the
// idle thread at start-up, before the components that read the configuration are built.
#pragma once

#include <QString>

class StateMap;

// Each line "key value" (split at the first blank or tab; a first character "#" makes a comment)
// sets the String property prefix + key to the value. True when the file could be opened (also
// for an empty file); false, with the map untouched, otherwise. Resource paths (":/...") work.
bool loadConfigurationText(const QString& filePath, StateMap* map, const QString& prefix);

// Makes the resources compiled into this library (":/Configuration.txt") available. Called by
// loadConfigurationText; call it before opening them in any other way.
void registerStateMapIoResources();
