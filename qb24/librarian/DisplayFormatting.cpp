#include "librarian/DisplayFormatting.h"

#include <mutex>

namespace librarian {

namespace {

// No two date-to-text conversions run at the same time, whatever thread calls them.
std::mutex& dateTextLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

QString formatDurationSeconds(int seconds)
{
    const int hours = seconds / 3600;
    const int minutes = seconds / 60 - hours * 60;
    const int rest = seconds % 60;
    if (seconds < 3600)
        return QStringLiteral("%1:%2")
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(rest, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(rest, 2, 10, QLatin1Char('0'));
}

QString formatDurationUnits(int seconds)
{
    const int hours = seconds / 3600;
    const int minutes = (seconds / 60) % 60;
    const int rest = seconds % 60;
    if (seconds >= 3600)
        return QStringLiteral("%1hr%2m%3s").arg(hours).arg(minutes).arg(rest);
    if (seconds >= 60)
        return QStringLiteral("%1m%2s").arg(minutes).arg(rest);
    return QStringLiteral("%1s").arg(seconds);
}

QString formatByteSize(qint64 bytes, bool allowLargerUnits)
{
    const double megabytes = static_cast<double>(bytes) / 1024.0 / 1024.0;
    if (megabytes <= 0.0)
        return QStringLiteral("0.0 MB");
    if (megabytes <= 0.1)
        return QStringLiteral("0.1 MB");
    const QString megabyteText = QStringLiteral("%L1 MB");
    if (!allowLargerUnits)
        return megabyteText.arg(megabytes, 0, 'f', 1);
    const double gigabytes = megabytes / 1024.0;
    if (gigabytes <= 0.95)
        return megabyteText.arg(megabytes, 0, 'f', 1);
    const double terabytes = gigabytes / 1024.0;
    if (terabytes <= 0.95)
        return QStringLiteral("%L1 GB").arg(gigabytes, 0, 'f', 1);
    return QStringLiteral("%L1 TB").arg(terabytes, 0, 'f', 1);
}

QString formatTimestamp(quint32 seconds, const QString& format)
{
    std::lock_guard<std::mutex> guard(dateTextLock());
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds), Qt::LocalTime)
        .toString(format);
}

QString formatDateTimeLocked(const QDateTime& dateTime, const QString& format)
{
    std::lock_guard<std::mutex> guard(dateTextLock());
    return dateTime.toString(format);
}

} // namespace librarian
