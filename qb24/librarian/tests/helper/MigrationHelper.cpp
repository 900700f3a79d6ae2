// A child process for the migration tests: migrates the main library of a library folder the
// way an opening does and reports each progress step on its standard output ("progress <value>")
// and each rename ("rename <index>"), then waits for a line on its standard input before it goes
// on, so that the test can kill it at an exact moment. Prints "outcome <number>" at the end.
// Usage: qb_migration_helper <library folder> <temporary folder>
#include "librarian/DatabaseFileMigration.h"
#include "librarian/DatabaseMigrationNotification.h"
#include "librarian/DatabaseMigrationSteps.h"
#include "librarian/EDatabaseType.h"
#include "librarian/Librarian.h"
#include "librarian/LibrarySchema.h"
#include "statemap/base/Notifier.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace {

void waitForGo()
{
    std::string line;
    std::getline(std::cin, line);
}

class ProgressPrinter : public zul::Notifier::Observer
{
public:
    ~ProgressPrinter() override { unsubscribeFromAll(); }
    void onProgress(const librarian::DatabaseMigrationNotification::Progress& progress)
    {
        std::printf("progress %.6f\n", progress.progress);
        std::fflush(stdout);
        waitForGo();
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <library folder> <temporary folder>\n", argv[0]);
        return 2;
    }
    auto librarian = std::make_shared<librarian::Librarian>(
        [](librarian::LoggingObject::Level, const std::string&, const std::string& message) {
            std::fprintf(stderr, "%s\n", message.c_str());
        },
        nullptr, 1, argv[2]);
    librarian->setSchemaCreator(&librarian::createLibrarySchema);
    for (const auto& step : librarian::createPerformanceDataMigrationSteps())
        librarian->addMigration(step);
    ProgressPrinter printer;
    librarian->getNotifier()->subscribe(&printer, &ProgressPrinter::onProgress);
    librarian::DatabaseFileMigration migration(librarian, argv[1], librarian::MainDatabase);
    migration.setRenameHook([](int index) {
        std::printf("rename %d\n", index);
        std::fflush(stdout);
        waitForGo();
    });
    const auto outcome = migration.run(librarian::DatabaseInterruptor());
    std::printf("outcome %d\n", static_cast<int>(outcome));
    std::fflush(stdout);
    return outcome == librarian::DatabaseFileMigration::Outcome::Migrated ? 0 : 1;
}
