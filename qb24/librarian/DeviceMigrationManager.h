// librarian::DeviceMigrationManager: while one drive's databases are opened, turns the progress
// of each migrating database pair into the progress of the whole drive (three databases: main,
// Serato, streaming). Lives for one opening of a drive; notified synchronously on the migrating
// thread, which alone touches its counters.
#pragma once

#include "librarian/DatabaseMigrationNotification.h"
#include "statemap/base/Notifier.h"

#include <string>

namespace librarian {

class Librarian;

class DeviceMigrationManagerInterface : public zul::Notifier::Observer
{
public:
    ~DeviceMigrationManagerInterface() override = default;
};

class DeviceMigrationManager : public DeviceMigrationManagerInterface
{
public:
    // Subscribes to the database progress on the librarian's notifier.
    explicit DeviceMigrationManager(Librarian& librarian);
    ~DeviceMigrationManager() override;

    // Raises the drive's progress: (finished databases + database progress) / 3; a database
    // progress of exactly 1 counts the database as finished (after the delivery).
    void onProgress(const DatabaseMigrationNotification::Progress& notification);

    // The opener's word that the next of the three databases is open: one that needed no
    // migration (or reported no end) counts as finished too, so that a drive whose migration
    // was reported ends at 1. Nothing is raised for a drive of which no progress was reported.
    void databaseOpened();

    unsigned finishedDatabases() const { return m_finishedDatabases; }

private:
    unsigned m_finishedDatabases = 0;
    unsigned m_openedDatabases = 0;
    std::string m_root; // the drive of the reports, empty until the first
    bool m_lastFinished = false;
    unsigned m_totalDatabases = 3;
    Librarian* m_librarian;
};

} // namespace librarian
