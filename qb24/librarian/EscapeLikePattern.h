// librarian::escapeLikePattern: prepares user text for SQL LIKE so that "%" and "_" (and, when
// it had to be chosen, the escape character itself) match literally. Pure function; any thread.
#pragma once

#include <string>

namespace librarian {

// Returns text with the chosen escape character put before every "%" and "_". The escape
// character is the first candidate of sqlitedialect::kLikeEscapeCandidates (taken character by
// character; the candidate U+00A7 is one UTF-8 character) that does not occur in the text; when
// every candidate occurs, the last one ("z") is used and its own occurrences are escaped too.
// escape receives the chosen character (one UTF-8 character) or stays empty when the text has
// no wildcard and is returned unchanged.
std::string escapeLikePattern(const std::string& text, std::string& escape);

} // namespace librarian
