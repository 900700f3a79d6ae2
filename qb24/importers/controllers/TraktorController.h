// TraktorController: the integration controller of Traktor's collection file, named by the
// preference "/Client/Preferences/TraktorNmlPath"; a collection refused for its version is
// announced by versionError. Node "traktor" under the library controller's node. Idle thread.
#pragma once

#include "importers/controllers/FileImportController.h"

class TraktorController : public FileImportController
{
    Q_OBJECT

public:
    // The settings key of what a collection's HEAD COMPANY must equal.
    static constexpr const char* kCompanySetting = "TraktorCompany";

    TraktorController(zul::INode* parent, StateMap* map,
                      std::weak_ptr<librarian::Librarian> librarian,
                      zul::weakptr<JobController> jobController, QObject* owner = nullptr);

signals:
    void versionError();

public slots:
    void onTraktorDatabaseParseStarted() { onJobStarted(); }
    void onTraktorDatabaseParseFinished() { jobFinished(); }

protected:
    ForeignLibraryUpdateJob* createJob(const QString& filePath,
                                       const QStringList& supportedFileTypes) override;
    void jobEnded(ForeignLibraryUpdateJob& job) override;
};
