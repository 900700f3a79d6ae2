#include "LibraryTrackFixture.h"

#include "library/trackdata/AsynchronousLibrarianRunner.h"
#include "library/trackdata/SavePerformanceDataJob.h"
#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/LibrarySchema.h"
#include "devices/zulDeviceHotPlugger.h"
#include "librarian/PerformanceData.h"
#include "librarian/Track.h"
#include "library/jobs/JobController.h"
#include "network/files/zulFileFactory.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/tree/BrellixStateMap.h"
#include "testsupport/TestSignals.h"
#include "testsupport/WavFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QProcess>
#include <QThread>
#include <QThreadPool>

#include <taglib/flacfile.h>
#include <taglib/xiphcomment.h>

namespace librarytest {

void settle()
{
    SavePerformanceDataJob::waitForAll();
    AsynchronousLibrarianRunner::waitForAll();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    SavePerformanceDataJob::waitForAll();
    AsynchronousLibrarianRunner::waitForAll();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
}

SaveWatcher::SaveWatcher(const std::shared_ptr<librarian::Librarian>& librarian)
{
    librarian->getNotifier()->subscribe(this, &SaveWatcher::onChanged);
}

SaveWatcher::~SaveWatcher()
{
    unsubscribeFromAll();
}

void SaveWatcher::onChanged(const librarian::TrackNotification::PerformanceDataChanged& changed)
{
    const qint64 id = changed.universalId;
    const bool remote = changed.flag;
    QMetaObject::invokeMethod(
        this, [this, id, remote] { emit saved(id, remote); }, Qt::QueuedConnection);
}

LibraryTrackFixture::LibraryTrackFixture()
    : mediaRoot(dir.filePath("media").toStdString()),
      fileFactory(std::make_shared<zulFileFactory>()), librarian(makeLibrarian())
{}

LibraryTrackFixture::~LibraryTrackFixture()
{
    // Background reads and saves end before their folders go.
    SavePerformanceDataJob::waitForAll();
    AsynchronousLibrarianRunner::waitForAll();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
}

std::shared_ptr<librarian::Librarian> LibraryTrackFixture::makeLibrarian()
{
    auto library =
        std::make_shared<librarian::Librarian>([](int, const std::string&, const std::string&) {},
                                               fileFactory, 7, dir.filePath("tmp").toStdString());
    library->setSchemaCreator(&librarian::createLibrarySchema);
    library->setMountRoot(mediaRoot);
    return library;
}

QString LibraryTrackFixture::drive(const QString& name) const
{
    const QString path = QString::fromStdString(mediaRoot) + "/" + name;
    QDir().mkpath(path);
    return path;
}

std::shared_ptr<librarian::Database>
LibraryTrackFixture::mainDatabase(librarian::Librarian& library, const QString& driveName) const
{
    return library.getOrCreateDatabaseForDatabaseRootPath(drive(driveName).toStdString());
}

QString LibraryTrackFixture::writeWav(const QString& driveName, const QString& relative,
                                      double seconds) const
{
    const QString path = drive(driveName) + "/" + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    qbtest::WavFile::write(path, qbtest::makeSine(440.0, seconds, 44100, 2));
    return path;
}

QString LibraryTrackFixture::writeFlac(const QString& driveName, const QString& relative,
                                       const QString& lumarayId) const
{
    const QString wav = writeWav(driveName, relative + ".source.wav", 1.0);
    const QString path = drive(driveName) + "/" + relative;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-y", "-loglevel", "error", "-i", wav, path});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return QString();
    QFile::remove(wav);
    if (!lumarayId.isEmpty()) {
        const QByteArray native = QFile::encodeName(path);
        TagLib::FLAC::File file(native.constData());
        file.xiphComment(true)->addField("LUMARAY_ID", lumarayId.toStdString());
        file.save();
    }
    return path;
}

std::shared_ptr<librarian::Track>
LibraryTrackFixture::addTrack(librarian::Librarian& library, const QString& driveName,
                              const QString& path,
                              const std::function<void(librarian::Track&)>& customize) const
{
    const std::shared_ptr<librarian::Database> database = mainDatabase(library, driveName);
    if (!database)
        return nullptr;
    auto track = librarian::Track::create();
    // The insert stores it in the database's own form.
    track->path.setValue(path.toStdString());
    track->filename.setValue(QFileInfo(path).fileName().toStdString());
    track->title.setValue("Title");
    track->artist.setValue("Artist");
    track->setLength(2);
    if (customize)
        customize(*track);
    const auto connection = database->getMetaDataConnection();
    if (!connection || track->insert(*connection) != 0)
        return nullptr;
    return track;
}

QVector<int64_t> LibraryTrackFixture::addClickTracks(librarian::Librarian& library, int count,
                                                     const QString& driveName, double seconds) const
{
    QVector<int64_t> ids;
    for (int i = 0; i < count; ++i) {
        const QString path = drive(driveName) + QStringLiteral("/clicks%1.wav").arg(i);
        if (!qbtest::WavFile::write(path, qbtest::makeClicks(100.0 + 5.0 * i, seconds, 44100)))
            return {};
        ids << addTrack(library, driveName, path)->getUniversalId();
    }
    return ids;
}

bool LibraryTrackFixture::isAnalysed(librarian::Librarian& library, int64_t universalId)
{
    const auto performance = library.getPerformanceDataByUniversalId(universalId);
    return performance && performance->isAnalyzed.getValue();
}

zul::refptr<LibrarianTrackDataFactory>
LibraryTrackFixture::makeFactory(const std::shared_ptr<librarian::Librarian>& library) const
{
    return zul::refptr<LibrarianTrackDataFactory>(
        new LibrarianTrackDataFactory(library, fileFactory, nullptr, 58.0, 195.0, 0));
}

LibrarianTrackData* libraryTrackData(const zul::refptr<ITrackData>& trackData)
{
    return dynamic_cast<LibrarianTrackData*>(trackData.get());
}

zul::refptr<LibrarianController>
LibraryTrackFixture::makeController(const std::shared_ptr<librarian::Librarian>& library)
{
    if (!stateMap) {
        stateMap = new BrellixStateMap(new BrellixTranslatorFactory);
        stateMap->setIdleThread(QThread::currentThreadId());
    }
    return zul::make_ref<LibrarianController>(nullptr, stateMap.get(), library, nullptr,
                                              zul::weakptr<JobController>(), nullptr,
                                              std::string());
}

} // namespace librarytest
