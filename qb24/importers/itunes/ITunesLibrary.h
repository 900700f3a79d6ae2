// ITunesLibrary: what an iTunes library property list ("iTunes Library.xml") holds, read and
// checked, as plain values for the iTunes update job to write into the library: the tracks whose
// files are on a registered drive and of a supported type, and the visible music playlists and
// folders with their list paths. A plain value; any thread.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct ITunesTrack
{
    int trackId = 0;
    QString path; // the file as it is on disk, checked
    QString key;  // the path in Unicode form C: the key by which tracks are matched
    QString fileName;
    QString title, artist, album, genre;
    std::optional<int> lengthSeconds; // "Total Time" truncated to whole seconds
    std::optional<int> playOrder;
    std::optional<int> year;
    std::optional<int> rating;          // 0..100; 0 for a computed rating
    std::optional<long long> dateAdded; // seconds since the epoch (UTC)
};

struct ITunesPlaylist
{
    // The list path from the top: the names of the enclosing folders created before it, then its
    // own name (names as in the file; the job escapes them for list paths).
    QStringList path;
    QString persistentId;
    bool folder = false;
    std::vector<int> trackIds; // entries whose Track ID names a kept track, in file order
};

struct ITunesLibrary
{
    int trackCount = 0;    // track entries in the file
    int playlistCount = 0; // playlist entries in the file
    // Kept tracks, first track of a path, in file order.
    std::vector<ITunesTrack> tracks;
    // Every kept Track ID to the key of its track (a second track of a path maps to the first).
    QMap<int, QString> trackKeys;
    // Playlists to create, in file order: accepted, visible and with entries.
    std::vector<ITunesPlaylist> playlists;
    QStringList refusedPaths; // "<path>: <reason>" for files that are not on a registered drive
};
