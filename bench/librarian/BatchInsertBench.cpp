// Putting 10,000 generated tracks (own columns, about thirty category values each, one of ten
// pictures) into a new drive's main library database: the multi-row batch insert against the
// baseline of inserting the same tracks row by row, both inside one transaction of the
// connection; and the batch insert into a file with the library's own sort indexes against the
// same insert into a file without them.
#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/LibrarySchema.h"
#include "librarian/LoggingObject.h"
#include "librarian/MappingClassBase.h"
#include "librarian/Track.h"
#include "testsupport/TempDir.h"

#include <benchmark/benchmark.h>

#include <QDir>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace librarian;

constexpr int kTracks = 10000;

std::vector<std::shared_ptr<Track>> makeTracks(unsigned seed)
{
    static const char* const kWords[] = {"Blue",  "Night", "Echo", "Drift", "Pulse",
                                         "Amber", "Zero",  "Tide", "Glass", "Rain"};
    std::mt19937 random(seed);
    auto pick = [&random](int below) {
        return static_cast<int>(random() % static_cast<unsigned>(below));
    };
    std::vector<std::shared_ptr<Track>> tracks;
    tracks.reserve(kTracks);
    for (int i = 0; i < kTracks; ++i) {
        auto track = Track::create();
        const std::string artist = std::string(kWords[pick(10)]) + " " + kWords[pick(10)];
        track->path.setValue("Music/" + artist + "/" + std::to_string(i) + ".mp3");
        track->filename.setValue(std::to_string(i) + ".mp3");
        track->title.setValue(std::string(kWords[pick(10)]) + " " + std::to_string(i));
        track->artist.setValue(artist);
        track->album.setValue(std::string(kWords[pick(10)]) + " Album");
        track->genre.setValue(pick(2) ? "House" : "Techno");
        track->bpm.setValue(90 + pick(60));
        track->year.setValue(1980 + pick(45));
        track->setLength(30 + pick(600));
        track->bitrate.setValue(320);
        track->fileBytes.setValue(1000000LL + pick(9000000));
        track->key.setValue(pick(24));
        track->rating.setValue(pick(6) * 20);
        track->dateAdded.setValue(1600000000LL + pick(100000000));
        const int picture = pick(10);
        track->setAlbumArt(std::vector<unsigned char>(64, static_cast<unsigned char>(picture)),
                           "picture-" + std::to_string(picture));
        tracks.push_back(track);
    }
    return tracks;
}

// A librarian over a temporary folder; every iteration gets the main database of a new drive,
// so that each insert starts from a new, empty library file.
class Library
{
public:
    Library()
    {
        librarian = std::make_shared<Librarian>(
            [](LoggingObject::Level, const std::string&, const std::string&) {}, nullptr, 1,
            dir.path().toStdString());
        librarian->setSchemaCreator(&createLibrarySchema);
        librarian->setMountRoot(dir.path().toStdString() + "/media");
    }
    std::shared_ptr<DatabaseConnectionInterface> newDrive()
    {
        const std::string drive =
            dir.path().toStdString() + "/media/USB" + std::to_string(++m_drives);
        QDir().mkpath(QString::fromStdString(drive));
        database = librarian->getOrCreateDatabaseForDatabaseRootPath(drive);
        return database ? database->getMetaDataConnection() : nullptr;
    }

    qbtest::TempDir dir;
    std::shared_ptr<Librarian> librarian;
    std::shared_ptr<Database> database;

private:
    int m_drives = 0;
};

template <class Insert>
void runInserts(benchmark::State& state, Insert insert, bool withoutOwnIndexes = false)
{
    Library library;
    unsigned seed = 1;
    for (auto _ : state) {
        state.PauseTiming();
        const std::shared_ptr<DatabaseConnectionInterface> lease = library.newDrive();
        auto tracks = makeTracks(seed++);
        for (const char* own : kOwnIndexNames) {
            if (lease && withoutOwnIndexes &&
                lease->execute(std::string("DROP INDEX ") + own, {}) != Success) {
                state.SkipWithError("no own index to drop");
                return;
            }
        }
        state.ResumeTiming();
        if (!lease) {
            state.SkipWithError("no library database");
            return;
        }
        DatabaseConnectionInterface& connection = *lease;
        int rc = connection.beginTransaction();
        if (rc == Success)
            rc = insert(connection, tracks);
        if (rc == Success)
            rc = connection.endTransaction();
        else
            connection.rollbackTransaction();
        if (rc != Success) {
            state.SkipWithError("insert failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kTracks);
}

int insertBatch(DatabaseConnectionInterface& connection,
                const std::vector<std::shared_ptr<Track>>& tracks)
{
    const int rc = Track::storeAlbumArtOfTracks(connection, tracks);
    if (rc != Success)
        return rc;
    return MappingClassBase::insertBatchInChunks(connection, tracks);
}

void BatchInsert(benchmark::State& state)
{
    runInserts(state, &insertBatch);
}

// The same batch insert; its baseline drops the own sort indexes first.
void BatchInsertWithSortIndex(benchmark::State& state)
{
    runInserts(state, &insertBatch);
}

void BatchInsertWithSortIndex_baseline(benchmark::State& state)
{
    runInserts(state, &insertBatch, true);
}

void BatchInsert_baseline(benchmark::State& state)
{
    runInserts(state, [](DatabaseConnectionInterface& connection,
                         const std::vector<std::shared_ptr<Track>>& tracks) {
        for (const auto& track : tracks) {
            const int rc = track->insert(connection);
            if (rc != Success)
                return rc;
        }
        return static_cast<int>(Success);
    });
}

} // namespace

BENCHMARK(BatchInsert)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BatchInsert_baseline)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BatchInsertWithSortIndex)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BatchInsertWithSortIndex_baseline)->Unit(benchmark::kMillisecond)->Iterations(5);
