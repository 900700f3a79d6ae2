// TraktorCollection: what a Traktor collection file (NML) holds, read and checked, as plain
// values for the Traktor update job to write into the library: the entries with their metadata,
// cue points and loops (milliseconds, as the file gives them), and the playlist tree. A plain
// value; any thread.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>
#include <optional>
#include <vector>

struct TraktorMarker
{
    bool set = false;
    double startMs = 0;
    double lengthMs = 0; // loops only
    QString name;        // "Cue %1" / "Loop %1" already put in for Traktor's placeholder names
};

struct TraktorEntry
{
    // VOLUME + DIR (":" removed) + FILE in Unicode form C: the key by which playlists name it.
    QString collectionPath;
    // The file on a registered drive that the entry names, checked and resolved.
    QString path;
    QString fileName;
    QString drive;
    QString title;
    QString artist;
    QString audioId;
    QString album;
    QString genre;
    QString comment;
    QString label;
    QString remixer;
    std::optional<long long> modifiedDate; // seconds since the epoch, local midnight
    std::optional<int> modifiedTime;
    std::optional<int> playOrder;
    std::optional<int> bitrate; // kbit/s
    std::optional<int> lengthSeconds;
    std::optional<int> rating; // 0..100
    std::optional<long long> importDate;
    std::optional<long long> lastPlayed;
    std::optional<double> bpm;
    std::optional<int> key; // library key number 0..23
    std::array<TraktorMarker, 8> cues;
    std::array<TraktorMarker, 8> loops;

    bool hasCues() const;
    bool hasLoops() const;
    // A position in milliseconds as samples at `sampleRate`; none without a sample rate (the
    // entry's cues and loops are then left out rather than stored in another unit).
    static std::optional<double> toSamples(double milliseconds, double sampleRate);
};

struct TraktorPlaylistNode
{
    QString name;
    bool folder = false;
    // Collection paths (form C) of the playlist's members in file order; repeats kept.
    QStringList members;
    std::vector<TraktorPlaylistNode> children;
};

struct TraktorCollection
{
    int version = 0;
    int entryCount = 0;    // ENTRIES of COLLECTION
    int playlistCount = 0; // COUNT of the first SUBNODES + 1
    // Entries whose path passed the check, first entry of a path only, in file order.
    std::vector<TraktorEntry> entries;
    // The folders and playlists below the top node.
    std::vector<TraktorPlaylistNode> playlists;
    // "<path>: <reason>" for each entry whose file was refused.
    QStringList refusedPaths;
};
