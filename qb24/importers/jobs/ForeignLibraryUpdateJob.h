// ForeignLibraryUpdateJob: the frame of the jobs that read another DJ program's library into the
// library (Serato, Traktor, Rekordbox XML, iTunes). It holds what every such job gets from its
// controller (the librarian, weakly, and the supported file types), checks foreign paths against
// the drives the library knows, writes the result through LibraryMirror, runs the metadata pass
// over the new tracks as its child job and forwards the child's progress, scaled by the job's
// own counters, to its own progress interface; a stop request reaches the running child.
// Created on the idle thread; runs on a job-queue worker; requestAbort from any thread.
#pragma once

#include "importers/ForeignPath.h"
#include "importers/jobs/ImportedLibrary.h"
#include "importers/jobs/LibraryMirror.h"
#include "library/jobs/Job.h"
#include "library/jobs/ProgressInterface.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <mutex>
#include <vector>

namespace librarian {
class Database;
class Librarian;
class Track;
} // namespace librarian

class ForeignLibraryUpdateJob : public Job, public ProgressInterface
{
public:
    ForeignLibraryUpdateJob(std::weak_ptr<librarian::Librarian> librarian,
                            QStringList supportedFileTypes);
    ~ForeignLibraryUpdateJob() override;

    // Sets the abort flag and passes the request on to the running child job.
    void requestAbort() override;

    // The child's reports (any other job's are dropped): its fraction p becomes this job's
    // fraction and text (childProgress), its text is passed on unchanged.
    void reportProgress(ThreadWeaver::JobPointer job, float progress) override;
    void reportProgressMessage(ThreadWeaver::JobPointer job, const QString& message) override;
    using Job::reportProgress;
    using Job::reportProgressMessage;

    // What the last run wrote (empty before a run) and its one-line error ("<file>: <reason>").
    const LibraryMirror::Report& report() const { return m_report; }
    QString lastError() const { return m_lastError; }
    // Paths the foreign library named that were refused, "<path>: <reason>".
    const QStringList& refusedPaths() const { return m_refusedPaths; }
    const QStringList& supportedFileTypes() const { return m_supportedFileTypes; }

    // Runs `child` (the metadata pass) on this thread with this job as its progress interface;
    // a stop request meanwhile reaches it.
    void runChild(Job& child);
    // The colours of imported markers without their own (the pad palette); none by default.
    void setSlotColours(LibraryMirror::SlotColour colours) { m_slotColours = std::move(colours); }
    // The counters that scale the child's progress: A and B of the importer (read by the run
    // from the file) and the size of the child's work list.
    void setProgressCounters(int a, int b, int workSize);

    // The child job's fraction p as this job's fraction and progress text.
    virtual void childProgress(float p, float& fraction, QString& text) const = 0;
    // The metadata job's flags the importer runs its pass with.
    virtual int metadataOptions() const = 0;
    // Whether the new tracks get the metadata pass.
    virtual bool runsMetadataPass() const { return true; }

protected:
    // Reads the library, writes it and runs the metadata pass; sets the job status.
    void runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread) final;
    // The format's reading: fills `library` (and the refused paths), or answers false with
    // `error` set; `paths` checks every path against the library's drives.
    virtual bool readLibrary(const ForeignPath& paths, ImportedLibrary& library,
                             QString& error) = 0;
    // The database the import writes into (null: the import fails).
    virtual std::shared_ptr<librarian::Database>
    targetDatabase(librarian::Librarian& librarian) = 0;
    // Writes the read library: by default the whole of it into targetDatabase.
    virtual LibraryMirror::Report writeLibrary(const ImportedLibrary& library);
    bool aborting() const { return abortFlag(); }
    // The sample rate of an audio file (its tags' audio properties); none when unreadable.
    static std::optional<double> sampleRateOf(const QString& path);

    void addRefusedPaths(const QStringList& refused) { m_refusedPaths += refused; }

    std::weak_ptr<librarian::Librarian> m_librarian;
    // The counters that scale the child's progress, set by readLibrary.
    int m_counterA = 0;
    int m_counterB = 0;
    int m_workSize = 0;
    LibraryMirror::SlotColour m_slotColours;

private:
    void fail(const QString& error);

    QStringList m_supportedFileTypes;
    LibraryMirror::Report m_report;
    QString m_lastError;
    QStringList m_refusedPaths;
    std::mutex m_childMutex;
    Job* m_child = nullptr;
    ThreadWeaver::JobPointer m_self;
};
