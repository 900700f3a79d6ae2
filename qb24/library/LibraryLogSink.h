// The log function the client hands to the librarian: library records of the levels debug,
// info, warning and critical go to the logging category "zul.brellix.librarian" as
// "( scope ) message"; a fatal record ends the program. Any thread.
#pragma once

#include "librarian/LoggingObject.h"

#include <string>

void libraryLogSink(librarian::LoggingObject::Level level, const std::string& scope,
                    const std::string& message);
