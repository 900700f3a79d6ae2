// IntegrationController: the common face of the controllers that import the libraries of other
// DJ software into the unit's library (one per source). The user interface starts and stops an
// import through updateDatabase and interruptDatabaseUpdate, which each importer implements, and
// follows isUpdatingDatabase, true from the moment its update job reports that it started until
// it reports its end. Also a state node (named by the importer) under the library controller's
// node. Lives on the idle thread; the job reports reach it there through queued connections.
#pragma once

#include "statemap/tree/StateNode.h"

#include <QObject>

#include <string>

class StateMap;

class IntegrationController : public QObject, public StateNode
{
    Q_OBJECT
    Q_PROPERTY(bool isUpdatingDatabase READ isUpdatingDatabase NOTIFY isUpdatingDatabaseChanged)

public:
    // Node `name` under `parent`, added to it; `owner` is the QObject parent (may be null).
    IntegrationController(zul::INode* parent, const std::string& name, StateMap* map,
                          QObject* owner = nullptr);
    ~IntegrationController() override;

    bool isUpdatingDatabase() const { return m_isUpdatingDatabase; }

signals:
    void isUpdatingDatabaseChanged(bool isUpdatingDatabase);

public slots:
    // Starts reading the other library into the unit's library (a new update stops the running
    // one first).
    virtual void updateDatabase() = 0;
    // Stops a running update.
    virtual void interruptDatabaseUpdate() = 0;

protected:
    // The update job reported its start: the flag is set and the change announced (nothing when
    // it is set already, so a second start report emits nothing).
    void onJobStarted();
    // The update job ended (succeeded, failed or interrupted): the flag is cleared and the
    // change announced (nothing when it is clear already).
    void onJobFinished();

private:
    void setUpdatingDatabase(bool updating);

    bool m_isUpdatingDatabase = false;
};
