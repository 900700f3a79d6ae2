// Helpers of the list and reference tests: drive folders below a temporary mount root with
// their "Korvel Library" databases made by the library code and filled by the seeder, a
// recorder of the librarian's list and track notifications in the order they arrive, failures
// injected into a database with a trigger that aborts the n-th insert into a table, and the
// checks every write test ends with (SQLite's integrity and foreign-key checks).
#pragma once

#include "DriveFixture.h"

#include "librarian/ListNotification.h"
#include "librarian/TrackNotification.h"
#include "statemap/base/Notifier.h"

#include <mutex>
#include <string>
#include <vector>

namespace listtest {

// Records every list and track notification as a line of text, in arrival order.
class NotificationRecorder : public zul::Notifier::Observer
{
public:
    explicit NotificationRecorder(const std::shared_ptr<zul::Notifier>& notifier);
    ~NotificationRecorder() override;

    std::vector<std::string> lines() const;
    // Lines that start with `prefix`.
    std::vector<std::string> linesOf(const std::string& prefix) const;
    std::vector<librarian::ListNotification::TracksAdded> tracksAdded() const;
    std::vector<std::shared_ptr<librarian::List>> added() const;
    void clear();

    void onAdded(const librarian::ListNotification::Added& n);
    void onRemoved(const librarian::ListNotification::Removed& n);
    void onTrackCountChanged(const librarian::ListNotification::TrackCountChanged& n);
    void onTracksAdded(const librarian::ListNotification::TracksAdded& n);
    void onTracksRearranged(const librarian::ListNotification::TracksRearranged& n);
    void onTitleChanged(const librarian::ListNotification::TitleChanged& n);
    void onOrderChanged(const librarian::ListNotification::OrderChanged& n);
    void onTrackChanged(const librarian::TrackNotification::Changed& n);
    void onTracksRemoved(const librarian::TrackNotification::Removed& n);
    void onMoved(const librarian::TrackNotification::MovedToLibrarian& n);

private:
    void record(std::string line);

    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
    std::vector<librarian::ListNotification::TracksAdded> m_tracksAdded;
    std::vector<std::shared_ptr<librarian::List>> m_added;
};

class ListFixture : public drivetest::DriveFixture
{
public:
    ListFixture();

    // One number of a query, read through a fresh lease of the database's meta-data file.
    static long long number(const std::shared_ptr<librarian::Database>& database,
                            const std::string& sql);
    // One column of a query as text.
    static std::vector<std::string> texts(const std::shared_ptr<librarian::Database>& database,
                                          const std::string& sql);
    // A list of listType at path in the database (created when missing), held by a shared
    // pointer and following its track count.
    std::shared_ptr<librarian::List> list(const std::shared_ptr<librarian::Database>& database,
                                          int listType, const std::vector<std::string>& path,
                                          bool isFolder = false);
    // The entries of a list as (trackId, trackNumber, trackIdInOriginDatabase, databaseUuid)
    // lines "trackId/number/origin/uuid", by track number.
    static std::vector<std::string> entries(const librarian::List& list);
    // The universal ids of tracks as the librarian knows them.
    static std::vector<long long>
    universalIds(const std::vector<std::shared_ptr<librarian::Track>>& tracks);

    // Makes the n-th row inserted into `table` of the database's meta-data file (counted from
    // now) fail with an abort; removeFailure() takes the trigger away.
    static bool injectFailure(const std::shared_ptr<librarian::Database>& database,
                              const std::string& table, int n);
    static bool removeFailure(const std::shared_ptr<librarian::Database>& database);
    // "ok" when PRAGMA integrity_check passes and PRAGMA foreign_key_check finds nothing, else
    // what they said (through the sqlite3 shell, as another process sees the file).
    static std::string checks(const std::shared_ptr<librarian::Database>& database);

    NotificationRecorder notifications;
};

} // namespace listtest
