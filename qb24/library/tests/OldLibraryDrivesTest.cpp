// Drives whose libraries older players wrote (schemas 1.0.0 to 1.14.1, made by the test with
// the library's own classes) are found by the running player at its start and upgraded as they
// open: every row kept, sound files, lists and crates in the current tables, progress logged.
#include "DriveLibraryFixture.h"
#include "LibraryFixture.h"
#include "OldLibraryBuilder.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/DatabaseVersion.h"
#include "librarian/LibrarySchema.h"

#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

using librarytest::DriveLibraryFixture;
using migrationtest::OldLibraryBuilder;
using migrationtest::Snapshot;

namespace {

// The rows a migration must keep: every table but Information, whose version it rewrites.
Snapshot withoutInformation(Snapshot snapshot)
{
    snapshot.erase("Information");
    return snapshot;
}

} // namespace

TEST(OldLibraryDrivesTest, OldLibrariesFoundAtStartAreUpgradedWithEveryRow)
{
    DriveLibraryFixture f;
    const std::vector<librarian::DatabaseVersion> versions = {
        {1, 0, 0}, {1, 7, 1}, {1, 8, 1}, {1, 12, 0}};
    struct Drive
    {
        QString name;
        librarian::DatabaseVersion version;
        Snapshot meta;
        Snapshot performance;
    };
    std::vector<Drive> drives;
    {
        // The old libraries are written by a librarian of their own, closed before the start.
        libtest::LibraryFixture builder;
        builder.librarian->setSchemaCreator(&librarian::createLibrarySchema);
        for (const librarian::DatabaseVersion& version : versions) {
            const QString name = QStringLiteral("OLD") + QString::fromStdString(version.toString());
            f.makeDrive(name);
            std::string failure;
            ASSERT_TRUE(OldLibraryBuilder::build(builder.librarian,
                                                 (f.drive(name) + "/Korvel Library").toStdString(),
                                                 version, 30, &failure))
                << failure;
            const std::string meta = f.metaDataFile(name).toStdString();
            const std::string performance = (f.drive(name) + "/Korvel Library/p.db").toStdString();
            drives.push_back(
                {name, version, OldLibraryBuilder::expectedAfterMigration(meta, version),
                 OldLibraryBuilder::expectedAfterMigration(performance, version, true)});
            ASSERT_EQ(DriveLibraryFixture::shell(f.metaDataFile(name),
                                                 "SELECT schemaVersionMinor FROM Information;"),
                      QString::number(version.minor));
        }
    }

    qbtest::LogCapture log(QStringLiteral("zul.brellix.database.info=true"));
    f.start();
    QStringList paths;
    for (const Drive& drive : drives)
        paths << f.drive(drive.name);
    ASSERT_TRUE(f.waitForRegistered(paths));
    for (const Drive& drive : drives) {
        SCOPED_TRACE(drive.name.toStdString());
        const auto database = f.mainDatabase(drive.name);
        ASSERT_TRUE(database);
        EXPECT_FALSE(database->isReadOnly());
        EXPECT_EQ(database->getMetaDataConnection()->getDatabaseVersion(),
                  librarian::DatabaseVersion(1, 15, 0));
        // The drive's progress in the log ends at 100 % (its Serato and streaming databases,
        // made new, count as done when they open).
        EXPECT_TRUE(log.contains(QtInfoMsg,
                                 "Migrating the library of \"" + f.drive(drive.name) + "\": 100%"));
    }
    f.stop();

    for (const Drive& drive : drives) {
        SCOPED_TRACE(drive.name.toStdString());
        const QString meta = f.metaDataFile(drive.name);
        const std::string performance =
            (f.drive(drive.name) + "/Korvel Library/p.db").toStdString();
        EXPECT_EQ(DriveLibraryFixture::integrity(meta), "ok");
        EXPECT_EQ(DriveLibraryFixture::integrity(QString::fromStdString(performance)), "ok");
        EXPECT_EQ(DriveLibraryFixture::shell(meta, "PRAGMA foreign_key_check;"), QString());
        EXPECT_EQ(DriveLibraryFixture::shell(
                      meta, "SELECT schemaVersionMajor || '.' || schemaVersionMinor || '.' || "
                            "schemaVersionPatch FROM Information;"),
                  "1.15.0");
        EXPECT_EQ(
            withoutInformation(OldLibraryBuilder::snapshotLike(meta.toStdString(), drive.meta)),
            withoutInformation(drive.meta));
        EXPECT_EQ(
            withoutInformation(OldLibraryBuilder::snapshotLike(performance, drive.performance)),
            withoutInformation(drive.performance));
        // Lists and crates in the list tables, the old tables only as views.
        EXPECT_EQ(DriveLibraryFixture::shell(
                      meta, "SELECT group_concat(type || ':' || title, ',') FROM (SELECT type, "
                            "title FROM List WHERE type = 4 ORDER BY id);"),
                  "4:House,4:Deep,4:Techno");
        EXPECT_EQ(DriveLibraryFixture::shell(meta, "SELECT COUNT(*) FROM sqlite_master WHERE "
                                                   "type = 'table' AND name IN ('Crate', "
                                                   "'Playlist', 'CrateTrackList', "
                                                   "'PlaylistTrackList');"),
                  "0");
        EXPECT_NE(DriveLibraryFixture::shell(meta, "SELECT COUNT(*) FROM ListTrackList;"), "0");
    }
}
