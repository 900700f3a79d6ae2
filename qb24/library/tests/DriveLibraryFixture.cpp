#include "DriveLibraryFixture.h"

#include "library/AddTracksJob.h"

#include "devices/zulDeviceHotPlugger.h"
#include "devices/zulDeviceHotPluggerPrivate.h"
#include "librarian/Database.h"
#include "librarian/DatabaseMigrationSteps.h"
#include "librarian/Device.h"
#include "librarian/EDatabaseType.h"
#include "librarian/LibraryLocations.h"
#include "librarian/LibrarySchema.h"
#include "library/LibraryLogSink.h"
#include "library/jobs/JobController.h"
#include "library/jobs/JobEndBeacon.h"
#include "library/LibrarianController.h"
#include "library/browser/LibrarianCollectionController.h"
#include "library/browser/LibrarianCollectionModel.h"
#include "librarian/EListType.h"
#include "librarian/TrackCollection.h"
#include "network/files/zulFileFactory.h"
#include "platform/PlatformPaths.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/RefcountedStateNode.h"
#include "statemap/tree/State.h"

#include <QDir>
#include <QUrl>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>

namespace librarytest {

namespace {

// The demo tracks of one test run, removed at its end.
class DemoTracks : public ::testing::Environment
{
public:
    QString folder()
    {
        std::call_once(m_once, [this] {
            m_dir = std::make_unique<qbtest::TempDir>();
            QProcess script;
            script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            script.start(
                QStringLiteral("bash"),
                {QStringLiteral(QB24_SOURCE_DIR "/scripts/make-demo-drive.sh"), m_dir->path()});
            if (script.waitForFinished(300000) && script.exitStatus() == QProcess::NormalExit &&
                script.exitCode() == 0)
                m_folder = m_dir->filePath(QStringLiteral("Demo"));
        });
        return m_folder;
    }
    void TearDown() override { m_dir.reset(); }

private:
    std::once_flag m_once;
    std::unique_ptr<qbtest::TempDir> m_dir;
    QString m_folder;
};

DemoTracks* g_demoTracks =
    static_cast<DemoTracks*>(::testing::AddGlobalTestEnvironment(new DemoTracks));

} // namespace

QString demoTracksFolder()
{
    return g_demoTracks->folder();
}

DriveLibraryFixture::DriveLibraryFixture()
{
    m_previousRoot = platform::PlatformPaths::root();
    platform::PlatformPaths::setRoot(root.path());
    m_media = platform::PlatformPaths::map(QStringLiteral("/media"));
    QDir().mkpath(m_media);
    QDir().mkpath(root.filePath(QStringLiteral("tmp")));
}

DriveLibraryFixture::~DriveLibraryFixture()
{
    stop();
    platform::PlatformPaths::setRoot(m_previousRoot);
}

QString DriveLibraryFixture::makeDrive(const QString& name) const
{
    QDir().mkpath(drive(name));
    return drive(name);
}

bool DriveLibraryFixture::makeDemoDrive(const QString& name) const
{
    const QString source = demoTracksFolder();
    if (source.isEmpty())
        return false;
    const QString target = makeDrive(name) + QStringLiteral("/Demo");
    QDir().mkpath(target);
    for (const QString& file : QDir(source).entryList(QDir::Files)) {
        if (!QFile::copy(source + QLatin1Char('/') + file, target + QLatin1Char('/') + file))
            return false;
    }
    return QDir(target).entryList(QDir::Files).size() == 3;
}

void DriveLibraryFixture::start(int decks)
{
    stop();
    translators = zul::refptr<TranslatorFactory>(new BrellixTranslatorFactory);
    map = zul::refptr<StateMap>(new BrellixStateMap(translators.get()));
    map->setIdleThread(QThread::currentThreadId());
    map->getProperty("/Configuration/NumberOfDecks")
        ->setState(State::makeString(QString::number(decks)));
    for (const auto& entry : configuration)
        map->getProperty("/Configuration/" + entry.first)
            ->setState(State::makeString(entry.second));
    if (beforeControllers)
        beforeControllers(*map);
    client = zul::make_ref<RefcountedStateNode>(nullptr, "Client", map.get());
    librarian = std::make_shared<librarian::Librarian>(
        &libraryLogSink, std::make_shared<zulFileFactory>(), 7,
        root.filePath(QStringLiteral("tmp")).toStdString());
    librarian->setSchemaCreator(&librarian::createLibrarySchema);
    // The early performance-data steps, registered as the program does at its start.
    for (const auto& step : librarian::createPerformanceDataMigrationSteps())
        librarian->addMigration(step);
    plugger = zul::make_ref<zulDeviceHotPlugger>();
    jobs = zul::make_ref<JobController>(map.get());
    controller = zul::make_ref<LibrarianController>(client.get(), map.get(), librarian, plugger,
                                                    zul::weakptr<JobController>(jobs), nullptr,
                                                    std::string());
    plugger->privatePart()->useDriveFolders(m_media, {QStringLiteral("wm55-internal")});
}

QVector<qint64> DriveLibraryFixture::importDemoFolder(const QString& driveName,
                                                      const QStringList& types)
{
    auto import = QSharedPointer<AddTracksJob>::create(
        QList<QUrl>{QUrl::fromLocalFile(drive(driveName) + QStringLiteral("/Demo"))}, true,
        librarian, QString(), QString(), QString());
    import->setSupportedExtensions(types);
    if (!waitForDone(jobs->enqueueJob(import, "Import tracks", "AddTracks", true)))
        return {};
    return import->importedIds();
}

void DriveLibraryFixture::stop()
{
    controller.reset();
    jobs.reset();
    plugger.reset();
    librarian.reset();
    client.reset();
    map.reset();
    translators.reset();
}

bool DriveLibraryFixture::showWholeDrive(LibrarianCollectionController* list,
                                         const QString& driveName, int rows)
{
    CollectionJobSettings wholeDrive;
    wholeDrive.listType = librarian::Crate;
    wholeDrive.trackCollectionType = librarian::TrackCollection::CrateSource | 2;
    wholeDrive.databaseType = librarian::MainDatabase;
    wholeDrive.device = librarian->getDeviceForPath(drive(driveName).toStdString());
    list->startNewCollectionJob(wholeDrive);
    return QTest::qWaitFor(
        [&] {
            return list->collectionJobBeacon().isNull() && !list->isUpdating() &&
                   list->collectionModel()->rowCount() == rows;
        },
        30000);
}

bool DriveLibraryFixture::waitForRegistered(const QStringList& drivePaths)
{
    QSignalSpy spy(controller.get(), &LibrarianController::devicesRegistered);
    QStringList seen;
    for (;;) {
        for (int i = 0; i < spy.size(); ++i)
            seen << spy.at(i).at(0).toStringList();
        spy.clear();
        bool all = true;
        for (const QString& path : drivePaths)
            all = all && seen.contains(path);
        if (all)
            return true;
        if (!spy.wait(20000))
            return false;
    }
}

bool DriveLibraryFixture::waitForDone(const QSharedPointer<JobEndBeacon>& beacon)
{
    if (!beacon)
        return false;
    QSignalSpy spy(beacon.data(), &JobEndBeacon::done);
    return spy.wait(60000);
}

std::shared_ptr<librarian::Database>
DriveLibraryFixture::mainDatabase(const QString& driveName) const
{
    if (!librarian)
        return nullptr;
    const auto device = librarian->getDeviceForPath(drive(driveName).toStdString());
    return device ? device->getDatabase(librarian::MainDatabase) : nullptr;
}

QString DriveLibraryFixture::metaDataFile(const QString& driveName) const
{
    return drive(driveName) + QLatin1String(librarian::locations::kLibraryFolder) +
           QStringLiteral("/m.db");
}

QString DriveLibraryFixture::shell(const QString& file, const QString& sql)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), file, sql});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace librarytest
