// RemoveListJob: removes a list with every list below it (lists are matched by the beginning of
// their path) from the databases of one device, or of every device. Created on the idle thread by
// a list controller, run on a job-controller worker.
#pragma once

#include "library/jobs/Job.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace librarian {
class Librarian;
}

class RemoveListJob : public Job
{
public:
    // The result when no device is registered for the device path.
    static constexpr int kNoSuchDevice = 50;

    // devicePath empty: every device.
    RemoveListJob(int databaseType, int listType, std::shared_ptr<librarian::Librarian> librarian,
                  QStringList path, QString devicePath);
    ~RemoveListJob() override;

    int result() const { return m_result; }

protected:
    void runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread) override;

private:
    const int m_databaseType;
    const int m_listType;
    std::shared_ptr<librarian::Librarian> m_librarian;
    const QStringList m_path;
    const QString m_devicePath;
    int m_result = 0;
};
