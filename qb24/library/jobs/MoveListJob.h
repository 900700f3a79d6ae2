// MoveListJob: moves one list of the list tree before or after another list of its level, or
// into another list, and gives it its final order number among the lists of its type. It never
// carries a list to another drive: parent links (in every database of the list's kind on its
// drive, creating a missing parent path there level by level) and order numbers change where the
// list is. Created on the idle thread by the list controller, run on a job-controller worker; the
// controller reads moved() and resultPath() when the job is done.
#pragma once

#include "library/jobs/Job.h"

#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace librarian {
class Database;
class DatabaseConnectionInterface;
class Librarian;
class List;
} // namespace librarian

class MoveListJob : public Job
{
public:
    enum InsertListOptions : int { Before = 0, Into = 1, After = 2 };
    // Error codes of the re-parenting besides those of the database layer.
    enum Result : int {
        LibrarianGone = 44,
        NoDatabase = 104,
        ParentNotCreated = 107,
        ListLostAfterMove = 122,
    };

    MoveListJob(std::weak_ptr<librarian::Librarian> librarian, qint64 source, qint64 destination,
                int option, int targetOrder);
    ~MoveListJob() override;

    bool moved() const { return m_moved; }
    // After a move: the root path of the list's drive, then the names of the list's path.
    QStringList resultPath() const { return m_resultPath; }

protected:
    void runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread) override;

private:
    // The list of listType at the path in the database: 0, 9 when there is none, else the failure.
    static int findByPath(librarian::DatabaseConnectionInterface& connection, int listType,
                          const std::vector<std::string>& path, librarian::List& list);
    // Makes the source list (found by its path in each database of its kind on its drive) a
    // child of the list at parentPath (created where missing); 0 or the first error.
    int reparent(librarian::Librarian& librarian, const librarian::List& source,
                 const std::vector<std::string>& parentPath, int parentType);
    // The list at the path in the database, made level by level where missing.
    int parentIn(librarian::Librarian& librarian, const std::shared_ptr<librarian::Database>& db,
                 int listType, const std::vector<std::string>& path, librarian::List& parent);

    std::weak_ptr<librarian::Librarian> m_librarian;
    bool m_moved = false;
    QStringList m_resultPath;
    const int m_option;
    const int m_targetOrder;
    const qint64 m_source;
    const qint64 m_destination;
};
