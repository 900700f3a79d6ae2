// ITunesControllerXml: the integration controller of the iTunes library list, named by the
// preference "/Client/Preferences/ITunesLibraryXmlPath"; a path that names no file is tried as
// the folder of "iTunes Library.xml", a change of an already set path starts an update, and a
// failed import is announced by databaseParseFailed. Node "iTunes" under the library
// controller's node. Idle thread.
#pragma once

#include "importers/controllers/FileImportController.h"

class ITunesControllerXml : public FileImportController
{
    Q_OBJECT
    Q_PROPERTY(bool needsLibraryXmlPath READ needsLibraryXmlPath CONSTANT)

public:
    ITunesControllerXml(zul::INode* parent, StateMap* map,
                        std::weak_ptr<librarian::Librarian> librarian,
                        zul::weakptr<JobController> jobController, QObject* owner = nullptr);

    bool needsLibraryXmlPath() const { return true; }

signals:
    void databaseParseFailed();

public slots:
    void onITunesDatabaseParseStarted() { onJobStarted(); }
    void onITunesDatabaseParseFinished() { jobFinished(); }

protected:
    ForeignLibraryUpdateJob* createJob(const QString& filePath,
                                       const QStringList& supportedFileTypes) override;
    QString fallbackFile(const QString& storedPath) const override;
    void pathChanged(const QString& previous) override;
    void jobEnded(ForeignLibraryUpdateJob& job) override;
};
