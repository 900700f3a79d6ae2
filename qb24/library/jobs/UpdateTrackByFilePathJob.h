// UpdateTrackByFilePathJob: stores a deck's new tempo as the analysed tempo of the library track
// at the deck's file path (only for an analysed track when asked so). Equivalent requests (same
// path, tempo and flag) collapse into one running job. Created on the idle thread, run on a
// job-controller worker.
#pragma once

#include "library/jobs/IdempotentJob.h"

#include <QString>

#include <memory>

namespace librarian {
class Librarian;
}

class UpdateTrackByFilePathJob : public IdempotentJob
{
public:
    UpdateTrackByFilePathJob(std::weak_ptr<librarian::Librarian> librarian, QString path,
                             double bpm, bool onlyAnalyzed);
    ~UpdateTrackByFilePathJob() override;

    bool isEquivalent(const IdempotentJob* other) const override;

    // Whether a stored tempo and a new one count as the same (equal within the double's
    // epsilon, or a relative difference of at most 1e-5).
    static bool sameTempo(double stored, double tempo);

protected:
    void work(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread) override;

private:
    std::weak_ptr<librarian::Librarian> m_librarian;
    QString m_path;
    double m_bpm;
    bool m_onlyAnalyzed;
};
