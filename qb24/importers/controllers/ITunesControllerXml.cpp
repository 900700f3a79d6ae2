#include "importers/controllers/ITunesControllerXml.h"

#include "importers/jobs/ITunesUpdateJobXml.h"

#include <QDir>
#include <QFileInfo>

namespace {

const FileImportController::Naming kITunesNaming{
    "iTunes", "/Client/Preferences/ITunesLibraryXmlPath", "Import iTunes Library", "UpdateITunes",
    "fileChanged notification received while iTunesDatabasePath is not constructed",
    "ColumnSortingITunesController", false};

} // namespace

ITunesControllerXml::ITunesControllerXml(zul::INode* parent, StateMap* map,
                                         std::weak_ptr<librarian::Librarian> librarian,
                                         zul::weakptr<JobController> jobController,
                                         QObject* owner)
    : FileImportController(parent, map, kITunesNaming, std::move(librarian), std::move(jobController),
                           owner)
{}

ForeignLibraryUpdateJob* ITunesControllerXml::createJob(const QString& filePath,
                                                        const QStringList& supportedFileTypes)
{
    return new ITunesUpdateJobXml(m_librarian, filePath, supportedFileTypes);
}

QString ITunesControllerXml::fallbackFile(const QString& storedPath) const
{
    if (storedPath.isEmpty())
        return QString();
    return QDir::cleanPath(QFileInfo(storedPath).absoluteDir().absoluteFilePath(
        QStringLiteral("iTunes Library.xml")));
}

void ITunesControllerXml::pathChanged(const QString& previous)
{
    // The first value (read at construction, or set the first time) starts nothing.
    if (!previous.isEmpty())
        updateDatabase();
}

void ITunesControllerXml::jobEnded(ForeignLibraryUpdateJob& job)
{
    if (job.status() == ThreadWeaver::JobInterface::Status_Failed)
        emit databaseParseFailed();
}
