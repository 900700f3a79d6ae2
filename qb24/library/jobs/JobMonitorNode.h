// JobMonitorNode: the node "/Jobs/Job_%1" that mirrors one queued job in the property tree:
// "Status" ("New", "Running", "Failed", "Succeeded"), "Progress" (0 to 100 %, not editable while
// the job cannot tell its progress), "ProgressMessage", "Name" (the display name), "Icon" and the
// trigger "RequestAbort" (editable only for an interruptable job). The job controller creates it
// on enqueue and detaches it when the job leaves. Lives on the idle thread; the job's reports
// reach its slots queued from the worker threads.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/StateNode.h"

#include <QObject>
#include <QString>

#include <string>

#include <threadweaver/jobpointer.h>

class StateMap;

class JobMonitorNode : public QObject, public StateNode
{
    Q_OBJECT

public:
    enum Status { New, Running, Failed, Succeeded };

    // job: the job's outermost decorator (held); parent: "/Jobs"; name: "Job_%1".
    JobMonitorNode(ThreadWeaver::JobPointer job, const QString& displayName,
                   const QString& iconName, zul::INode* parent, const std::string& name,
                   StateMap* stateMap, bool interruptable);
    ~JobMonitorNode() override;

    ThreadWeaver::JobPointer job() const { return m_job; }
    QString name() const { return m_name; }

    void markRunning();
    void markFailed();
    // "Succeeded" unless the job was marked failed.
    void markDone();

    // Leaves "/Jobs" and takes its properties out of the map (job names are never reused).
    void leave();

    // Property::Observer: "RequestAbort" asks the job to abort.
    void stateChanged(Property* property) override;

public slots:
    void onJobProgress(ThreadWeaver::JobPointer job, float progress);
    void onJobProgressMessage(ThreadWeaver::JobPointer job, QString message);

private:
    void setStatus(Status status);

    zul::refptr<Property> m_status;
    zul::refptr<Property> m_progress;
    zul::refptr<Property> m_progressMessage;
    zul::refptr<Property> m_displayName;
    zul::refptr<Property> m_icon;
    zul::refptr<Property> m_requestAbort;
    ThreadWeaver::JobPointer m_job;
    const QString m_name;
    bool m_failed = false;
};
