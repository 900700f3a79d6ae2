// ListExportJob: writes the tracks of a list (a filled track collection, in its order) to a file
// other programs read: M3U/M3U8 (".m3u", ".m3u8"), JSON (".json") or CSV (".csv" and any other
// suffix). CSV fields are quoted as RFC 4180 has it (inner quotes doubled; CR and LF become a
// space), in M3U a CR or LF in a title or artist becomes a space. The file is written under a
// temporary name in the target folder and put in place by a rename at the end, so an abort, a
// failed open or a write error leaves an existing file as it was (write errors end Failed).
// Created on the idle thread, run on a job-controller worker; requestAbort from any thread.
#pragma once

#include "library/jobs/Job.h"

#include <QString>

#include <memory>

namespace librarian {
class TrackCollection;
}

class ListExportJob : public Job
{
public:
    ListExportJob(QString outputPath, std::shared_ptr<librarian::TrackCollection> collection);
    ~ListExportJob() override;

protected:
    void runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread) override;

private:
    const QString m_outputPath;
    const std::shared_ptr<librarian::TrackCollection> m_collection;
};
