// SeratoDB::TrackRecord: what one "otrk" record of a Serato "database V2" says about a track, as
// text the way the file holds it (the path already absolute, Unicode form C). A plain value.
#pragma once

#include <QtCore/QString>

#include <cstdint>

namespace SeratoDB {

struct TrackRecord
{
    bool hasFileSize = false;
    std::uint32_t fileSize = 0;
    QString path;
    QString title;
    QString artist;
    QString album;
    QString genre;
    QString comment;
    QString label;
    QString composer;
    QString remixer;
    QString key;
    QString bpm;
    QString bitrate;
    QString length;

    // The field that a text tag ("pfil", "tsng", ...) fills, or null for other tags.
    QString* textField(const char* tag);
};

} // namespace SeratoDB
