// RekordBoxController: the integration controller of a Rekordbox XML library export, named by
// the preference "/Client/Preferences/RekordBoxXmlPath". Node "rekordbox" under the library
// controller's node. Idle thread.
#pragma once

#include "importers/controllers/FileImportController.h"

class RekordBoxController : public FileImportController
{
    Q_OBJECT

public:
    RekordBoxController(zul::INode* parent, StateMap* map,
                        std::weak_ptr<librarian::Librarian> librarian,
                        zul::weakptr<JobController> jobController, QObject* owner = nullptr);

public slots:
    void onRekordBoxDatabaseParseStarted() { onJobStarted(); }
    void onRekordBoxDatabaseParseFinished() { jobFinished(); }

protected:
    ForeignLibraryUpdateJob* createJob(const QString& filePath,
                                       const QStringList& supportedFileTypes) override;
};
