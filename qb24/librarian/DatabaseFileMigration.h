// librarian::DatabaseFileMigration: brings the two files of one library database (meta and
// performance database of one kind in a library folder) to the current schema without ever
// leaving them half migrated. The chain runs on copies beside the originals (SQLite's backup
// API, file names with the prefix "migrating-"); after its last step a marker file is synced,
// then the copies are renamed over the originals and the marker removed. An opening that finds
// the marker finishes the renames; copies without it are deleted. Originals are only read until
// the marker exists, so a failure or a kill at any earlier moment leaves them as they were.
// Runs on the thread that opens the drive's databases, before they are opened.
#pragma once

#include "librarian/DatabaseInterruptor.h"
#include "librarian/DatabaseVersion.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace librarian {

class Librarian;

class DatabaseFileMigration
{
public:
    enum class Outcome {
        NoLibrary,      // no meta database file: nothing to migrate
        Current,        // both files store the current version
        Migrated,       // brought to the current version
        Failed,         // the chain failed (code() tells why); the originals are untouched
        TooLittleSpace, // not enough free space for the copies; nothing done
        Newer,          // a newer schema than this program's: left as it is
        Unreadable,     // no readable version (a damaged or foreign file); left as it is
    };

    static constexpr char kCopyPrefix[] = "migrating-";
    static constexpr char kMarkerSuffix[] = ".complete";

    DatabaseFileMigration(std::shared_ptr<Librarian> librarian, std::string folder, int type);

    // Finishes the renames of an earlier run that wrote its marker; removes copies left without
    // one. Run before the originals are opened.
    void recover();
    // recover(), then the migration of the files when they are older than the current schema.
    Outcome run(const DatabaseInterruptor& interruptor);

    // The failure code of the chain (Failed), 0 otherwise.
    int code() const { return m_code; }
    // The reason of an outcome other than Current, Migrated and NoLibrary, for the log.
    const std::string& message() const { return m_message; }
    // The version the meta file stored before the run.
    const DatabaseVersion& storedVersion() const { return m_stored; }

    std::string originalPath(int schemaType) const;
    std::string copyPath(int schemaType) const;
    std::string markerPath() const;

    // The free bytes of the file system of a folder; replaced by tests.
    using FreeSpaceProbe = std::function<std::uint64_t(const std::string& folder)>;
    void setFreeSpaceProbe(FreeSpaceProbe probe) { m_freeSpace = std::move(probe); }

    // Called before each of the two renames (0: meta, 1: performance file), for tests that stop
    // the process between them.
    void setRenameHook(std::function<void(int index)> hook) { m_renameHook = std::move(hook); }

private:
    bool copyOriginals();
    int migrateCopies(const DatabaseInterruptor& interruptor);
    bool writeMarker();
    bool finishRenames();
    void removeCopies();

    std::shared_ptr<Librarian> m_librarian;
    std::string m_folder;
    int m_type;
    int m_code = 0;
    std::string m_message;
    DatabaseVersion m_stored;
    FreeSpaceProbe m_freeSpace;
    std::function<void(int)> m_renameHook;
};

} // namespace librarian
