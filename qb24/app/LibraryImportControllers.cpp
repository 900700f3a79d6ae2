#include "app/LibraryImportControllers.h"

#include "didiro/Configuration.h"
#include "importers/controllers/ITunesControllerXml.h"
#include "importers/controllers/RekordBoxController.h"
#include "importers/controllers/RekordBoxImportJobController.h"
#include "importers/controllers/SeratoController.h"
#include "importers/controllers/TraktorController.h"
#include "library/LibrarianController.h"

LibraryImportControllers::LibraryImportControllers(LibrarianController& librarianController,
                                                   StateMap* map)
{
    const std::weak_ptr<librarian::Librarian> library = librarianController.librarian();
    const zul::weakptr<JobController> jobs = librarianController.jobControllerReference();
    if (Configuration::flag(map, "IntegrateITunes"))
        m_iTunes = zul::make_ref<ITunesControllerXml>(&librarianController, map, library, jobs);
    if (Configuration::flag(map, "IntegrateSerato"))
        m_serato = zul::make_ref<SeratoController>(&librarianController, map, library, jobs);
    if (Configuration::flag(map, "IntegrateTraktor"))
        m_traktor = zul::make_ref<TraktorController>(&librarianController, map, library, jobs);
    if (Configuration::flag(map, "IntegrateRekordBox"))
        m_rekordBox = zul::make_ref<RekordBoxController>(&librarianController, map, library, jobs);

    // A drive is kept from other units while its export is imported into it, and the import
    // shows the drive's name; the library controller may go first.
    m_rekordBoxImportJob = zul::make_ref<RekordBoxImportJobController>(
        &librarianController, map, librarianController.librarian(), jobs);
    const zul::weakptr<LibrarianController> owner(&librarianController);
    RekordBoxImportJobController::DriveHooks hooks;
    hooks.block = [owner](const QString& drivePath) {
        if (const zul::refptr<LibrarianController> controller = owner.lock())
            controller->blockDeviceForNfs(drivePath);
    };
    hooks.allow = [owner](const QString& drivePath) {
        if (const zul::refptr<LibrarianController> controller = owner.lock())
            controller->allowDeviceForNfs(drivePath);
    };
    hooks.deviceName = [owner](const QString& drivePath) {
        const zul::refptr<LibrarianController> controller = owner.lock();
        return controller ? controller->deviceNameForPath(drivePath) : QString();
    };
    m_rekordBoxImportJob->setDriveHooks(std::move(hooks));
}

LibraryImportControllers::~LibraryImportControllers()
{
    // A queued job may still hold a controller; out of the tree it reaches no property.
    const zul::refptr<StateNode> nodes[] = {
        zul::refptr<StateNode>(m_rekordBoxImportJob.get()),
        zul::refptr<StateNode>(m_rekordBox.get()), zul::refptr<StateNode>(m_traktor.get()),
        zul::refptr<StateNode>(m_serato.get()), zul::refptr<StateNode>(m_iTunes.get())};
    for (const zul::refptr<StateNode>& node : nodes)
        if (node)
            node->detach();
}

void LibraryImportControllers::setStartupComplete()
{
    if (m_iTunes)
        m_iTunes->setStartupComplete(true);
    if (m_serato)
        m_serato->setStartupComplete(true);
    if (m_traktor)
        m_traktor->setStartupComplete(true);
    if (m_rekordBox)
        m_rekordBox->setStartupComplete(true);
}
