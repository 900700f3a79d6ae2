// ImportedLibrary: what an update job hands to LibraryMirror after reading another DJ program's
// library: the tracks (checked paths, their values, cue points and loops in samples) and the lists
// (paths of names from the top, members by track path). A plain value; any thread.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <string>
#include <vector>

struct ImportedMarker
{
    double start = -1.0; // samples; negative: the slot is empty
    double end = -1.0;   // samples, loops only
    QString name;
    std::optional<QColor> colour; // none: the pad palette's colour of the slot

    bool isSet() const { return start >= 0.0; }
};

struct ImportedTrack
{
    QString path; // the file on disk, checked (ForeignPath)
    QString title, artist, album, genre, comment, label, composer, remixer;
    std::optional<int> bpm;
    std::optional<double> bpmAnalyzed;
    std::optional<int> key; // library key number 0..23
    std::optional<int> rating;
    std::optional<int> lengthSeconds;
    std::optional<int> bitrate;
    std::optional<int> playOrder;
    std::optional<int> year;
    std::optional<long long> fileBytes;
    std::optional<long long> dateAdded;
    std::optional<long long> lastPlayed;
    std::array<ImportedMarker, 8> cues;
    std::array<ImportedMarker, 8> loops;
    // The export read counter that imported the track (a device export's own files); none
    // for a file of the drive outside the export.
    std::optional<int> pdbImportKey;
    // The cover picture (already reduced) and its hash; empty: none.
    QByteArray albumArt;
    std::string albumArtHash;

    bool hasCues() const;
    bool hasLoops() const;
};

struct ImportedList
{
    QStringList path; // names from the top, as the foreign library gives them
    bool folder = false;
    QStringList trackPaths; // members in order (ImportedTrack::path), repeats kept
};

struct ImportedLibrary
{
    enum class Source { Serato, Traktor, Rekordbox, ITunes };

    // Which stored tracks that the read library does not list are removed.
    enum class Removal {
        Missing,         // every one (the database mirrors the source)
        EarlierImports,  // only those an earlier device import added (pdbImportKey not 0)
    };

    Source source = Source::Traktor;
    int listType = 1; // librarian::EListType of the lists
    Removal removal = Removal::Missing;
    // True: the stored lists of the type are replaced by these. False: these are found by
    // path (or created) and refilled, the other lists of the type stay.
    bool replacesLists = true;
    std::vector<ImportedTrack> tracks;
    std::vector<ImportedList> lists; // parents before their children
};
