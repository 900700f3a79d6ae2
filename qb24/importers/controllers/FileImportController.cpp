#include "importers/controllers/FileImportController.h"

#include "importers/jobs/ForeignLibraryUpdateJob.h"
#include "importers/jobs/PadPalette.h"
#include "library/browser/ColumnSorting.h"
#include "library/jobs/JobController.h"
#include "library/jobs/JobEndBeacon.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/tree/StateMap.h"
#include "tables/LoggingCategories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <threadweaver/qobjectdecorator.h>

namespace {

// The settings form [[role, order], ...] as library sort keys; none when nothing is saved.
librarian::TrackOrdering readColumnSorting(const QString& key)
{
    ColumnSorting::RoleSorting roles;
    for (const QVariant& pair : QSettings().value(key).toList()) {
        const QVariantList entry = pair.toList();
        if (entry.size() == 2)
            roles.emplace_back(entry[0].toInt(), Qt::SortOrder(entry[1].toInt()));
    }
    return ColumnSorting::toTrackCollectionSorting(roles);
}

} // namespace

FileImportController::FileImportController(zul::INode* parent, StateMap* map,
                                           const Naming& naming,
                                           std::weak_ptr<librarian::Librarian> librarian,
                                           zul::weakptr<JobController> jobController,
                                           QObject* owner)
    : IntegrationController(parent, naming.nodeName, map, owner), m_stateMap(map),
      m_librarian(std::move(librarian)), m_jobController(std::move(jobController)),
      m_naming(naming)
{
    m_columnSorting = readColumnSorting(QLatin1String(naming.columnSortingKey));
    if (map) {
        m_pathProperty = zul::refptr<Property>(map->getProperty(naming.pathPreference));
        // Adding the observer reports the current value at once.
        if (m_pathProperty)
            m_pathProperty->addObserver(this);
    }
}

FileImportController::~FileImportController()
{
    if (m_naming.savesColumnSorting) {
        const QVariant value =
            ColumnSorting::sortingToVariant(ColumnSorting::toRoleSorting(m_columnSorting, false));
        if (value.isValid())
            QSettings().setValue(QLatin1String(m_naming.columnSortingKey), value);
    }
    if (m_pathProperty)
        m_pathProperty->removeObserver(this);
    if (m_beacon)
        m_beacon->interruptJob();
}

void FileImportController::setAlbumArtJobStarter(std::function<void()> starter)
{
    m_albumArtJobStarter = std::move(starter);
}

ForeignLibraryUpdateJob* FileImportController::currentJob() const
{
    return m_job ? m_importJob : nullptr;
}

void FileImportController::stateChanged(Property* property)
{
    if (!m_pathProperty || property != m_pathProperty.get())
        return;
    const zul::refptr<StringTranslator> text = property->translatorAs<StringTranslator>();
    const QString path = text ? QDir::cleanPath(text->string()) : QString();
    if (path == m_databasePath)
        return;
    const QString previous = m_databasePath;
    m_databasePath = path;
    pathChanged(previous);
}

QString FileImportController::fallbackFile(const QString&) const
{
    return QString();
}

void FileImportController::updateDatabase()
{
    QString path = m_databasePath;
    if (!QFile::exists(path))
        path = fallbackFile(m_databasePath);
    if (!path.isEmpty() && QFile::exists(path)) {
        QMetaObject::invokeMethod(this, "fileChanged", Qt::QueuedConnection, Q_ARG(QString, path));
        return;
    }
    if (!m_databasePath.isEmpty())
        emit databaseFileNotFound(QDir::toNativeSeparators(m_databasePath));
}

void FileImportController::setStartupComplete(bool complete)
{
    m_startupComplete = complete;
    if (complete && m_updateWaitsForStartup) {
        m_updateWaitsForStartup = false;
        QMetaObject::invokeMethod(this, "fileChanged", Qt::QueuedConnection,
                                  Q_ARG(QString, m_databasePath));
    }
}

void FileImportController::interruptDatabaseUpdate()
{
    if (m_beacon)
        m_beacon->interruptJob();
}

void FileImportController::fileChanged(QString filePath)
{
    if (m_databasePath.isEmpty()) {
        qCWarning(lcBrellixDatabase).noquote() << m_naming.pathMissingWarning;
        return;
    }
    if (!m_startupComplete) {
        // Run by setStartupComplete, with the stored path (no re-posting while waiting: that
        // kept the idle thread busy for the whole start-up).
        m_updateWaitsForStartup = true;
        return;
    }
    if (!QFile::exists(filePath)) {
        // The stored path instead; when that is gone too, say so once instead of retrying.
        if (!QFile::exists(m_databasePath)) {
            emit databaseFileNotFound(QDir::toNativeSeparators(m_databasePath));
            return;
        }
        filePath = m_databasePath;
    }
    if (m_librarian.expired())
        return;
    interruptDatabaseUpdate();
    const zul::refptr<JobController> jobs = m_jobController.lock();
    if (!jobs)
        return;

    ForeignLibraryUpdateJob* job = createJob(filePath, supportedFileTypes());
    job->setSlotColours(PadPalette::slotColours(m_stateMap));
    auto* decorator = new ThreadWeaver::QObjectDecorator(job, true);
    connect(decorator, &ThreadWeaver::QObjectDecorator::started, this, [this] { jobStarted(); });
    connect(decorator, &ThreadWeaver::QObjectDecorator::done, this, [this] { jobFinished(); });
    m_job = ThreadWeaver::JobPointer(decorator);
    m_importJob = job;
    m_beacon = jobs->enqueueJob(m_job, QString::fromLatin1(m_naming.displayName),
                                QString::fromLatin1(m_naming.iconName), true, false);
}

void FileImportController::jobFinished()
{
    if (m_importJob && m_job)
        jobEnded(*m_importJob);
    m_beacon.reset();
    onJobFinished();
    if (m_albumArtJobStarter)
        m_albumArtJobStarter();
}

QStringList FileImportController::supportedFileTypes() const
{
    if (!m_stateMap)
        return {};
    const zul::refptr<Property> property = m_stateMap->findProperty("/Client/SupportedFileTypes");
    if (!property)
        return {};
    const zul::refptr<StringListTranslator> list = property->translatorAs<StringListTranslator>();
    return list ? list->entries() : QStringList();
}
