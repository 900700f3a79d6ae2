// Small helpers that the library jobs share: the new library track for a file path (path, file
// name and a title from the file name, with an empty performance-data record), the key index
// of a key text, and the reading of a copied track's tags into it. Any thread (the reading runs
// on the calling thread and blocks it).
// The rest of the job glue (remote change delivery, list helpers) comes later.
#pragma once

#include <QString>

#include <memory>
#include <utility>

namespace librarian {
class Librarian;
class PerformanceData;
class Track;
} // namespace librarian

using NewTrack =
    std::pair<std::shared_ptr<librarian::Track>, std::shared_ptr<librarian::PerformanceData>>;

// A new track for the file: path in Unicode form C (UTF-8), file name and title the file's name,
// and a new empty performance-data record.
NewTrack newTrackForPath(const QString& path);

// The stored key index (0..23) of a key name in any of the library's notations ("Am", "8A",
// "1m" ...), letter case ignored; -1 when the text names no key.
int keyIndexOfText(const QString& text);

// Reads the tags, audio properties and file facts of a freshly copied track's file into the
// track (an UpdateTracksMetadataJob over it with these options, run in place). A job that does
// not succeed is logged as a warning of the packing category with the track's path.
void updateMetadataOfBlankTrack(const std::shared_ptr<librarian::Librarian>& librarian,
                                const std::shared_ptr<librarian::Track>& track, int options);
