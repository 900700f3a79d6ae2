// AddTracksByUniversalIdsToListJob: appends library tracks, given by universal id, to a playlist
// or crate given by its path of names. The list is looked up, and created when missing, in the
// main database of the drive that holds each track, so one request can fill lists on several
// drives. The first failing track stops the job. Created on the idle thread, run on a
// job-controller worker.
#pragma once

#include "library/jobs/Job.h"

#include <QSet>
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace librarian {
class Librarian;
}

class AddTracksByUniversalIdsToListJob : public Job
{
public:
    // Result codes of one track besides those of the database layer.
    enum Result : int {
        NoSuchTrack = 38,
        ExternalTrackWithoutOrigin = 48,
        DatabaseGone = 12,
        NoDatabaseOfKindOnDrive = 104,
    };

    AddTracksByUniversalIdsToListJob(int listType, std::vector<std::string> path,
                                     std::vector<qint64> universalIds,
                                     std::shared_ptr<librarian::Librarian> librarian);
    ~AddTracksByUniversalIdsToListJob() override;

    // The result of the track that stopped the job; 0 when none did.
    int result() const { return m_result; }

protected:
    void runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread) override;

private:
    int addTrack(qint64 universalId);

    const int m_databaseTypes = 1;
    const int m_listType;
    const std::vector<std::string> m_path;
    const std::vector<qint64> m_universalIds;
    std::shared_ptr<librarian::Librarian> m_librarian;
    QSet<QString> m_drivePaths;
    int m_result = 0;
};
