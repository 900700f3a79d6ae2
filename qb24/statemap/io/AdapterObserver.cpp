#include "statemap/io/AdapterObserver.h"

#include "statemap/io/AdapterHost.h"
#include "statemap/tree/Translator.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>

AdapterObserver::AdapterObserver(AdapterHost* host, int intervalMs,
                                 const zul::refptr<Property>& property)
    : m_host(host), m_interval(intervalMs), m_property(property)
{
    if (m_interval > 0) {
        m_timer = new QTimer();
        m_timer->setSingleShot(true);
        m_timer->setInterval(m_interval);
        zul::weakptr<AdapterObserver> self(this);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [self] {
            if (zul::refptr<AdapterObserver> watcher = self.lock()) {
                {
                    QMutexLocker lock(&watcher->m_mutex);
                    watcher->m_timerPending = false;
                }
                watcher->handleChange();
            }
        });
        m_lastSend.start();
    }
}

AdapterObserver::~AdapterObserver()
{
    stop();
    m_property.reset();
}

void AdapterObserver::stop()
{
    QTimer* timer = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        m_stopped = true;
        m_timerPending = false;
        timer = m_timer;
        m_timer = nullptr;
    }
    if (!timer)
        return;
    QObject::disconnect(timer, nullptr, nullptr, nullptr);
    if (timer->thread() == QThread::currentThread())
        timer->stop();
    // The timer belongs to the thread that created it, which deletes it (and so stops it).
    timer->deleteLater();
}

void AdapterObserver::stateChanged(Property* property)
{
    if (property == m_property.get())
        handleChange();
}

void AdapterObserver::handleChange()
{
    zul::refptr<AdapterHost> host = m_host.lock();
    if (!host || !m_property)
        return;
    if (m_interval < 1) {
        {
            QMutexLocker lock(&m_mutex);
            if (m_stopped)
                return;
        }
        if (m_property->translator())
            host->sendStateChanged(m_property);
        return;
    }
    {
        QMutexLocker lock(&m_mutex);
        if (m_stopped)
            return;
        const qint64 elapsed = m_lastSend.isValid() ? m_lastSend.elapsed() : qint64(m_interval);
        if (elapsed < m_interval) {
            if (!m_timerPending) {
                m_timerPending = true;
                startTimer(int(m_interval - elapsed));
            }
            return;
        }
        m_lastSend.restart();
        if (m_timerPending && m_timer) {
            m_timerPending = false;
            QMetaObject::invokeMethod(m_timer, "stop", Qt::AutoConnection);
        }
    }
    if (m_property->translator())
        host->sendStateChanged(m_property);
}

void AdapterObserver::startTimer(int ms)
{
    if (!m_timer)
        return;
    // Directly on the timer's thread, queued to it from any other.
    QMetaObject::invokeMethod(m_timer, "start", Qt::AutoConnection, Q_ARG(int, qMax(ms, 0)));
}
