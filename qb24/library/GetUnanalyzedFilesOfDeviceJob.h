// GetUnanalyzedFilesOfDeviceJob: finds the tracks of one drive's library that have not been
// analysed yet and either reports how many there are (counting mode) or hands out their universal
// ids (listing mode), for whoever prepares a drive for analysis. The query can be cancelled:
// requestAbort interrupts it. Whatever happens, the run ends with pathOfDriveFinished, so its
// user can always close its bookkeeping for the drive. Created on the idle thread, run once on a
// job-controller worker (its signals are emitted there); requestAbort from any thread.
#pragma once

#include "library/jobs/Job.h"
#include "librarian/DatabaseInterruptor.h"

#include <QObject>
#include <QVector>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace librarian {
class Device;
}

class GetUnanalyzedFilesOfDeviceJob : public QObject, public Job
{
    Q_OBJECT

public:
    // countOnly: report the number (numberToAnalyze) instead of the ids (tracksToAnalyze).
    GetUnanalyzedFilesOfDeviceJob(std::shared_ptr<librarian::Device> device, bool countOnly);
    ~GetUnanalyzedFilesOfDeviceJob() override;

    // Sets the abort flag and interrupts the running query.
    void requestAbort() override;

    const std::shared_ptr<librarian::Device>& device() const { return m_device; }
    // The drive's root path, as the signals carry it (empty without a device).
    std::string drivePath() const;
    bool isCountOnly() const { return m_countOnly; }
    // True from construction until the run ends (false before pathOfDriveFinished is emitted).
    bool isRunning() const { return m_running.load(); }
    // Whether the query found at least one track.
    bool found() const { return m_found.load(); }

signals:
    void tracksToAnalyze(QVector<int64_t> tracks);
    void numberToAnalyze(std::string drivePath, int unanalyzedTracks);
    void pathOfDriveFinished(std::string drivePath);

protected:
    void runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread) override;

private:
    // Marks the run aborted and tells the drive's end.
    void endAborted();
    // Clears the running flag, then tells the drive's end.
    void finish();

    std::shared_ptr<librarian::Device> m_device;
    librarian::DatabaseInterruptor m_interruptor;
    std::atomic<bool> m_running{true};
    const bool m_countOnly;
    std::atomic<bool> m_found{false};
};
