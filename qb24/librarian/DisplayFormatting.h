// Display texts shared by the library, the browser models, the decks and the device views:
// durations, byte sizes and time stamps. The date-to-text conversions are serialised by one
// process-wide lock; everything else is stateless. Any thread.
#pragma once

#include <QDateTime>
#include <QString>

namespace librarian {

// Clock-style duration: "mm:ss" below an hour ("00:59"), "h:mm:ss" from an hour on ("1:00:00").
QString formatDurationSeconds(int seconds);
// Duration with unit letters: "59s", "1m0s", "1hr1m1s".
QString formatDurationUnits(int seconds);
// Bytes as megabytes with one decimal in the locale's form ("0.0 MB" for nothing, "0.1 MB" up
// to 0.1 MB); with allowLargerUnits, gigabytes above 0.95 GB and terabytes above 0.95 TB.
QString formatByteSize(qint64 bytes, bool allowLargerUnits);
// The local date and time of `seconds` since 1970, formatted with QDateTime::toString(format).
QString formatTimestamp(quint32 seconds, const QString& format);
// dateTime formatted with QDateTime::toString(format).
QString formatDateTimeLocked(const QDateTime& dateTime, const QString& format);

} // namespace librarian
