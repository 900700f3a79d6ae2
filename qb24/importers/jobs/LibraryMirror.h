// LibraryMirror: writes what an update job read from another DJ program's library into the
// library database of that source, so that the database mirrors it: tracks the database lacks
// are added (with their cue points and loops), tracks it holds take over the new values (a value
// that did not change is not written), tracks the source no longer lists are removed, and the
// lists of the source's list type are removed and built again. Everything of one call is one
// transaction: a failure or an abort leaves the database as it was. Runs on the update job's
// thread.
#pragma once

#include "importers/jobs/ImportedLibrary.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace librarian {
class Database;
class Track;
} // namespace librarian

class LibraryMirror
{
public:
    struct Report
    {
        int code = 0; // 0, or the library's failure code (29 when aborted)
        QString error;
        int added = 0;
        int updated = 0; // tracks whose stored values changed
        int removed = 0;
        int lists = 0;
        int missingMembers = 0; // list members naming no imported track
        // The tracks added by this call (for the metadata pass).
        std::vector<std::shared_ptr<librarian::Track>> newTracks;
        bool ok() const { return code == 0; }
    };

    // Asked between steps; true stops the import (nothing is written then).
    using AbortCheck = std::function<bool()>;
    // The colour of a cue or loop slot (0..7) that has none of its own; none leaves it black.
    using SlotColour = std::function<QColor(int slot, bool loop)>;

    // removeMissing: tracks of the database that `library` does not list are removed (off for
    // a Serato database whose files gave no valid track).
    static Report write(const std::shared_ptr<librarian::Database>& database,
                        const ImportedLibrary& library, const AbortCheck& abort = AbortCheck(),
                        const SlotColour& slotColour = SlotColour(), bool removeMissing = true);
};
