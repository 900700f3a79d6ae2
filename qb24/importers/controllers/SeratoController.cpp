#include "importers/controllers/SeratoController.h"

#include "importers/jobs/PadPalette.h"
#include "importers/jobs/SeratoUpdateJob.h"
#include "library/jobs/JobController.h"
#include "library/jobs/JobEndBeacon.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/StateMap.h"

#include <threadweaver/qobjectdecorator.h>
#include <threadweaver/resourcerestrictionpolicy.h>

namespace {

// One Serato update at a time, for the whole program.
ThreadWeaver::ResourceRestrictionPolicy& seratoPolicy()
{
    static ThreadWeaver::ResourceRestrictionPolicy policy(1);
    return policy;
}

} // namespace

SeratoController::SeratoController(zul::INode* parent, StateMap* map,
                                   std::weak_ptr<librarian::Librarian> librarian,
                                   zul::weakptr<JobController> jobController, QObject* owner)
    : IntegrationController(parent, "Serato", map, owner), m_stateMap(map),
      m_librarian(std::move(librarian)), m_jobController(std::move(jobController))
{
    if (map)
        m_stopRefreshing = createProperty("StopRefreshing", State::makeActionTrigger("Off", "On"),
                                          StateNode::Observe);
}

SeratoController::~SeratoController()
{
    if (m_stopRefreshing)
        m_stopRefreshing->removeObserver(this);
    if (m_beacon)
        m_beacon->interruptJob();
}

void SeratoController::setAlbumArtJobStarter(std::function<void()> starter)
{
    m_albumArtJobStarter = std::move(starter);
}

void SeratoController::stateChanged(Property* property)
{
    if (!m_stopRefreshing || property != m_stopRefreshing.get())
        return;
    const zul::refptr<TwoStateTranslator> trigger = property->translatorAs<TwoStateTranslator>();
    if (!trigger || !trigger->state())
        return;
    QMetaObject::invokeMethod(this, "interruptDatabaseUpdate", Qt::QueuedConnection);
    trigger->setState(false);
}

void SeratoController::updateDatabase()
{
    if (!m_startupComplete)
        return;
    interruptDatabaseUpdate();
    const zul::refptr<JobController> jobs = m_jobController.lock();
    if (m_librarian.expired() || !jobs)
        return;

    QStringList types;
    if (m_stateMap) {
        if (const zul::refptr<Property> property =
                m_stateMap->findProperty("/Client/SupportedFileTypes")) {
            if (const zul::refptr<StringListTranslator> list =
                    property->translatorAs<StringListTranslator>())
                types = list->entries();
        }
    }
    auto* job = new SeratoUpdateJob(m_librarian, types);
    job->setSlotColours(PadPalette::slotColours(m_stateMap));
    assignQueuePolicyLocked(job, &seratoPolicy());
    auto* decorator = new ThreadWeaver::QObjectDecorator(job, true);
    connect(decorator, &ThreadWeaver::QObjectDecorator::started, this,
            [this] { onSeratoDatabaseParseStarted(); });
    connect(decorator, &ThreadWeaver::QObjectDecorator::done, this,
            [this] { onSeratoDatabaseParseFinished(); });
    m_job = ThreadWeaver::JobPointer(decorator);
    m_updateJob = job;
    m_beacon = jobs->enqueueJob(m_job, QStringLiteral("Import Serato Library"),
                                QStringLiteral("UpdateSerato"), true, false);
}

void SeratoController::interruptDatabaseUpdate()
{
    if (m_beacon)
        m_beacon->interruptJob();
}

void SeratoController::onSeratoDatabaseParseFinished()
{
    onJobFinished();
    if (m_albumArtJobStarter)
        m_albumArtJobStarter();
}
