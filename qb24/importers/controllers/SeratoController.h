// SeratoController: the integration controller of the Serato libraries on the unit's drives. It
// queues one SeratoUpdateJob at a time (all Serato updates share one restriction of capacity 1),
// stops it on request or when its "StopRefreshing" trigger is set, and relays the end. Node
// "Serato" under the library controller's node. Idle thread; the trigger may be set on any
// thread.
#pragma once

#include "library/IntegrationController.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"

#include <QSharedPointer>

#include <functional>
#include <memory>

#include <threadweaver/jobpointer.h>

class JobController;
class JobEndBeacon;
class Property;
class SeratoUpdateJob;

namespace librarian {
class Librarian;
}

class SeratoController : public IntegrationController
{
    Q_OBJECT

public:
    SeratoController(zul::INode* parent, StateMap* map,
                     std::weak_ptr<librarian::Librarian> librarian,
                     zul::weakptr<JobController> jobController, QObject* owner = nullptr);
    ~SeratoController() override;

    void setStartupComplete(bool complete) { m_startupComplete = complete; }
    void setAlbumArtJobStarter(std::function<void()> starter);
    // The job of the running (or last) update; null before the first.
    SeratoUpdateJob* currentJob() const { return m_job ? m_updateJob : nullptr; }

    void stateChanged(Property* property) override;

signals:
    void finishedUpdating();

public slots:
    void updateDatabase() override;
    void interruptDatabaseUpdate() override;
    void onSeratoDatabaseParseStarted() { onJobStarted(); }
    void onSeratoDatabaseParseFinished();

private:
    StateMap* m_stateMap;
    std::weak_ptr<librarian::Librarian> m_librarian;
    zul::weakptr<JobController> m_jobController;
    zul::refptr<Property> m_stopRefreshing;
    bool m_startupComplete = false;
    QSharedPointer<JobEndBeacon> m_beacon;
    ThreadWeaver::JobPointer m_job;
    SeratoUpdateJob* m_updateJob = nullptr;
    std::function<void()> m_albumArtJobStarter;
};
