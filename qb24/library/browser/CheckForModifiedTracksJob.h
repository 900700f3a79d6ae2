// CheckForModifiedTracksJob: finds the tracks of one drive whose packed copies changed and that
// were copied there from a library connected right now, so that the user can be offered to
// synchronise them back. Its result is the set of those tracks' universal ids; it changes no
// database. Made on the idle thread, run on a job worker; the result is read after the end.
#pragma once

#include "librarian/DatabaseInterruptor.h"
#include "library/jobs/Job.h"

#include <QMetaType>

#include <cstdint>
#include <memory>
#include <set>

namespace librarian {
class DatabaseConnectionInterface;
class Device;
class Librarian;
class Track;
} // namespace librarian

class CheckForModifiedTracksJob : public Job
{
public:
    using UniversalIds = std::set<int64_t>;

    CheckForModifiedTracksJob(std::shared_ptr<librarian::Device> device,
                              std::shared_ptr<librarian::Librarian> librarian,
                              QString displayName = QString());
    ~CheckForModifiedTracksJob() override;

    // Interrupts a running query, then sets the abort flag.
    void requestAbort() override;
    const UniversalIds& modifiedTracks() const { return m_modifiedTracks; }
    const std::shared_ptr<librarian::Device>& device() const { return m_device; }

    // The track of the connected library the drive's track was copied from; null when it was
    // not copied, its library is not connected, or the source track is gone there.
    std::shared_ptr<librarian::Track>
    findSourceTrack(librarian::DatabaseConnectionInterface& connection,
                    const librarian::Track& track) const;

protected:
    void runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread) override;

private:
    std::shared_ptr<librarian::Device> m_device;
    std::shared_ptr<librarian::Librarian> m_librarian;
    QString m_displayName;
    UniversalIds m_modifiedTracks;
    librarian::DatabaseInterruptor m_interruptor;
};

Q_DECLARE_METATYPE(CheckForModifiedTracksJob::UniversalIds)
