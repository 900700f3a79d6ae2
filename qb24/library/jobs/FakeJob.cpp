#include "library/jobs/FakeJob.h"

#include <QRandomGenerator>
#include <QThread>

void FakeJob::runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread*)
{
    QRandomGenerator* random = QRandomGenerator::global();
    const int steps = int(random->bounded(1000)) + 100;
    qint64 remaining = steps - 1;
    for (int i = 0; i < steps; ++i) {
        if (abortFlag())
            return;
        reportProgress(self, float(i) / float(steps));
        reportProgressMessage(self, QStringLiteral("%1 remaining").arg(remaining));
        --remaining;
        QThread::msleep(random->bounded(10));
    }
}
