// The rows that PDBReader decodes from a Rekordbox export database: name rows (genres, artists,
// albums, labels), artwork paths, tracks, the playlist tree and playlist entries. Plain values,
// copied freely; any thread.
#pragma once

#include <QString>

#include <cstdint>

struct PDBNamedRow
{
    int id = 0;
    QString name;
};
using PDBGenre = PDBNamedRow;
using PDBArtist = PDBNamedRow;
using PDBAlbum = PDBNamedRow;
using PDBLabel = PDBNamedRow;

struct PDBArtwork
{
    int id = 0;
    QString path; // relative to the drive root, as stored
};

struct PDBTrack
{
    qint64 id = 0; // 0: the row could not be read
    quint32 sampleRate = 0;
    quint32 composerId = 0;
    quint32 artistId = 0;
    quint32 originalArtistId = 0;
    quint32 remixerId = 0;
    quint32 labelId = 0;
    quint32 albumId = 0;
    quint32 genreId = 0;
    quint32 artworkId = 0;
    quint32 keyId = 0;
    quint32 fileSize = 0;
    quint32 bitrate = 0;
    quint32 trackNumber = 0;
    quint32 tempo = 0; // beats per minute x 100
    qint16 year = 0;
    qint16 sampleDepth = 0;
    int rating = 0;      // 0..255 as stored
    int duration = 0;    // seconds
    QString analyzePath; // string slot 14, relative to the drive root
    QString title;       // slot 17
    QString comment;     // slot 16
    QString filePath;    // slot 20, relative to the drive root
};

struct PDBPlaylist
{
    QString name;
    quint32 parentId = 0;
    quint32 sortOrder = 0;
    quint32 id = 0;
    bool isFolder = false;
};

struct PDBPlaylistEntry
{
    quint32 entryIndex = 0;
    quint32 trackId = 0;
    quint32 playlistId = 0;
};
