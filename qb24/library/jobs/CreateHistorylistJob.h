// CreateHistorylistJob: prepares the history lists of one drive's library: its history lists
// without tracks go, and its main database gets a current history list - a new "History N" on a
// drive of this unit (players and consoles only), the newest existing one on a drive shared by
// another unit. Created on the idle thread, run on a job-controller worker.
#pragma once

#include "library/jobs/Job.h"

#include <memory>
#include <string>

namespace librarian {
class Device;
class Librarian;
} // namespace librarian

class CreateHistorylistJob : public Job
{
public:
    // createHistoryList: false leaves the lists as they are after the empty ones went.
    CreateHistorylistJob(std::weak_ptr<librarian::Librarian> librarian,
                         std::weak_ptr<librarian::Device> device, bool createHistoryList);
    ~CreateHistorylistJob() override;

    // The first free title "History N" among the titles given.
    static std::string freeTitle(const std::vector<std::string>& taken);

protected:
    void runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread) override;

private:
    bool removeEmptyHistoryLists(const librarian::Device& device);
    bool adoptNewestHistoryList(const librarian::Device& device);
    bool createHistoryListOn(librarian::Librarian& library, const librarian::Device& device);

    std::weak_ptr<librarian::Librarian> m_librarian;
    std::weak_ptr<librarian::Device> m_device;
    const bool m_createHistoryList;
};
