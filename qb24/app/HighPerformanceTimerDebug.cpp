#include "app/HighPerformanceTimerDebug.h"

#include <QDebug>

#include <ctime>

double highPerformanceTime()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &now);
    const long coarseNanoseconds = now.tv_nsec & ~0xFFFFL;
    return double(now.tv_sec) + double(coarseNanoseconds) * 1e-9;
}

HighPerformanceTimerDebug::HighPerformanceTimerDebug(const QString& name)
    : m_name(name), m_enabled(!name.isEmpty()), m_start(highPerformanceTime())
{}

HighPerformanceTimerDebug::~HighPerformanceTimerDebug()
{
    if (m_enabled)
        qDebug() << "HighPerformanceTimerDebug()" << m_name << elapsed();
}

double HighPerformanceTimerDebug::elapsed() const
{
    return highPerformanceTime() - m_start;
}
