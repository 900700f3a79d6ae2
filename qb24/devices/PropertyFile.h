// Writing the property lines of one subtree of a state map into a text file ("path<TAB>value"
// per property), as colour schemes are saved. Runs on the caller's thread (the idle thread).
#pragma once

#include <QString>

class StateMap;

// Writes the subtree of `map` at `propertyPath` into `filePath` (truncating an existing file).
// False when the file cannot be opened for writing or the subtree cannot be written; nothing is
// logged.
bool writePropertyFile(const QString& filePath, StateMap& map, const QString& propertyPath);
