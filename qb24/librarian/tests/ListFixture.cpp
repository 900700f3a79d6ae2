#include "ListFixture.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/List.h"
#include "librarian/StatementInterface.h"
#include "librarian/Track.h"

#include <QString>

#include <algorithm>
#include <sstream>

namespace listtest {

using namespace librarian;

namespace {

std::string listPathOf(const ListNotification::ListPath& path)
{
    std::string text = std::to_string(path.listType) + ":";
    for (const std::string& name : path.names)
        text += name + ";";
    return text;
}

} // namespace

NotificationRecorder::NotificationRecorder(const std::shared_ptr<zul::Notifier>& notifier)
{
    notifier->subscribe(this, &NotificationRecorder::onAdded);
    notifier->subscribe(this, &NotificationRecorder::onRemoved);
    notifier->subscribe(this, &NotificationRecorder::onTrackCountChanged);
    notifier->subscribe(this, &NotificationRecorder::onTracksAdded);
    notifier->subscribe(this, &NotificationRecorder::onTracksRearranged);
    notifier->subscribe(this, &NotificationRecorder::onTitleChanged);
    notifier->subscribe(this, &NotificationRecorder::onOrderChanged);
    notifier->subscribe(this, &NotificationRecorder::onTrackChanged);
    notifier->subscribe(this, &NotificationRecorder::onTracksRemoved);
    notifier->subscribe(this, &NotificationRecorder::onMoved);
}

NotificationRecorder::~NotificationRecorder()
{
    unsubscribeFromAll();
}

void NotificationRecorder::record(std::string line)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_lines.push_back(std::move(line));
}

std::vector<std::string> NotificationRecorder::lines() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_lines;
}

std::vector<std::string> NotificationRecorder::linesOf(const std::string& prefix) const
{
    std::vector<std::string> found;
    for (const std::string& line : lines()) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            found.push_back(line);
    }
    return found;
}

std::vector<ListNotification::TracksAdded> NotificationRecorder::tracksAdded() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_tracksAdded;
}

std::vector<std::shared_ptr<List>> NotificationRecorder::added() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_added;
}

void NotificationRecorder::clear()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_lines.clear();
    m_tracksAdded.clear();
    m_added.clear();
}

void NotificationRecorder::onAdded(const ListNotification::Added& n)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_added.push_back(n.list);
    }
    record("added " + (n.list ? n.list->path.getValue() : std::string()));
}

void NotificationRecorder::onRemoved(const ListNotification::Removed& n)
{
    record("removed " + n.list.databaseUuid + " " + listPathOf(n.list));
}

void NotificationRecorder::onTrackCountChanged(const ListNotification::TrackCountChanged& n)
{
    if (const long long* id = std::get_if<long long>(&n.list))
        record("count " + std::to_string(*id));
    else if (const auto* path = std::get_if<ListNotification::ListPath>(&n.list))
        record("count " + listPathOf(*path));
}

void NotificationRecorder::onTracksAdded(const ListNotification::TracksAdded& n)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_tracksAdded.push_back(n);
    }
    record("tracksAdded " + std::to_string(n.listUniversalId) + " " +
           std::to_string(n.universalTrackIds.size()) + " at " + std::to_string(n.position));
}

void NotificationRecorder::onTracksRearranged(const ListNotification::TracksRearranged& n)
{
    record("rearranged " + std::to_string(n.listUniversalId));
}

void NotificationRecorder::onTitleChanged(const ListNotification::TitleChanged& n)
{
    record("title " + (n.list ? n.list->title.getValue() : std::string()));
}

void NotificationRecorder::onOrderChanged(const ListNotification::OrderChanged& n)
{
    record("order " + std::to_string(n.listUniversalId));
}

void NotificationRecorder::onTrackChanged(const TrackNotification::Changed& n)
{
    record("trackChanged " + std::to_string(n.universalId));
}

void NotificationRecorder::onTracksRemoved(const TrackNotification::Removed& n)
{
    std::string line = "tracksRemoved";
    for (long long id : n.universalIds)
        line += " " + std::to_string(id);
    record(line);
}

void NotificationRecorder::onMoved(const TrackNotification::MovedToLibrarian& n)
{
    record("moved " + std::to_string(n.previousUniversalId) + " " +
           std::to_string(n.newUniversalId));
}

ListFixture::ListFixture() : notifications(librarian().getNotifier()) {}

long long ListFixture::number(const std::shared_ptr<Database>& database, const std::string& sql)
{
    const std::vector<std::string> values = texts(database, sql);
    return values.empty() ? -1 : std::stoll(values.front());
}

std::vector<std::string> ListFixture::texts(const std::shared_ptr<Database>& database,
                                            const std::string& sql)
{
    const auto lease = database->getMetaDataConnection();
    return lease ? libtest::column(*lease, sql) : std::vector<std::string>();
}

std::shared_ptr<List> ListFixture::list(const std::shared_ptr<Database>& database, int listType,
                                        const std::vector<std::string>& path, bool isFolder)
{
    auto made = List::create();
    if (librarian().getOrCreateList(listType, database, path, isFolder, -1, made) != Success)
        return nullptr;
    return made;
}

std::vector<std::string> ListFixture::entries(const List& list)
{
    const std::shared_ptr<Database> database = list.getDatabase();
    if (!database)
        return {};
    return texts(database, "SELECT trackId || '/' || trackNumber || '/' || "
                           "trackIdInOriginDatabase || '/' || databaseUuid FROM ListTrackList "
                           "WHERE listId = " +
                               std::to_string(list.id.getValue()) + " AND listType = " +
                               std::to_string(list.type.getValue()) + " ORDER BY trackNumber, id");
}

std::vector<long long> ListFixture::universalIds(const std::vector<std::shared_ptr<Track>>& tracks)
{
    std::vector<long long> ids;
    for (const auto& track : tracks)
        ids.push_back(track ? track->getUniversalId() : -1);
    return ids;
}

bool ListFixture::injectFailure(const std::shared_ptr<Database>& database, const std::string& table,
                                int n)
{
    const auto lease = database->getMetaDataConnection();
    if (!lease)
        return false;
    return lease->execute("CREATE TABLE IF NOT EXISTS testInjectedCount (n INTEGER)", {}) ==
               Success &&
           lease->execute("DELETE FROM testInjectedCount", {}) == Success &&
           lease->execute("INSERT INTO testInjectedCount VALUES (0)", {}) == Success &&
           lease->execute("DROP TRIGGER IF EXISTS testInjectedFailure", {}) == Success &&
           lease->execute("CREATE TRIGGER testInjectedFailure BEFORE INSERT ON " + table +
                              " BEGIN UPDATE testInjectedCount SET n = n + 1; "
                              "SELECT RAISE(ABORT, 'injected failure') WHERE "
                              "(SELECT n FROM testInjectedCount) >= " +
                              std::to_string(n) + "; END",
                          {}) == Success;
}

bool ListFixture::removeFailure(const std::shared_ptr<Database>& database)
{
    const auto lease = database->getMetaDataConnection();
    return lease && lease->execute("DROP TRIGGER IF EXISTS testInjectedFailure", {}) == Success &&
           lease->execute("DROP TABLE IF EXISTS testInjectedCount", {}) == Success;
}

std::string ListFixture::checks(const std::shared_ptr<Database>& database)
{
    const QString file = QString::fromStdString(metaFile(database));
    QString integrity;
    QString foreignKeys;
    libtest::runShell(file, QStringLiteral("PRAGMA integrity_check;"), &integrity);
    libtest::runShell(file, QStringLiteral("PRAGMA foreign_key_check;"), &foreignKeys);
    const QString result = integrity.trimmed() + QStringLiteral("|") + foreignKeys.trimmed();
    return result == QStringLiteral("ok|") ? std::string("ok") : result.toStdString();
}

} // namespace listtest
