// FileImportController: the integration controller of an importer that reads one file named by a
// preference (Traktor's collection, the Rekordbox XML export, the iTunes library list). It follows
// the preference, starts the update job when asked (deferred through the event queue until the
// start-up is complete), stops the running one before a new one is queued, relays the job's end
// and failures as signals, and lets the album-art pass start when an import ended.
// Lives on the idle thread; the job's reports reach it there through queued connections.
#pragma once

#include "librarian/TrackOrder.h"
#include "library/IntegrationController.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"

#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include <threadweaver/jobpointer.h>

class ForeignLibraryUpdateJob;
class JobController;
class JobEndBeacon;
class Property;

namespace librarian {
class Librarian;
}

class FileImportController : public IntegrationController
{
    Q_OBJECT

public:
    struct Naming
    {
        const char* nodeName;
        const char* pathPreference; // "/Client/Preferences/..."
        const char* displayName;    // of the queued job
        const char* iconName;
        const char* pathMissingWarning; // logged when fileChanged comes without a path
        const char* columnSortingKey;   // settings key of the track list's sorting
        bool savesColumnSorting;        // written back under that key at destruction
    };

    FileImportController(zul::INode* parent, StateMap* map, const Naming& naming,
                         std::weak_ptr<librarian::Librarian> librarian,
                         zul::weakptr<JobController> jobController, QObject* owner = nullptr);
    ~FileImportController() override;

    // The cleaned path of the preference (empty until it has a value).
    const QString& databasePath() const { return m_databasePath; }
    // Set once the user interface has loaded; until then updates wait, and one asked for in the
    // meantime runs then.
    void setStartupComplete(bool complete);
    bool startupComplete() const { return m_startupComplete; }
    // What starts the job that fills missing album art (the collection controller's), run when
    // an import ended.
    void setAlbumArtJobStarter(std::function<void()> starter);
    // The sorting of the source's track list, read from the settings at construction.
    const librarian::TrackOrdering& columnSorting() const { return m_columnSorting; }
    void setColumnSorting(librarian::TrackOrdering sorting) { m_columnSorting = std::move(sorting); }
    // The job of the running (or last) import; null before the first.
    ForeignLibraryUpdateJob* currentJob() const;

    void stateChanged(Property* property) override;

signals:
    void databaseFileNotFound(QString path);
    void stop();
    void finishedUpdating();

public slots:
    void updateDatabase() override;
    void interruptDatabaseUpdate() override;
    void fileChanged(QString filePath);

protected:
    // The job for the file; the subclass builds its importer's.
    virtual ForeignLibraryUpdateJob* createJob(const QString& filePath,
                                               const QStringList& supportedFileTypes) = 0;
    // The file updateDatabase imports when the stored path names none (empty: none).
    virtual QString fallbackFile(const QString& storedPath) const;
    // Called after the stored path changed from `previous` (the iTunes controller updates).
    virtual void pathChanged(const QString& previous) {}
    // The end of a job, before the flag is cleared: the subclass reads its job's outcome.
    virtual void jobEnded(ForeignLibraryUpdateJob& job) {}
    virtual void jobStarted() { onJobStarted(); }
    void jobFinished();

    StateMap* m_stateMap;
    std::weak_ptr<librarian::Librarian> m_librarian;
    zul::weakptr<JobController> m_jobController;

private:
    QStringList supportedFileTypes() const;

    Naming m_naming;
    zul::refptr<Property> m_pathProperty;
    QString m_databasePath;
    librarian::TrackOrdering m_columnSorting;
    bool m_startupComplete = false;
    bool m_updateWaitsForStartup = false;
    QSharedPointer<JobEndBeacon> m_beacon;
    ThreadWeaver::JobPointer m_job; // the decorator, which owns the job
    ForeignLibraryUpdateJob* m_importJob = nullptr;
    std::function<void()> m_albumArtJobStarter;
};
