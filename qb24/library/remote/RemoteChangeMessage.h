// RemoteChangeMessage: the payload of the messages by which units tell each other that a track or
// its performance data changed on a shared library ("korvel.track.changed",
// "korvel.performanceData.changed"): the database's UUID and the track's id in that database.
// Incoming payloads are checked (a UUID in its text form, a decimal id of at least 0); outgoing
// ones are written by the JSON writer, so no text of ours can change their structure. Any thread.
#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <string>

struct RemoteChangeMessage
{
    std::string databaseUuid;
    long long trackId = -1;

    // The payload's "databaseUuid" and "trackId" (decimal text); false when either is missing or
    // malformed, the message then changes nothing.
    static bool parse(const QJsonObject& payload, RemoteChangeMessage& out);
    // {"korvel.performanceData.changed":{"databaseUuid":"...","trackId":"..."}}, compact.
    QByteArray performanceDataChangedText() const;
};
