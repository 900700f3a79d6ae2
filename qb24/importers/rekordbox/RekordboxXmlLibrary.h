// RekordboxXmlLibrary: what a Rekordbox XML library export holds, read and checked, as plain
// values for the Rekordbox update job to write into the library: the tracks with their metadata,
// hot cues and loops (in samples at the track's sample rate), and the playlist tree by TrackID.
// A plain value; any thread.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

struct RekordboxXmlHotCue
{
    bool set = false;
    double position = 0; // samples
    QString name;
    // The file's own colour (red, green, blue) when it is taken over; none: the pad palette's.
    std::optional<std::array<int, 3>> colour;
};

struct RekordboxXmlLoop
{
    double in = 0;  // samples
    double out = 0; // samples
    QString name;
};

struct RekordboxXmlTrack
{
    qint64 trackId = 0;
    QString path; // the file as it is on disk, checked
    QString key;  // the path in Unicode form C: the key by which tracks are matched
    QString fileName;
    QString title, artist, album, genre, comment, label, composer, remixer;
    QString tonality;
    std::optional<long long> dateAdded; // local midnight, seconds; none: not a valid date
    std::optional<int> rating;          // 0..100
    std::optional<int> bitrate;
    std::optional<int> bpm;
    std::optional<int> lengthSeconds;
    std::optional<int> year;
    std::optional<int> sampleRate;
    std::optional<qint64> size;
    std::array<RekordboxXmlHotCue, 8> hotCues;
    std::vector<RekordboxXmlLoop> loops; // at most 8
    bool hasHotCues() const;
};

struct RekordboxXmlNode
{
    QString name; // ";" removed, "<no name>" for an empty name
    bool folder = false;
    std::vector<qint64> trackIds; // playlists: the Keys in file order, repeats kept
    std::vector<RekordboxXmlNode> children;
};

struct RekordboxXmlLibrary
{
    int trackCount = 0; // "Entries", or the number of TRACK elements
    int playlistSteps = 0;
    std::vector<RekordboxXmlTrack> tracks; // first TRACK of a path, in file order
    std::vector<RekordboxXmlNode> playlists;
    QStringList refusedPaths; // "<path>: <reason>"
    QStringList warnings;     // skipped elements
};
