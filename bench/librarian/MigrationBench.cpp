// Bringing a library of schema 1.0.0 with 100,000 tracks (their performance data in the old
// layouts, lists and a crate tree; written by the migration tests' builder, without the track
// files) to the current schema the way an opening does: on copies in the library folder, then
// renamed into place. Reported: the whole chain's time, the time of each step (on the standard
// error), the peak resident memory during the run (freed memory given back and the high-water
// mark reset before it starts), the most extra disk the library folder used meanwhile, and,
// beside it, the time of a VACUUM INTO copy of the same two files.
#include "OldLibraryBuilder.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/DatabaseFileMigration.h"
#include "librarian/DatabaseInterruptor.h"
#include "librarian/DatabaseMigrationNotification.h"
#include "librarian/DatabaseMigrationSteps.h"
#include "librarian/EDatabaseType.h"
#include "librarian/Librarian.h"
#include "librarian/LibrarySchema.h"
#include "statemap/base/Notifier.h"
#include "testsupport/TempDir.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <string>
#include <vector>

namespace migrationbench {

using namespace librarian;
using Clock = std::chrono::steady_clock;

constexpr int kTracks = 100000;

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The bytes of every file of a folder.
qint64 folderBytes(const QString& folder)
{
    qint64 bytes = 0;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files))
        bytes += file.size();
    return bytes;
}

// A field of /proc/self/status in kB ("VmHWM", "VmRSS"); 0 when unreadable.
long statusKilobytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return std::stol(line.substr(field.size() + 1));
    }
    return 0;
}

// Gives freed heap memory back to the system (what the builder left), then resets the
// process's peak resident size to its current size (Linux), so that the peak measured after it
// is what the run itself added.
void resetPeakMemory()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Times the steps by the schema version the migrating connection reads at each progress report,
// and samples the library folder's size.
class StepClock : public zul::Notifier::Observer
{
public:
    explicit StepClock(QString folder) : m_folder(std::move(folder)), m_mark(Clock::now()) {}
    ~StepClock() override { unsubscribeFromAll(); }

    void onProgress(const DatabaseMigrationNotification::Progress& progress)
    {
        m_largestFolder = std::max(m_largestFolder, folderBytes(m_folder));
        if (!progress.database)
            return;
        const std::shared_ptr<DatabaseConnectionInterface> meta =
            progress.database->getMetaDataConnection();
        const std::string version = meta ? meta->getDatabaseVersion().toString() : "?";
        if (version == m_version)
            return;
        const Clock::time_point now = Clock::now();
        if (!m_version.empty())
            steps.emplace_back(m_version + " -> " + version, milliseconds(now - m_mark));
        m_version = version;
        m_mark = now;
    }
    void start(const std::string& version)
    {
        m_version = version;
        m_mark = Clock::now();
    }
    qint64 largestFolder() const { return m_largestFolder; }

    std::vector<std::pair<std::string, double>> steps;

private:
    QString m_folder;
    std::string m_version;
    Clock::time_point m_mark;
    qint64 m_largestFolder = 0;
};

void MigrateLibraryFrom100(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        qbtest::TempDir dir;
        auto librarian = std::make_shared<Librarian>(
            [](LoggingObject::Level, const std::string&, const std::string&) {}, nullptr, 1,
            dir.path().toStdString());
        librarian->setSchemaCreator(&createLibrarySchema);
        for (const auto& step : createPerformanceDataMigrationSteps())
            librarian->addMigration(step);
        const std::string folder = dir.path().toStdString() + "/USB/Korvel Library";
        std::string failure;
        if (!migrationtest::OldLibraryBuilder::build(librarian, folder, {1, 0, 0}, kTracks,
                                                     &failure, false)) {
            state.SkipWithError(("no old library: " + failure).c_str());
            return;
        }
        const QString libraryFolder = QString::fromStdString(folder);
        const qint64 before = folderBytes(libraryFolder);

        // The copy SQLite itself makes of the same files, for comparison.
        Clock::time_point vacuumStart = Clock::now();
        for (const char* file : {"m.db", "p.db"}) {
            sqlite3* db = nullptr;
            const std::string path = folder + "/" + file;
            const std::string into = dir.path().toStdString() + "/vacuum-" + file;
            if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
                sqlite3_exec(db, ("VACUUM INTO '" + into + "'").c_str(), nullptr, nullptr,
                             nullptr) != SQLITE_OK) {
                sqlite3_close_v2(db);
                state.SkipWithError("VACUUM INTO failed");
                return;
            }
            sqlite3_close_v2(db);
            QFile::remove(QString::fromStdString(into));
        }
        const double vacuum = milliseconds(Clock::now() - vacuumStart);

        StepClock clock(libraryFolder);
        librarian->getNotifier()->subscribe(&clock, &StepClock::onProgress);
        resetPeakMemory();
        const long residentBefore = statusKilobytes("VmRSS");
        state.ResumeTiming();

        const Clock::time_point start = Clock::now();
        clock.start("1.0.0");
        DatabaseFileMigration migration(librarian, folder, MainDatabase);
        const DatabaseFileMigration::Outcome outcome = migration.run(DatabaseInterruptor());
        const double whole = milliseconds(Clock::now() - start);

        state.PauseTiming();
        const long peak = statusKilobytes("VmHWM");
        if (outcome != DatabaseFileMigration::Outcome::Migrated) {
            state.SkipWithError(("migration failed: " + migration.message()).c_str());
            return;
        }
        state.counters["chain_ms"] = whole;
        state.counters["vacuum_into_ms"] = vacuum;
        state.counters["peak_MB"] = double(peak) / 1024.0;
        state.counters["peak_over_start_MB"] = double(peak - residentBefore) / 1024.0;
        state.counters["library_MB"] = double(before) / 1e6;
        state.counters["extra_disk_MB"] =
            double(std::max<qint64>(0, clock.largestFolder() - before)) / 1e6;
        for (const auto& [step, ms] : clock.steps)
            std::fprintf(stderr, "step %-18s %10.1f ms\n", step.c_str(), ms);
        std::fprintf(stderr, "whole chain %.1f ms, VACUUM INTO of both files %.1f ms\n", whole,
                     vacuum);
        state.ResumeTiming();
    }
}

} // namespace migrationbench

BENCHMARK(migrationbench::MigrateLibraryFrom100)->Unit(benchmark::kMillisecond)->Iterations(1);
