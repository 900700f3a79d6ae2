// The two log sinks the application shell hands to other parts: the library's log function
// (records of the librarian into the category "zul.brellix.librarian") and the freeze checker's
// report of frozen probes. Both may be called on any thread.
#pragma once

#include "librarian/LoggingObject.h"
#include "statemap/base/weakptr.h"
#include "statemap/bridges/FreezeDetectorController.h"

#include <QList>

#include <string>

class StateMap;

// Debug, info, warning and critical records become one message of that level, "( scope )
// message", when the category has the level on. A fatal record is logged critical as
// "Librarian: (scope) message" and the program goes on: a library failure must not end the
// player (the library reports the failure to its caller as well).
void brellixLibraryLogSink(librarian::LoggingObject::Level level, const std::string& scope,
                           const std::string& message);

// Logs "<n> probes have frozen:" and one starred line per probe (critical, category "default");
// then ends the program when "/Client/Preferences/CrashOnFreeze" is on.
void reportFrozenProbes(const QList<zulFreezeDetector::ProbePtr>& probes,
                        const zul::weakptr<StateMap>& stateMap);
