#include "statemap/bridges/FreezeChecker.h"

#include <QTimer>

namespace zulFreezeDetector {

FreezeChecker::FreezeChecker(Report report) : m_report(std::move(report)) {}

void FreezeChecker::start()
{
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setInterval(CheckIntervalMs);
        connect(m_timer, &QTimer::timeout, this, &FreezeChecker::onCheckInterval);
    }
    m_timer->start();
}

void FreezeChecker::addProbe(ProbePtr probe)
{
    if (probe)
        m_probes.append(probe);
}

void FreezeChecker::removeProbe(ProbePtr probe)
{
    for (int i = 0; i < m_probes.size(); ++i) {
        if (m_probes.at(i).lock() == probe) {
            m_probes.removeAt(i);
            return;
        }
    }
}

void FreezeChecker::onCheckInterval()
{
    m_clock += m_timer ? m_timer->interval() : CheckIntervalMs;
    QList<ProbePtr> frozen;
    for (int i = 0; i < m_probes.size();) {
        ProbePtr probe = m_probes.at(i).lock();
        if (!probe) {
            m_probes.removeAt(i);
            continue;
        }
        const int count = probe->pingCount();
        if (count != probe->acknowledgedCount) {
            probe->acknowledgedCount = count;
            probe->lastChange = m_clock;
        } else if (m_clock - probe->lastChange > probe->timeoutMs()) {
            frozen.append(probe);
        }
        ++i;
    }
    if (!frozen.isEmpty() && m_report)
        m_report(frozen);
}

} // namespace zulFreezeDetector
