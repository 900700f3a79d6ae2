// A monotonic seconds clock and a scoped timer that logs how long its scope took. Both are
// reentrant; a timer belongs to the thread that created it.
#pragma once

#include <QString>

// Seconds of the raw monotonic clock (not slewed by time adjustment). The nanoseconds are cut to
// multiples of 65 536, so the resolution is about 65.5 microseconds.
double highPerformanceTime();

class HighPerformanceTimerDebug
{
public:
    // A timer with an empty name is disabled and logs nothing.
    explicit HighPerformanceTimerDebug(const QString& name);
    // When enabled, logs at debug level: "HighPerformanceTimerDebug()", the quoted name and the
    // seconds since construction.
    ~HighPerformanceTimerDebug();

    HighPerformanceTimerDebug(const HighPerformanceTimerDebug&) = delete;
    HighPerformanceTimerDebug& operator=(const HighPerformanceTimerDebug&) = delete;

    bool isEnabled() const { return m_enabled; }
    // Seconds since construction.
    double elapsed() const;

private:
    QString m_name;
    bool m_enabled;
    double m_start;
};
