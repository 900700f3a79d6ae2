// QObjectProgressDecorator: the outermost decorator the job controller puts around every job. It
// makes itself the progress interface of the job it decorates (through the decorators below it)
// and turns each report into a signal, emitted on the reporting worker thread; receivers on the
// idle thread get them queued. Lives on the idle thread like the other decorators of the chain.
#pragma once

#include "library/jobs/ProgressInterface.h"

#include <QObject>
#include <QString>

#include <threadweaver/iddecorator.h>
#include <threadweaver/jobpointer.h>

class QObjectProgressDecorator : public QObject,
                                 public ThreadWeaver::IdDecorator,
                                 public ProgressInterface
{
    Q_OBJECT

public:
    QObjectProgressDecorator(ThreadWeaver::JobInterface* decoratee, bool autoDelete = true,
                             QObject* parent = nullptr);
    ~QObjectProgressDecorator() override;

    // Holds the job at the bottom of the chain until the chain is gone (the decorator that wraps
    // it does not own it).
    void keepJobAlive(ThreadWeaver::JobPointer job) { m_keepAlive = std::move(job); }

    void reportProgress(ThreadWeaver::JobPointer job, float progress) override;
    void reportProgressMessage(ThreadWeaver::JobPointer job, const QString& message) override;

signals:
    void progressChanged(ThreadWeaver::JobPointer job, float progress);
    void progressMessageChanged(ThreadWeaver::JobPointer job, QString message);

private:
    ThreadWeaver::JobPointer m_keepAlive;
};
