// GetUnanalyzedFilesOfDeviceJob: finds the unanalysed tracks of one drive and either reports their
// number (count only) or hands out their universal ids. Attached controller hardware uses it to
// show and queue a drive's unanalysed tracks. Whatever happens, pathOfDriveFinished is emitted
// once at the end (also after an abort), so its user can close its bookkeeping for the drive.
// Created on the idle thread, run on a job-controller worker thread; requestAbort from any thread
// interrupts the drive's query.
#pragma once

#include "library/Job.h"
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
    GetUnanalyzedFilesOfDeviceJob(std::shared_ptr<librarian::Device> device, bool countOnly);
    ~GetUnanalyzedFilesOfDeviceJob() override;

    // Sets the abort flag and interrupts the running query.
    void requestAbort() override;

    bool isRunning() const { return m_running.load(); }
    // The query returned at least one track.
    bool found() const { return m_found.load(); }

signals:
    void tracksToAnalyze(QVector<int64_t> tracks);
    void numberToAnalyze(std::string drivePath, int unanalyzedTracks);
    void pathOfDriveFinished(std::string drivePath);

protected:
    void runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread) override;

private:
    void endAborted();

    std::shared_ptr<librarian::Device> m_device;
    librarian::DatabaseInterruptor m_interruptor;
    std::string m_drivePath;
    std::atomic<bool> m_running{true};
    const bool m_countOnly;
    std::atomic<bool> m_found{false};
};
