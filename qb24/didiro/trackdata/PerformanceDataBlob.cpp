#include "didiro/trackdata/PerformanceDataBlob.h"

#include "tables/LoggingCategories.h"

#include <QtEndian>

QByteArray PerformanceDataBlob::compress(const QByteArray& data)
{
    return qCompress(data, -1);
}

QByteArray PerformanceDataBlob::uncompress(const QByteArray& stored, bool* ok)
{
    if (ok)
        *ok = true;
    if (stored.isEmpty())
        return QByteArray();
    const char* fault = nullptr;
    QByteArray result;
    if (stored.size() < 4) {
        fault = "shorter than its length field";
    } else {
        const quint32 expected = qFromBigEndian<quint32>(stored.constData());
        // zlib expands at most about 1032:1.
        const quint64 possible = quint64(stored.size() - 4) * 1032 + 64;
        if (expected == 0)
            return QByteArray();
        if (expected > quint32(maximumUncompressedBytes) || expected > possible) {
            fault = "stored length out of range";
        } else {
            result = qUncompress(stored);
            if (result.size() != int(expected))
                fault = "zlib data does not match its length";
        }
    }
    if (!fault)
        return result;
    qCWarning(lcBrellixDatabase) << "Corrupt compressed performance data (" << fault << ", "
                                 << stored.size() << "bytes )";
    if (ok)
        *ok = false;
    return QByteArray();
}
