// librarian::Device: a storage location known to the library - a drive, or the unit's own
// library folder - with the databases that live on it, in the order they were added. Made by the
// Librarian (std::make_shared) and shared; the Librarian finds it by its normalised root path.
// Any thread: the database list is guarded by the device's reader-writer lock, which is taken
// after the librarian's registry lock and before any lock of a database.
#pragma once

#include "librarian/LoggingObject.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace librarian {

class Database;
class DatabaseConnectionInterface;
class Librarian;
class List;
class TrackCollection;

class Device : public LoggingObject, public std::enable_shared_from_this<Device>
{
public:
    // Kinds of device.
    enum Kind { Drive = 0, InternalLibraryFolder = 1 };

    Device(LogCallback callback, std::string rootPath, int kind,
           const std::shared_ptr<Librarian>& librarian);
    ~Device() override;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // A copy of the normalised root folder.
    std::string rootPath() const { return m_rootPath; }
    int kind() const { return m_kind; }
    // The unit's main drive: track lists show "Main drive" for it instead of its root path.
    bool isMainDrive() const { return m_mainDrive.load(); }
    void setMainDrive(bool mainDrive) { m_mainDrive.store(mainDrive); }
    std::shared_ptr<Librarian> getLibrarian() const { return m_librarian.lock(); }

    // The first database (in list order) whose EDatabaseType shares a bit with mask; null when
    // none does.
    std::shared_ptr<Database> getDatabase(int mask) const;
    // A copy of the database list.
    std::vector<std::shared_ptr<Database>> getDatabasePointers() const;
    // The database list as weak references (a snapshot keeps no database alive).
    std::vector<std::weak_ptr<Database>> getDatabases() const;
    bool hasDatabases() const;
    // Appends the database unless one of the same type and root path is listed already; answers
    // the listed one (the given one when it was appended). Null for a null database.
    std::shared_ptr<Database> addDatabase(const std::shared_ptr<Database>& database);

    // The list of listType at path in the first database of the device whose kind is in
    // databaseMask and that gives a connection (Librarian::moveList); 82 when none qualifies.
    int getListByPath(int listType, const std::vector<std::string>& path, int databaseMask,
                      List& list);
    // Renames the list of listType at path to newTitle (Database::renameList) in each database
    // of the device, in list order, whose EDatabaseType shares a bit with databaseMask and that
    // gives a meta-data connection: 0 when every one succeeded or none qualified, else the
    // first failure (the databases after it are not touched).
    int renameList(int databaseMask, int listType, const std::vector<std::string>& path,
                   const std::string& newTitle) const;

    // A meta-data connection lease of each main database of the device (EDatabaseType 1), in
    // list order; databases that give no lease are left out.
    std::vector<std::shared_ptr<DatabaseConnectionInterface>> getMainMetaDataConnections() const;
    // Every list of listType in the device's main databases (Database::getListsOfType with the
    // main kind only), database by database; databases that are gone are skipped.
    std::vector<std::shared_ptr<List>> getListsOfTypeInMainDatabases(int listType) const;

    // Whether any database of the device holds a track ("SELECT id FROM Track" finds a row).
    bool hasTracks() const;
    // Every track of the device's databases whose kind shares a bit with databaseMask (a
    // streaming database never takes part), database by database: a collection with source
    // 0x001; empty when the device's librarian is gone.
    std::shared_ptr<TrackCollection> getAllTracks(unsigned databaseMask) const;

    // Equal when the root paths (byte for byte) and kinds are equal and the database lists hold
    // the same database objects in the same order.
    bool operator==(const Device& other) const;
    bool operator!=(const Device& other) const { return !(*this == other); }

    // Set when the device left the library while its librarian's registry was busy: lookups no
    // longer give it, and the registry drops it at its next change.
    bool isRemoved() const { return m_removed.load(); }
    void markRemoved() { m_removed.store(true); }

    // Held while a database of the device is being opened, so that one database is opened once.
    std::mutex& openMutex() { return m_openMutex; }

private:
    const std::string m_rootPath;
    const int m_kind;
    std::weak_ptr<Librarian> m_librarian;
    std::vector<std::shared_ptr<Database>> m_databases;
    mutable std::shared_mutex m_lock;
    std::atomic<bool> m_removed{false};
    std::atomic<bool> m_mainDrive{false};
    std::mutex m_openMutex;
};

using LibrarianDevicePointer = std::shared_ptr<Device>;

} // namespace librarian
