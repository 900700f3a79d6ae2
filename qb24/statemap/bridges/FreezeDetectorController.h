// zulFreezeDetector::Controller: the process-wide freeze detector. Owns the "Freeze Checker
// Thread" and its FreezeChecker, creates probes and holds the freeze callback, which runs on the
// checker thread. Created on first use as a child of the application object (use it on the
// application's thread); probes may be created on any thread with an event loop.
#pragma once

#include "statemap/bridges/FreezeChecker.h"
#include "statemap/bridges/FreezeDetectorProbe.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>
#include <mutex>

class QThread;
class QThreadPool;

namespace zulFreezeDetector {

class Controller : public QObject
{
    Q_OBJECT
public:
    using FreezeCallback = std::function<void(const QList<ProbePtr>&)>;

    // The process-wide controller, created when missing (again after the previous one is gone).
    static Controller* instance();

    explicit Controller(QObject* parent = nullptr);
    // Ends the checker thread and waits for it.
    ~Controller() override;

    // Called on the checker thread with the frozen probes, on every check that finds some.
    void setFreezeCallback(FreezeCallback callback);
    // Starts the checker thread and, on it, the checker's timer.
    void start();

    // A probe the caller pings itself.
    ProbePtr createProbe(const QString& name);
    // A probe pinged every second by a timer in the calling thread.
    ProbePtr createTimerProbe(const QString& name);
    // A probe pinged every second through the pool's threads.
    ProbePtr createThreadPoolProbe(const QString& name, QThreadPool* pool);

    FreezeChecker* checker() const { return m_checker.data(); }
    QThread* checkerThread() const { return m_thread; }

private:
    ProbePtr registerProbe(const ProbePtr& probe, const QString& name, const char* what);
    void report(const QList<ProbePtr>& frozen);

    QThread* m_thread;
    QPointer<FreezeChecker> m_checker;
    std::mutex m_callbackMutex;
    FreezeCallback m_callback;
};

} // namespace zulFreezeDetector
