#include "library/trackdata/MetadataReadingJob.h"

#include "library/trackdata/LibrarianTrackData.h"
#include "didiro/readers/MetaDataReader.h"
#include "didiro/readers/TrackFileMetaData.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

QString MetadataReadingJob::readLumarayId(const QString& path,
                                          const std::shared_ptr<zulFileFactory>& fileFactory)
{
    if (!fileFactory)
        return QString();
    try {
        TrackFileMetaData tags;
        if (!MetaDataReader::readMetaData(path, *fileFactory, tags, MetaDataReader::NoPictures))
            return QString();
        return tags.lumarayId;
    } catch (const std::exception&) {
        // A refused file lock: no id.
        return QString();
    }
}

void MetadataReadingJob::start(LibrarianTrackData& trackData,
                               std::shared_ptr<zulFileFactory> fileFactory)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    const zul::weakptr<LibrarianTrackData> weak(&trackData);
    const QString path = trackData.path();
    QFuture<QString> future = QtConcurrent::run(QThreadPool::globalInstance(), [path, fileFactory] {
        return readLumarayId(path, fileFactory);
    });
    auto* watcher = new QFutureWatcher<QString>();
    QObject::connect(watcher, &QFutureWatcher<QString>::finished, watcher, [weak, watcher] {
        const QString id = watcher->future().result();
        if (zul::refptr<LibrarianTrackData> trackData = weak.lock())
            trackData->setLumarayId(id);
        watcher->deleteLater();
    });
    watcher->setFuture(future);
    // The result is handled on the application's thread, whichever thread builds the track data.
    if (watcher->thread() != application->thread())
        watcher->moveToThread(application->thread());
}
