#include "importers/controllers/RekordBoxController.h"

#include "importers/jobs/RekordBoxUpdateJob.h"

namespace {

const FileImportController::Naming kRekordBoxNaming{
    "rekordbox", "/Client/Preferences/RekordBoxXmlPath", "Import Rekordbox Library",
    "UpdateRekordBox",
    "fileChanged notification received while rekordBoxDatabasePath is not constructed",
    "ColumnSortingRekordBoxController", true};

} // namespace

RekordBoxController::RekordBoxController(zul::INode* parent, StateMap* map,
                                         std::weak_ptr<librarian::Librarian> librarian,
                                         zul::weakptr<JobController> jobController,
                                         QObject* owner)
    : FileImportController(parent, map, kRekordBoxNaming, std::move(librarian), std::move(jobController),
                           owner)
{}

ForeignLibraryUpdateJob* RekordBoxController::createJob(const QString& filePath,
                                                        const QStringList& supportedFileTypes)
{
    return new RekordBoxUpdateJob(m_librarian, filePath, supportedFileTypes);
}
