// EmptyDatabaseJob: removes from the streaming database the tracks of one streaming account (for
// example after the user signed out of it), except the tracks loaded on a deck at that moment,
// together with the tracks of other databases that those streaming tracks stand for. Created on
// the idle thread by the library controller, run once on a job-controller worker (the decks'
// track names are read from the state map there).
#pragma once

#include "library/jobs/Job.h"

#include "statemap/base/refptr.h"

#include <QString>

class LibrarianController;

class EmptyDatabaseJob : public Job
{
public:
    // The kind of database emptied: the streaming database.
    static constexpr int kStreamingDatabase = 32;

    EmptyDatabaseJob(zul::refptr<LibrarianController> controller, QString accountLabel);
    ~EmptyDatabaseJob() override;

protected:
    void runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread) override;

private:
    bool empty();

    zul::refptr<LibrarianController> m_controller;
    const int m_databaseKind = kStreamingDatabase;
    const QString m_accountLabel;
};
