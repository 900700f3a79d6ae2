// The library browser's track query over a seeded library of 100,000 tracks on one drive and
// 10,000 on a second (seeded once per process in a temporary folder, by batch inserts): the
// query builder's search and sort, timed to the first 50 ids reaching the result collection and
// to the last id, against the baseline of running the same SQL with the same bound values
// through SQLite's C API on a connection of its own to the same files (the same drives
// attached under the same aliases). Argument 0: no word (0) or the word "night" searched in
// every column (1); argument 1: the sort, by artist then tempo descending (0) or by the tempo
// alone, a column of the track table itself (1). With QB_BENCH_PLANS set in the environment the
// baseline prints each statement and its query plan to the standard error; with
// QB_BENCH_PLAIN_FORM set it runs the plain form of the statement (one select per drive joining
// every sorted value, united and sorted as a whole) instead of the one the query builder runs;
// with QB_BENCH_KEEP_LIBRARY naming a folder, the two seeded files are copied there (big.db,
// small.db).
#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/LibraryLocations.h"
#include "librarian/Librarian.h"
#include "librarian/LibrarySchema.h"
#include "librarian/LoggingObject.h"
#include "librarian/MappingClassBase.h"
#include "librarian/MultipleDatabaseConnectionInterface.h"
#include "librarian/Track.h"
#include "librarian/TrackCollection.h"
#include "librarian/TrackQueryBuilder.h"
#include "testsupport/TempDir.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace librarian;
using Clock = std::chrono::steady_clock;

std::vector<std::shared_ptr<Track>> makeTracks(int first, int count, std::mt19937& random)
{
    static const char* const kWords[] = {"Blue",  "Night", "Echo",  "Drift", "Pulse", "Amber",
                                         "Zero",  "Tide",  "Glass", "Rain",  "Storm", "Velvet",
                                         "Frost", "Solar", "Ivory", "Lumen"};
    auto pick = [&random](int below) {
        return static_cast<int>(random() % static_cast<unsigned>(below));
    };
    std::vector<std::shared_ptr<Track>> tracks;
    tracks.reserve(static_cast<std::size_t>(count));
    for (int i = first; i < first + count; ++i) {
        auto track = Track::create();
        const std::string artist = std::string(kWords[pick(16)]) + " " + kWords[pick(16)];
        track->path.setValue("Music/" + artist + "/" + std::to_string(i) + ".mp3");
        track->filename.setValue(std::to_string(i) + ".mp3");
        track->title.setValue(std::string(kWords[pick(16)]) + " " + kWords[pick(16)] + " " +
                              std::to_string(i));
        track->artist.setValue(artist);
        track->album.setValue(std::string(kWords[pick(16)]) + " Album");
        track->genre.setValue(pick(2) ? "House" : "Techno");
        track->bpm.setValue(90 + pick(60));
        if (pick(2))
            track->bpmAnalyzed.setValue(90.0 + pick(6000) / 100.0);
        track->year.setValue(1980 + pick(45));
        track->setLength(30 + pick(600));
        track->bitrate.setValue(320);
        track->fileBytes.setValue(1000000LL + pick(9000000));
        track->key.setValue(pick(25) - 1);
        track->rating.setValue(pick(6) * 20);
        track->dateAdded.setValue(1600000000LL + pick(100000000));
        const int picture = pick(10);
        track->setAlbumArt(std::vector<unsigned char>(64, static_cast<unsigned char>(picture)),
                           "picture-" + std::to_string(picture));
        tracks.push_back(track);
    }
    return tracks;
}

// The seeded library, made on first use and kept for the whole process.
class SeededLibrary
{
public:
    static SeededLibrary& instance()
    {
        static SeededLibrary library;
        return library;
    }

    bool ready() const { return m_ready; }
    Librarian& librarian() { return *m_librarian; }
    const std::shared_ptr<Librarian>& librarianPointer() const { return m_librarian; }
    std::string metaFile(int drive) const
    {
        return locations::databaseFilePath(
            m_databases[static_cast<std::size_t>(drive)]->getRootPath(), MainDatabase,
            MetaDataSchema);
    }

private:
    SeededLibrary()
    {
        m_librarian = std::make_shared<Librarian>(
            [](LoggingObject::Level, const std::string&, const std::string&) {}, nullptr, 1,
            m_dir.path().toStdString());
        m_librarian->setSchemaCreator(&createLibrarySchema);
        m_librarian->setMountRoot(m_dir.path().toStdString() + "/media");
        std::mt19937 random(7);
        int first = 0;
        for (const auto& drive : {std::make_pair("BIG", 100000), std::make_pair("SMALL", 10000)}) {
            const std::string root = m_dir.path().toStdString() + "/media/" + drive.first;
            QDir().mkpath(QString::fromStdString(root));
            auto database = m_librarian->getOrCreateDatabaseForDatabaseRootPath(root);
            if (!database || !seed(database, first, drive.second, random))
                return;
            m_databases.push_back(database);
            first += drive.second;
        }
        m_ready = true;
        // A copy of both files for trials in the sqlite3 shell.
        if (const char* keep = std::getenv("QB_BENCH_KEEP_LIBRARY")) {
            for (int drive : {0, 1})
                QFile::copy(QString::fromStdString(metaFile(drive)),
                            QString::fromUtf8(keep) + (drive ? "/small.db" : "/big.db"));
        }
    }

    static bool seed(const std::shared_ptr<Database>& database, int first, int count,
                     std::mt19937& random)
    {
        constexpr int kChunk = 5000;
        auto connection = database->getMetaDataConnection();
        if (!connection)
            return false;
        for (int done = 0; done < count; done += kChunk) {
            auto tracks = makeTracks(first + done, std::min(kChunk, count - done), random);
            int rc = connection->beginTransaction();
            if (rc == Success)
                rc = Track::storeAlbumArtOfTracks(*connection, tracks);
            if (rc == Success)
                rc = MappingClassBase::insertBatchInChunks(*connection, tracks);
            if (rc != Success) {
                connection->rollbackTransaction();
                return false;
            }
            if (connection->endTransaction() != Success)
                return false;
        }
        return true;
    }

    qbtest::TempDir m_dir;
    std::shared_ptr<Librarian> m_librarian;
    std::vector<std::shared_ptr<Database>> m_databases;
    bool m_ready = false;
};

std::vector<std::string> wordsOf(const benchmark::State& state)
{
    return state.range(0) ? std::vector<std::string>{"night"} : std::vector<std::string>();
}

TrackOrdering sortingOf(const benchmark::State& state)
{
    if (state.range(1) == 1)
        return {{TrackColumnBpm, OrderDescending}};
    return {{TrackColumnArtist, OrderAscending}, {TrackColumnBpm, OrderDescending}};
}

// Records when ids reach the collection.
class Stopwatch : public TrackCollectionChangeObserverInterface
{
public:
    void onTracksInserted(const std::shared_ptr<TrackCollection>&, unsigned index,
                          unsigned count) override
    {
        const auto now = Clock::now();
        if (index == 0 && count > 0)
            first = now;
        last = now;
        ids = index + count;
    }
    void onChanged(const std::shared_ptr<TrackCollection>&) override {}
    void onComplete(const std::shared_ptr<TrackCollection>&) override {}

    Clock::time_point first;
    Clock::time_point last;
    unsigned ids = 0;
};

void runQueryBuilder(benchmark::State& state, bool toFirst)
{
    SeededLibrary& library = SeededLibrary::instance();
    if (!library.ready()) {
        state.SkipWithError("seeding failed");
        return;
    }
    const std::vector<std::string> words = wordsOf(state);
    const TrackOrdering sorting = sortingOf(state);
    unsigned ids = 0;
    for (auto _ : state) {
        auto connection = library.librarian().getMultipleDatabaseConnection();
        auto base = TrackCollection::create(library.librarianPointer(), 1, false);
        auto result = TrackCollection::create(library.librarianPointer(), 1, false);
        auto stopwatch = std::make_shared<Stopwatch>();
        result->addObserver(stopwatch);
        const auto start = Clock::now();
        const int rc = TrackQueryBuilder::findAllContainingTextWithOrderGetUniversalIds(
            *connection, library.librarian(), words, {}, sorting, MainDatabase, *base, false,
            result, DatabaseInterruptor());
        if (rc != Success || stopwatch->ids == 0) {
            state.SkipWithError("query failed");
            return;
        }
        const auto end = toFirst ? stopwatch->first : stopwatch->last;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        ids = stopwatch->ids;
    }
    state.counters["ids"] = ids;
}

void bindParameters(sqlite3_stmt* statement, const std::vector<ValueVariant>& parameters)
{
    int index = 1;
    for (const ValueVariant& value : parameters) {
        if (const auto* text = std::get_if<std::string>(&value))
            sqlite3_bind_text(statement, index, text->c_str(), -1, SQLITE_TRANSIENT);
        else if (const auto* number = std::get_if<int>(&value))
            sqlite3_bind_int(statement, index, *number);
        else if (const auto* wide = std::get_if<long long>(&value))
            sqlite3_bind_int64(statement, index, *wide);
        else if (const auto* real = std::get_if<double>(&value))
            sqlite3_bind_double(statement, index, *real);
        else
            sqlite3_bind_null(statement, index);
        ++index;
    }
}

// The statement and SQLite's plan for it, to the standard error.
void printPlan(sqlite3* db, const TrackQueryBuilder::Query& query)
{
    std::fprintf(stderr, "%s\n", query.sql.c_str());
    sqlite3_stmt* statement = nullptr;
    const std::string explain = "EXPLAIN QUERY PLAN " + query.sql;
    if (sqlite3_prepare_v2(db, explain.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        return;
    bindParameters(statement, query.parameters);
    while (sqlite3_step(statement) == SQLITE_ROW)
        std::fprintf(stderr, "  %d %d %s\n", sqlite3_column_int(statement, 0),
                     sqlite3_column_int(statement, 1),
                     reinterpret_cast<const char*>(sqlite3_column_text(statement, 3)));
    sqlite3_finalize(statement);
}

// The same SQL and values through the C API on a connection of its own.
void runSqlite(benchmark::State& state, bool toFirst)
{
    SeededLibrary& library = SeededLibrary::instance();
    if (!library.ready()) {
        state.SkipWithError("seeding failed");
        return;
    }
    auto connection = library.librarian().getMultipleDatabaseConnection();
    auto base = TrackCollection::create(library.librarianPointer(), 1, false);
    TrackQueryBuilder::Query query;
    if (!connection ||
        TrackQueryBuilder::buildQuery(
            *connection, library.librarian(), wordsOf(state), {}, sortingOf(state),
            connection->getConnectionsOfType(MainDatabase), *base, false, *base, query,
            std::getenv("QB_BENCH_PLAIN_FORM") ? TrackQueryBuilder::Form::Plain
                                               : TrackQueryBuilder::Form::Fast) != Success) {
        state.SkipWithError("no query");
        return;
    }
    const std::string alias = connection->getDatabaseAlias(1);
    connection.reset();

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(library.metaFile(0).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        state.SkipWithError("cannot open");
        sqlite3_close_v2(db);
        return;
    }
    char* quotedFile =
        sqlite3_mprintf("ATTACH DATABASE %Q AS \"%w\"", library.metaFile(1).c_str(), alias.c_str());
    const int attached = sqlite3_exec(db, quotedFile, nullptr, nullptr, nullptr);
    sqlite3_free(quotedFile);
    if (attached != SQLITE_OK) {
        state.SkipWithError("cannot attach");
        sqlite3_close_v2(db);
        return;
    }
    if (std::getenv("QB_BENCH_PLANS"))
        printPlan(db, query);
    unsigned rows = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, query.sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            state.SkipWithError("cannot prepare");
            break;
        }
        bindParameters(statement, query.parameters);
        rows = 0;
        Clock::time_point first = start;
        long long sum = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            sum += sqlite3_column_int64(statement, 0) + sqlite3_column_int(statement, 1);
            if (++rows == 50)
                first = Clock::now();
        }
        const auto last = Clock::now();
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(sum);
        state.SetIterationTime(
            std::chrono::duration<double>((toFirst && rows >= 50 ? first : last) - start).count());
    }
    state.counters["ids"] = rows;
    sqlite3_close_v2(db);
}

void BM_SearchFirst50Ids(benchmark::State& state)
{
    runQueryBuilder(state, true);
}
void BM_SearchFirst50Ids_baseline(benchmark::State& state)
{
    runSqlite(state, true);
}
void BM_SearchAllIds(benchmark::State& state)
{
    runQueryBuilder(state, false);
}
void BM_SearchAllIds_baseline(benchmark::State& state)
{
    runSqlite(state, false);
}

} // namespace

BENCHMARK(BM_SearchFirst50Ids)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchFirst50Ids_baseline)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchAllIds)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchAllIds_baseline)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
