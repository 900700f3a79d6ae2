#include "importers/controllers/TraktorController.h"

#include "importers/jobs/TraktorUpdateJob.h"
#include "importers/traktor/NmlReader.h"

#include <QSettings>

namespace {

const FileImportController::Naming kTraktorNaming{
    "traktor", "/Client/Preferences/TraktorNmlPath", "Import Traktor Library", "UpdateTraktor",
    "fileChanged notification received while traktorDatabasePath is not constructed",
    "ColumnSortingTraktorController", true};

} // namespace

TraktorController::TraktorController(zul::INode* parent, StateMap* map,
                                     std::weak_ptr<librarian::Librarian> librarian,
                                     zul::weakptr<JobController> jobController, QObject* owner)
    : FileImportController(parent, map, kTraktorNaming, std::move(librarian), std::move(jobController),
                           owner)
{}

ForeignLibraryUpdateJob* TraktorController::createJob(const QString& filePath,
                                                      const QStringList& supportedFileTypes)
{
    const QString company =
        QSettings()
            .value(QLatin1String(kCompanySetting), QLatin1String(NmlReader::kDefaultCompany))
            .toString();
    return new TraktorUpdateJob(m_librarian, filePath, supportedFileTypes, company);
}

void TraktorController::jobEnded(ForeignLibraryUpdateJob& job)
{
    if (static_cast<TraktorUpdateJob&>(job).versionError())
        emit versionError();
}
