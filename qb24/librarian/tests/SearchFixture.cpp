#include "SearchFixture.h"

#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/LibraryLocations.h"
#include "librarian/LibrarySchema.h"
#include "librarian/ListTrackList.h"
#include "librarian/MultipleDatabaseConnectionInterface.h"
#include "librarian/TrackQueryBuilder.h"

#include <QDir>

namespace searchtest {

using namespace librarian;

void RecordingObserver::onTracksInserted(const std::shared_ptr<TrackCollection>&, unsigned index,
                                         unsigned count)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_inserts.push_back({index, count});
}

void RecordingObserver::onChanged(const std::shared_ptr<TrackCollection>&)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    ++m_changed;
}

void RecordingObserver::onComplete(const std::shared_ptr<TrackCollection>&)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    ++m_completed;
}

std::vector<RecordingObserver::Insert> RecordingObserver::inserts() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_inserts;
}

int RecordingObserver::changed() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_changed;
}

int RecordingObserver::completed() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_completed;
}

SearchFixture::SearchFixture()
{
    librarian().setSchemaCreator(&createLibrarySchema);
    librarian().setMountRoot(fixture.path("media"));
}

std::string SearchFixture::drive(const std::string& name) const
{
    const std::string path = fixture.path("media") + "/" + name;
    QDir().mkpath(QString::fromStdString(path));
    return path;
}

std::shared_ptr<Database> SearchFixture::mainDatabase(const std::string& driveName)
{
    return librarian().getOrCreateDatabaseForDatabaseRootPath(drive(driveName));
}

std::shared_ptr<Track> SearchFixture::makeTrack(const TrackSpec& spec)
{
    auto track = Track::create();
    const std::string filename = spec.filename.empty() ? spec.title + ".mp3" : spec.filename;
    track->path.setValue("Music/" + filename);
    track->filename.setValue(filename);
    if (!spec.title.empty())
        track->title.setValue(spec.title);
    if (!spec.artist.empty())
        track->artist.setValue(spec.artist);
    if (!spec.album.empty())
        track->album.setValue(spec.album);
    if (!spec.genre.empty())
        track->genre.setValue(spec.genre);
    if (spec.bpm)
        track->bpm.setValue(*spec.bpm);
    if (spec.bpmAnalyzed)
        track->bpmAnalyzed.setValue(*spec.bpmAnalyzed);
    if (spec.year)
        track->year.setValue(*spec.year);
    track->setLength(spec.length);
    track->key.setValue(spec.key);
    track->fileBytes.setValue(spec.fileBytes);
    if (spec.dateAdded)
        track->dateAdded.setValue(*spec.dateAdded);
    track->isExternalTrack.setValue(spec.external);
    return track;
}

bool SearchFixture::insert(const std::shared_ptr<Database>& database,
                           const std::vector<std::shared_ptr<Track>>& tracks)
{
    auto transaction = database->beginTransaction();
    if (!transaction)
        return false;
    // Inside the transaction this thread's lease is the transaction's.
    auto lease = database->getMetaDataConnection();
    if (!lease)
        return false;
    for (const auto& track : tracks) {
        if (track->insert(*lease) != Success)
            return false;
    }
    return transaction->commit() == Success;
}

std::vector<std::shared_ptr<Track>>
SearchFixture::insertSpecs(const std::shared_ptr<Database>& database,
                           const std::vector<TrackSpec>& specs)
{
    std::vector<std::shared_ptr<Track>> tracks;
    for (const TrackSpec& spec : specs)
        tracks.push_back(makeTrack(spec));
    if (!insert(database, tracks))
        return {};
    return tracks;
}

std::shared_ptr<List> SearchFixture::makeList(const std::shared_ptr<Database>& database,
                                              int listType, const std::string& title,
                                              const std::vector<std::shared_ptr<Track>>& tracks)
{
    auto list = List::create();
    std::vector<std::string> path{title};
    if (librarian().createList(listType, database, path, true, list, false) != Success)
        return nullptr;
    auto lease = database->getMetaDataConnection();
    int number = 0;
    for (const auto& track : tracks) {
        ListTrackList entry;
        entry.listId.setValue(list->id.getValue());
        entry.listType.setValue(listType);
        entry.trackId.setValue(track->id.getValue());
        entry.trackNumber.setValue(++number);
        if (entry.insert(*lease) != Success)
            return nullptr;
    }
    return list;
}

std::shared_ptr<TrackCollection> SearchFixture::collection(int sourceFlags)
{
    return TrackCollection::create(fixture.librarian, sourceFlags, true);
}

int SearchFixture::search(const std::vector<std::string>& words, const TrackOrdering& sorting,
                          const std::shared_ptr<TrackCollection>& result,
                          const std::vector<ValueBase*>& excluded)
{
    auto connection = librarian().getMultipleDatabaseConnection();
    if (!connection)
        return LeaseFailed;
    auto base = collection();
    return TrackQueryBuilder::findAllContainingTextWithOrderGetUniversalIds(
        *connection, librarian(), words, excluded, sorting, MainDatabase, *base, false, result,
        DatabaseInterruptor());
}

std::vector<std::string> SearchFixture::titles(const TrackCollection& collection)
{
    std::vector<std::string> result;
    for (unsigned i = 0; i < collection.size(); ++i) {
        auto track = collection.getTrackAt(i);
        result.push_back(track ? track->title.getValue() : std::string("<none>"));
    }
    return result;
}

QString SearchFixture::integrity(const std::shared_ptr<Database>& database)
{
    return libtest::shellIntegrity(
        locations::databaseFilePath(database->getRootPath(), database->getType(), MetaDataSchema));
}

} // namespace searchtest
