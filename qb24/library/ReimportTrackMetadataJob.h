// ReimportTrackMetadataJob: reads the tags of tracks' audio files again and replaces the
// library's metadata with them, keeping what the library knows better than the file: the rating,
// the length and analysed tempo of analysed tracks, and (unless key import is on) the key. A
// packed copy gets its metadata-changed mark. Created on the idle thread, run once on a
// job-controller worker; the reading runs in place on the same thread.
#pragma once

#include "library/jobs/Job.h"

#include <QVector>

#include <memory>

namespace librarian {
class Librarian;
}

class ReimportTrackMetadataJob : public Job
{
public:
    ReimportTrackMetadataJob(QVector<qint64> universalIds,
                             std::shared_ptr<librarian::Librarian> librarian, bool importKeys);
    ~ReimportTrackMetadataJob() override;

protected:
    void runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread) override;

private:
    std::shared_ptr<librarian::Librarian> m_librarian;
    QVector<qint64> m_universalIds;
    const bool m_importKeys;
};
