// The texts that identify streamed tracks: the URI scheme "streaming://" of a streamed track
// ("streaming://" + service name + "/Track/" + the service's track id) and the null UUID text that
// stands for "no identifier" in the streaming models; with the tests and the parts taken out of
// such a URI that the track deck and instant doubling need. Read-only; any thread.
#pragma once

#include <QLatin1String>
#include <QString>

namespace tables {

constexpr const char kStreamingScheme[] = "streaming://";
constexpr QLatin1String kStreamingSchemeText(kStreamingScheme, sizeof kStreamingScheme - 1);
constexpr const char kNullUuidText[] = "00000000-0000-0000-0000-000000000000";

// Whether path is a streamed track's URI: it begins with the scheme exactly (letter case
// included).
bool isStreamingUri(const QString& path);
// The URI of a streamed track of `service` with the service's track id.
QString streamingTrackUri(const QString& service, const QString& trackId);
// The service name of a streaming URI: the text after the scheme up to the next "/" (all of the
// rest when there is none); empty when uri is not a streaming URI.
QString streamingServiceName(const QString& uri);

} // namespace tables
