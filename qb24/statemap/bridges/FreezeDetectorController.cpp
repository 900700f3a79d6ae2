#include "statemap/bridges/FreezeDetectorController.h"

#include "statemap/base/StateMapLogging.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

namespace zulFreezeDetector {

namespace {
std::mutex g_instanceMutex;
QPointer<Controller> g_instance;
} // namespace

Controller* Controller::instance()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (!g_instance) {
        qRegisterMetaType<ProbePtr>("ProbePtr");
        g_instance = new Controller(QCoreApplication::instance());
    }
    return g_instance.data();
}

Controller::Controller(QObject* parent) : QObject(parent), m_thread(new QThread)
{
    qRegisterMetaType<ProbePtr>("ProbePtr");
    m_thread->setObjectName(QStringLiteral("Freeze Checker Thread"));
    auto* checker = new FreezeChecker([this](const QList<ProbePtr>& frozen) { report(frozen); });
    checker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, checker, &QObject::deleteLater);
    m_checker = checker;
}

Controller::~Controller()
{
    if (FreezeChecker* checker = m_checker.data()) {
        if (m_thread->isRunning()) {
            // The checker's timer belongs to the checker's thread: destroy it there.
            QMetaObject::invokeMethod(
                checker, [checker] { delete checker; }, Qt::BlockingQueuedConnection);
        } else {
            delete checker; // the thread never ran, so no timer was started
        }
    }
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

void Controller::setFreezeCallback(FreezeCallback callback)
{
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    m_callback = std::move(callback);
}

void Controller::start()
{
    m_thread->start();
    if (FreezeChecker* checker = m_checker.data())
        QMetaObject::invokeMethod(checker, "start", Qt::QueuedConnection);
}

ProbePtr Controller::createProbe(const QString& name)
{
    return registerProbe(Probe::makeShared(new Probe), name, "Creating probe:");
}

ProbePtr Controller::createTimerProbe(const QString& name)
{
    auto probe = Probe::makeShared(new TimerProbe);
    probe->timer()->start();
    return registerProbe(probe, name, "Creating timer probe:");
}

ProbePtr Controller::createThreadPoolProbe(const QString& name, QThreadPool* pool)
{
    auto probe = Probe::makeShared(new ThreadPoolProbe(pool));
    probe->timer()->start();
    return registerProbe(probe, name, "Creating threadpool probe:");
}

ProbePtr Controller::registerProbe(const ProbePtr& probe, const QString& name, const char* what)
{
    qCInfo(lcFreeze()).noquote() << what << name << QStringLiteral("(%1)").arg(probe->timeoutMs());
    probe->setObjectName(name + QStringLiteral("_probe"));
    if (FreezeChecker* checker = m_checker.data())
        QMetaObject::invokeMethod(checker, "addProbe", Qt::QueuedConnection,
                                  Q_ARG(zulFreezeDetector::ProbePtr, probe));
    return probe;
}

void Controller::report(const QList<ProbePtr>& frozen)
{
    FreezeCallback callback;
    {
        std::lock_guard<std::mutex> lock(m_callbackMutex);
        callback = m_callback;
    }
    if (callback)
        callback(frozen);
}

} // namespace zulFreezeDetector
