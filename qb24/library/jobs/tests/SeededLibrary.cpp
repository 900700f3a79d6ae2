#include "SeededLibrary.h"

#include "librarian/Database.h"
#include "librarian/DatabaseInterruptor.h"
#include "librarian/Device.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/EListType.h"
#include "librarian/LibrarySchema.h"
#include "librarian/List.h"
#include "librarian/Track.h"
#include "librarian/TrackCollection.h"

#include <QDir>

#include <cstdio>
#include <stdexcept>

namespace librarytest {

using namespace librarian;

namespace {

std::shared_ptr<List> makeList(Librarian& library, const std::shared_ptr<Database>& database,
                               int listType, std::vector<std::string> path,
                               const std::vector<std::shared_ptr<Track>>& entries)
{
    auto list = List::create();
    // The flag is the list's folder mark (lists are made when missing either way).
    if (library.createList(listType, database, path, false, list, false) != Success)
        throw std::runtime_error("list not made");
    if (!entries.empty() && list->addTracks(entries, -1, false, false) != Success)
        throw std::runtime_error("list entries not written");
    return list;
}

bool containsText(const std::string& haystack, const std::string& word)
{
    return QString::fromStdString(haystack).contains(QString::fromStdString(word),
                                                     Qt::CaseInsensitive);
}

} // namespace

std::string SeededLibrary::titleOf(int i)
{
    char number[16];
    std::snprintf(number, sizeof number, "%04d", i + 1);
    std::string title = std::string("Track ") + number;
    if (i % 3 == 0)
        title += " Grün";
    if (i % 5 == 0)
        title += " Bass";
    return title;
}

std::string SeededLibrary::artistOf(int i)
{
    return i % 7 == 0 ? std::string() : "Artist " + std::to_string(i % 20);
}

std::string SeededLibrary::genreOf(int i)
{
    static const char* const genres[] = {"House", "Techno", "Disco"};
    return i % 11 == 0 ? std::string() : std::string(genres[i % 3]);
}

int SeededLibrary::bpmOf(int i)
{
    return 120 + i % 10;
}

SeededLibrary::SeededLibrary(int count) : seeded(count)
{
    librarian = std::make_shared<Librarian>(Librarian::LogCallback(), nullptr, 7,
                                            root.filePath(QStringLiteral("tmp")).toStdString());
    librarian->setSchemaCreator(&createLibrarySchema);
    const QString media = root.filePath(QStringLiteral("media"));
    librarian->setMountRoot(media.toStdString());
    drivePath = (media + QStringLiteral("/Seeded")).toStdString();
    QDir().mkpath(QString::fromStdString(drivePath + "/Music"));
    database = librarian->getOrCreateDatabaseForDatabaseRootPath(drivePath);
    device = librarian->getDeviceForPath(drivePath);
    if (!database || !device)
        throw std::runtime_error("seeded drive has no library");

    for (int i = 0; i < count; ++i) {
        auto track = Track::create();
        const std::string title = titleOf(i);
        track->path.setValue(drivePath + "/Music/" + title + ".mp3");
        track->filename.setValue(title + ".mp3");
        track->title.setValue(title);
        if (!artistOf(i).empty())
            track->artist.setValue(artistOf(i));
        if (!genreOf(i).empty())
            track->genre.setValue(genreOf(i));
        track->bpm.setValue(bpmOf(i));
        track->bpmAnalyzed.setValue(bpmOf(i) + 0.4);
        track->setLength(180 + i % 60);
        track->key.setValue(i % 24);
        track->fileBytes.setValue(1000000 + i);
        track->trackType.setValue(1);
        tracks.push_back(track);
    }
    if (librarian->addTracks(tracks, false, MainDatabase, DatabaseInterruptor(), false) != Success)
        throw std::runtime_error("tracks not added");

    std::vector<std::shared_ptr<Track>> house;
    for (int i = 0; i < count; ++i) {
        if (genreOf(i) == "House")
            house.push_back(tracks[std::size_t(i)]);
    }
    crate = makeList(*librarian, database, Crate, {"House"}, house);
    makeList(*librarian, database, Crate, {"House", "Deep"},
             std::vector<std::shared_ptr<Track>>(
                 house.begin(), house.begin() + std::min<std::size_t>(10, house.size())));
    std::vector<std::shared_ptr<Track>> warmUp;
    for (int i : {20, 10, 30, 40, 50}) {
        if (i < count)
            warmUp.push_back(tracks[std::size_t(i)]);
    }
    playlist = makeList(*librarian, database, Playlist, {"Warm up"}, warmUp);
    emptyPlaylist = makeList(*librarian, database, Playlist, {"Empty"}, {});
    historyList =
        makeList(*librarian, database, HistoryList, {"Saturday"},
                 std::vector<std::shared_ptr<Track>>(
                     tracks.begin(), tracks.begin() + std::min<std::size_t>(5, tracks.size())));
}

SeededLibrary::~SeededLibrary() = default;

int SeededLibrary::countMatching(const std::vector<std::string>& words) const
{
    int matching = 0;
    for (int i = 0; i < seeded; ++i) {
        bool all = true;
        for (const std::string& word : words) {
            const std::string title = titleOf(i);
            all = all && (containsText(title, word) || containsText(artistOf(i), word) ||
                          containsText(genreOf(i), word) || containsText(title + ".mp3", word));
        }
        matching += all ? 1 : 0;
    }
    return matching;
}

std::vector<std::string> SeededLibrary::titles(const TrackCollection& collection)
{
    std::vector<std::string> result;
    for (unsigned i = 0; i < collection.size(); ++i) {
        auto track = collection.getTrackAt(i);
        result.push_back(track ? track->title.getValue() : std::string("<none>"));
    }
    return result;
}

} // namespace librarytest
