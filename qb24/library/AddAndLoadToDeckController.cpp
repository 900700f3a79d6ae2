#include "library/AddAndLoadToDeckController.h"

#include "library/AddTracksJob.h"
#include "library/ImportFileCheck.h"
#include "library/jobs/JobController.h"
#include "library/jobs/JobEndBeacon.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/translators/UrlTranslator.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"
#include "tables/LoggingCategories.h"

#include <QDir>
#include <QThread>

#include <threadweaver/resourcerestrictionpolicy.h>

ThreadWeaver::ResourceRestrictionPolicy& AddAndLoadToDeckController::addTracksPolicy()
{
    static ThreadWeaver::ResourceRestrictionPolicy policy(1);
    return policy;
}

namespace {

std::string deckPath(int deckNumber, const char* name)
{
    return "/Didiro/Deck" + std::to_string(deckNumber) + "/" + name;
}

} // namespace

AddAndLoadToDeckController::AddAndLoadToDeckController(
    StateMap* stateMap, std::shared_ptr<librarian::Librarian> librarian,
    zul::weakptr<JobController> jobController, int numberOfDecks)
    : QObject(nullptr), m_stateMap(stateMap), m_librarian(std::move(librarian)),
      m_jobController(std::move(jobController))
{
    for (int deck = 1; deck <= numberOfDecks; ++deck) {
        zul::refptr<Property> property(stateMap->getProperty(
            "/Client/Librarian/AddToDatabaseAndLoadToDeck" + std::to_string(deck)));
        m_addToDatabaseAndLoadToDeck.push_back(property);
        property->addObserver(this);
    }
}

AddAndLoadToDeckController::~AddAndLoadToDeckController()
{
    for (const zul::refptr<Property>& property : m_addToDatabaseAndLoadToDeck)
        property->removeObserver(this);
}

QStringList AddAndLoadToDeckController::supportedFileTypes() const
{
    QStringList types;
    if (zul::refptr<Property> property = m_stateMap->findProperty("/Client/SupportedFileTypes")) {
        if (zul::refptr<StringListTranslator> list = property->translatorAs<StringListTranslator>())
            types = list->entries();
    }
    return types.isEmpty() ? ImportFileCheck::decoderFileTypes() : types;
}

QString AddAndLoadToDeckController::locationPath(const char* name) const
{
    zul::refptr<Property> property =
        m_stateMap->findProperty(std::string("/Client/Locations/") + name);
    if (!property)
        return QString();
    zul::refptr<StringTranslator> text = property->translatorAs<StringTranslator>();
    if (!text || text->string().isEmpty())
        return QString();
    return QDir(text->string()).absolutePath();
}

void AddAndLoadToDeckController::stateChanged(Property* property)
{
    for (std::size_t index = 0; index < m_addToDatabaseAndLoadToDeck.size(); ++index) {
        if (m_addToDatabaseAndLoadToDeck[index].get() != property)
            continue;
        zul::refptr<Property> changed(property);
        const int deckIndex = int(index);
        if (QThread::currentThread() != thread()) {
            zul::refptr<AddAndLoadToDeckController> self(this);
            QMetaObject::invokeMethod(
                this, [self, deckIndex, changed] { self->handleChange(deckIndex, changed); },
                Qt::QueuedConnection);
            return;
        }
        handleChange(deckIndex, changed);
        return;
    }
}

void AddAndLoadToDeckController::handleChange(int deckIndex, const zul::refptr<Property>& property)
{
    zul::refptr<UrlTranslator> translator = property->translatorAs<UrlTranslator>();
    const QUrl url = translator ? translator->url() : UrlTranslator::urlOf(property->getState());
    if (url.isEmpty())
        return;
    const int deckNumber = deckIndex + 1;
    const QStringList types = supportedFileTypes();
    const ImportFileCheck::Result check =
        m_librarian ? ImportFileCheck::checkUrl(url, *m_librarian, types)
                    : ImportFileCheck::Result{ImportFileCheck::OutsideRegisteredDrive, {}, {}};
    zul::refptr<JobController> jobs = m_jobController.lock();
    if (!check.accepted()) {
        const QString reason = ImportFileCheck::refusalText(check.refusal);
        qCWarning(lcBrellixDatabase).noquote()
            << "Refusing to add" << url.toString() << "to the library and load it to deck"
            << deckNumber << "-" << reason;
        emit importRefused(deckNumber, url, reason);
    } else if (!jobs) {
        qCWarning(lcBrellixDatabase) << "No job controller: cannot import" << check.path;
    } else {
        QSharedPointer<AddTracksJob> job = QSharedPointer<AddTracksJob>::create(
            QList<QUrl>{QUrl::fromLocalFile(check.path)}, true, m_librarian,
            locationPath("ImportedAudioPath"), locationPath("SamplerSetsPath"),
            locationPath("DrumDecksPath"));
        job->setSupportedExtensions(types);
        if (zul::refptr<Property> serato =
                m_stateMap->findProperty("/Client/Preferences/ImportSeratoData")) {
            if (zul::refptr<TwoStateTranslator> twoState =
                    serato->translatorAs<TwoStateTranslator>())
                job->setImportSeratoData(twoState->state());
        }
        assignQueuePolicyLocked(job.data(), &addTracksPolicy());
        QSharedPointer<JobEndBeacon> beacon = jobs->enqueueJob(
            job, QStringLiteral("Import tracks"), QStringLiteral("AddTracks"), true, false);
        if (beacon) {
            // The beacon lives until its job has ended.
            JobEndBeacon* raw = beacon.data();
            connect(raw, &JobEndBeacon::done, this, [this, deckNumber, job, beacon]() mutable {
                onImportDone(deckNumber, job);
                beacon.reset();
                job.reset();
            });
        }
    }
    if (translator)
        translator->setUrl(QUrl());
    else
        property->setState(State::makeUrl(QUrl()));
}

void AddAndLoadToDeckController::onImportDone(int deckNumber,
                                              const QSharedPointer<AddTracksJob>& job)
{
    if (!job)
        return;
    const QString path = job->filePaths().isEmpty() ? QString() : job->filePaths().first();
    const bool success = job->status() == ThreadWeaver::JobInterface::Status_Success;
    if (success && m_importedTracksHandler && !job->importedIds().isEmpty()) {
        QVector<int64_t> ids;
        for (qint64 id : job->importedIds())
            ids.push_back(int64_t(id));
        m_importedTracksHandler(ids);
    }
    if (success && !path.isEmpty())
        loadTrackToDeck(path, deckNumber);
    else
        qCWarning(lcBrellixDatabase)
            << "The import for deck" << deckNumber << "did not succeed; nothing is loaded:" << path;
    emit importFinished(deckNumber, path, success && !path.isEmpty());
}

void AddAndLoadToDeckController::loadTrackToDeck(const QString& pathToNewFile, int deckNumber)
{
    if (deckNumber < 1 || deckNumber > int(m_addToDatabaseAndLoadToDeck.size())) {
        qCWarning(lcBrellixDatabase) << "No deck" << deckNumber << "to load" << pathToNewFile;
        return;
    }
    zul::refptr<Property> target = m_stateMap->findProperty(deckPath(deckNumber, "LoadToDeck"));
    if (!target || !target->translator())
        target =
            zul::refptr<Property>(m_stateMap->getProperty(deckPath(deckNumber, "Track/TrackName")));
    if (!target)
        return;
    if (zul::refptr<StringTranslator> text = target->translatorAs<StringTranslator>())
        text->setString(pathToNewFile);
    else
        target->setState(State::makeString(pathToNewFile));
}
