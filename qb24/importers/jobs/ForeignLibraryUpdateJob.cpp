#include "importers/jobs/ForeignLibraryUpdateJob.h"

#include "librarian/Database.h"
#include "librarian/Device.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "library/UpdateTracksMetadataJob.h"
#include "tables/LoggingCategories.h"

#include <QFile>

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>

ForeignLibraryUpdateJob::ForeignLibraryUpdateJob(std::weak_ptr<librarian::Librarian> librarian,
                                                 QStringList supportedFileTypes)
    : m_librarian(std::move(librarian)), m_supportedFileTypes(std::move(supportedFileTypes))
{}

ForeignLibraryUpdateJob::~ForeignLibraryUpdateJob() = default;

void ForeignLibraryUpdateJob::requestAbort()
{
    Job::requestAbort();
    std::lock_guard<std::mutex> lock(m_childMutex);
    if (m_child)
        m_child->requestAbort();
}

void ForeignLibraryUpdateJob::reportProgress(ThreadWeaver::JobPointer job, float progress)
{
    {
        std::lock_guard<std::mutex> lock(m_childMutex);
        if (!m_child || job.data() != m_child)
            return;
    }
    float fraction = 0.0f;
    QString text;
    childProgress(progress, fraction, text);
    Job::reportProgress(m_self, fraction);
    Job::reportProgressMessage(m_self, text);
}

void ForeignLibraryUpdateJob::reportProgressMessage(ThreadWeaver::JobPointer job,
                                                    const QString& message)
{
    {
        std::lock_guard<std::mutex> lock(m_childMutex);
        if (!m_child || job.data() != m_child)
            return;
    }
    Job::reportProgressMessage(m_self, message);
}

void ForeignLibraryUpdateJob::setProgressCounters(int a, int b, int workSize)
{
    m_counterA = a;
    m_counterB = b;
    m_workSize = workSize;
}

void ForeignLibraryUpdateJob::runChild(Job& child)
{
    {
        std::lock_guard<std::mutex> lock(m_childMutex);
        m_child = &child;
    }
    child.setProgressInterface(this);
    if (abortFlag())
        child.requestAbort();
    child.blockingExecute();
    std::lock_guard<std::mutex> lock(m_childMutex);
    m_child = nullptr;
}

void ForeignLibraryUpdateJob::fail(const QString& error)
{
    m_lastError = error;
    qCWarning(lcBrellixDatabase).noquote() << error;
    setError(QStringLiteral("Import failed"), error);
    setStatus(Status_Failed);
}

void ForeignLibraryUpdateJob::runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread*)
{
    m_self = self;
    m_report = LibraryMirror::Report{};
    m_refusedPaths.clear();
    m_lastError.clear();
    setStatus(Status_Running);
    struct SelfReset
    {
        ThreadWeaver::JobPointer& self;
        ~SelfReset() { self.clear(); }
    } selfReset{m_self};

    QStringList roots;
    {
        const std::shared_ptr<librarian::Librarian> librarian = m_librarian.lock();
        if (!librarian) {
            setStatus(Status_Failed);
            return;
        }
        for (const std::shared_ptr<librarian::Device>& device : librarian->getDeviceList())
            roots << QString::fromStdString(device->rootPath());
    }

    ImportedLibrary library;
    QString error;
    if (!readLibrary(ForeignPath(roots), library, error)) {
        fail(error);
        return;
    }
    if (abortFlag()) {
        setStatus(Status_Aborted);
        return;
    }

    reportProgressMessage(self, QStringLiteral("Updating library"));
    m_report = writeLibrary(library);
    if (m_report.code == librarian::Interrupted || abortFlag()) {
        setStatus(Status_Aborted);
        return;
    }
    if (!m_report.ok()) {
        fail(m_report.error);
        return;
    }

    if (runsMetadataPass() && !m_report.newTracks.empty()) {
        m_workSize = int(m_report.newTracks.size());
        UpdateTracksMetadataJob metadata(m_report.newTracks, m_librarian.lock(), metadataOptions());
        runChild(metadata);
        if (abortFlag()) {
            setStatus(Status_Aborted);
            return;
        }
    }
    setStatus(Status_Success);
}

LibraryMirror::Report ForeignLibraryUpdateJob::writeLibrary(const ImportedLibrary& library)
{
    std::shared_ptr<librarian::Database> database;
    if (const std::shared_ptr<librarian::Librarian> librarian = m_librarian.lock())
        database = targetDatabase(*librarian);
    return LibraryMirror::write(database, library, [this] { return abortFlag(); }, m_slotColours);
}

std::optional<double> ForeignLibraryUpdateJob::sampleRateOf(const QString& path)
{
    const TagLib::FileRef file(QFile::encodeName(path).constData(), true,
                               TagLib::AudioProperties::Fast);
    if (file.isNull() || !file.audioProperties() || file.audioProperties()->sampleRate() <= 0)
        return std::nullopt;
    return double(file.audioProperties()->sampleRate());
}
