// Shared set-up of the library tests: a data root in a temporary folder with drive folders under
// its "/media", the demo tracks of scripts/make-demo-drive.sh (made once per test run), and the
// real objects of a start of the player's library side: state map, librarian with the library
// schema and the file layer, drive hot plugger over the drive folders, job controller and
// librarian controller. start() and stop() may be repeated: each start builds fresh objects
// over the same data root.
#pragma once

#include "librarian/Librarian.h"
#include "statemap/base/refptr.h"
#include "testsupport/TempDir.h"

#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class JobController;
class JobEndBeacon;
class LibrarianController;
class LibrarianCollectionController;
class RefcountedStateNode;
class StateMap;
class TranslatorFactory;
class zulDeviceHotPlugger;

namespace librarian {
class Database;
}

namespace librarytest {

// The folder with the three demo tracks ("Demo Beat 120.wav", "Demo Tone 124.flac",
// "Demo Pulse 128.mp3"); made by the script on first use. Empty when the script failed.
QString demoTracksFolder();

class DriveLibraryFixture
{
public:
    DriveLibraryFixture();
    ~DriveLibraryFixture();

    QString media() const { return m_media; }
    QString drive(const QString& name) const { return m_media + QLatin1Char('/') + name; }
    // A drive folder (made when missing).
    QString makeDrive(const QString& name) const;
    // A drive folder with the demo tracks in its "Demo" folder; false when they could not be
    // copied.
    bool makeDemoDrive(const QString& name) const;
    QString demoTrack(const QString& driveName, const QString& fileName) const
    {
        return drive(driveName) + QStringLiteral("/Demo/") + fileName;
    }

    // Builds the objects and feeds the hot plugger the drive folders present now.
    void start(int decks = 2);
    // Releases everything built by start, controller first.
    void stop();
    // Runs the event loop until a device search reported every drive; false after the safety
    // time-out.
    bool waitForRegistered(const QStringList& drivePaths);
    // Runs the event loop until the beacon's done() came; false after the safety time-out.
    static bool waitForDone(const QSharedPointer<JobEndBeacon>& beacon);
    // Imports the demo tracks of the drive's "Demo" folder with the given file types through the
    // job controller and waits for the end; the universal ids of the imported tracks.
    QVector<qint64> importDemoFolder(const QString& driveName,
                                     const QStringList& types = {".mp3", ".flac", ".wav"});

    // Shows the drive's whole main library in the track list and waits until it shows `rows`
    // rows; false after the safety time-out.
    bool showWholeDrive(LibrarianCollectionController* list, const QString& driveName, int rows);

    // The main database of the drive as the librarian has it (null when not registered).
    std::shared_ptr<librarian::Database> mainDatabase(const QString& driveName) const;
    // The meta-data file of the drive's main database.
    QString metaDataFile(const QString& driveName) const;
    // One value of a query run by the sqlite3 shell on the file; empty on failure.
    static QString shell(const QString& file, const QString& sql);
    // The sqlite3 shell's integrity answer ("ok" for a sound file).
    static QString integrity(const QString& file) { return shell(file, "PRAGMA integrity_check;"); }

    // Device configuration values ("/Configuration/<key>", text) that start() sets before it
    // builds the controllers.
    std::vector<std::pair<std::string, QString>> configuration;
    // Run by start() on the new state map before it builds the controllers (values the program
    // has restored by then).
    std::function<void(StateMap&)> beforeControllers;

    qbtest::TempDir root;
    zul::refptr<TranslatorFactory> translators;
    zul::refptr<StateMap> map;
    zul::refptr<RefcountedStateNode> client;
    std::shared_ptr<librarian::Librarian> librarian;
    zul::refptr<zulDeviceHotPlugger> plugger;
    zul::refptr<JobController> jobs;
    zul::refptr<LibrarianController> controller;

private:
    QString m_previousRoot;
    QString m_media;
};

} // namespace librarytest
