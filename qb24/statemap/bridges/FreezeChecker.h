// zulFreezeDetector::FreezeChecker: looks at every probe once per check interval and reports the
// probes not pinged for longer than their timeout. Lives in the "Freeze Checker Thread"; probes
// reach it through queued calls, and everything but the probes' ping counts is touched only there.
#pragma once

#include "statemap/bridges/FreezeDetectorProbe.h"

#include <QtCore/QList>
#include <QtCore/QObject>

#include <cstdint>
#include <functional>
#include <memory>

class QTimer;

namespace zulFreezeDetector {

class FreezeChecker : public QObject
{
    Q_OBJECT
public:
    static constexpr int CheckIntervalMs = 1000;
    using Report = std::function<void(const QList<ProbePtr>&)>;

    // report is called on the checker's thread with the frozen probes, at most once per check.
    explicit FreezeChecker(Report report = Report());

    Q_INVOKABLE void start();
    Q_INVOKABLE void addProbe(zulFreezeDetector::ProbePtr probe);
    // Released probes leave at the next check in any case; this drops one at once.
    Q_INVOKABLE void removeProbe(zulFreezeDetector::ProbePtr probe);

    // Checker clock in milliseconds: advances by the interval per check, not with wall time.
    std::int64_t clockMs() const { return m_clock; }
    int probeCount() const { return m_probes.size(); }
    QTimer* checkTimer() const { return m_timer; }

public slots:
    void onCheckInterval();

private:
    Report m_report;
    QTimer* m_timer = nullptr;
    QList<std::weak_ptr<Probe>> m_probes;
    std::int64_t m_clock = 0;
};

} // namespace zulFreezeDetector
