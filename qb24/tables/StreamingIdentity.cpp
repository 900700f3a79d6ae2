#include "tables/StreamingIdentity.h"

namespace tables {

bool isStreamingUri(const QString& path)
{
    return path.startsWith(kStreamingSchemeText, Qt::CaseSensitive);
}

QString streamingTrackUri(const QString& service, const QString& trackId)
{
    return kStreamingSchemeText + service + QLatin1String("/Track/") + trackId;
}

QString streamingServiceName(const QString& uri)
{
    if (!isStreamingUri(uri))
        return QString();
    const int start = kStreamingSchemeText.size();
    const int slash = uri.indexOf(QLatin1Char('/'), start);
    return uri.mid(start, slash < 0 ? -1 : slash - start);
}

} // namespace tables
