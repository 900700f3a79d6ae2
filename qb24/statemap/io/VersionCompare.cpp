#include "statemap/io/VersionCompare.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace {

QVector<qlonglong> versionParts(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    QVector<qlonglong> numbers;
    numbers.reserve(parts.size());
    for (const QString& part : parts) {
        bool ok = false;
        const qlonglong n = part.toLongLong(&ok, 10);
        numbers.append(ok ? n : 0);
    }
    return numbers;
}

} // namespace

int compareVersionStrings(const QString& a, const QString& b)
{
    if (a == b)
        return 0;
    QVector<qlonglong> pa = versionParts(a);
    QVector<qlonglong> pb = versionParts(b);
    const int n = qMax(pa.size(), pb.size());
    pa.resize(n); // new elements are zero
    pb.resize(n);
    for (int i = 0; i < n; ++i) {
        if (pa[i] < pb[i])
            return 1;
        if (pa[i] > pb[i])
            return -1;
    }
    return 0;
}
