// CreateListJob: creates a new list (or folder) at a list path in one library database; a taken
// name gets " 2", " 3" ... until it is free. The database's drive counts as in use while it runs.
// Created on the idle thread by a list controller, run on a job-controller worker.
#pragma once

#include "library/jobs/Job.h"

#include <memory>
#include <string>
#include <vector>

namespace librarian {
class Database;
class Librarian;
} // namespace librarian

class CreateListJob : public Job
{
public:
    CreateListJob(std::shared_ptr<librarian::Librarian> librarian,
                  std::shared_ptr<librarian::Database> database, std::vector<std::string> path,
                  int listType, bool isFolder);
    ~CreateListJob() override;

    // The path of the list made (its last name made unique); empty before the run.
    std::vector<std::string> createdPath() const { return m_createdPath; }

protected:
    void runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread) override;

private:
    std::shared_ptr<librarian::Librarian> m_librarian;
    std::shared_ptr<librarian::Database> m_database;
    const std::vector<std::string> m_path;
    const int m_listType;
    const bool m_isFolder;
    const bool m_uniqueName = true;
    std::vector<std::string> m_createdPath;
};
