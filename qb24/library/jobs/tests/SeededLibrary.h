// A seeded drive library for the browser and collection job tests: a librarian over a temporary
// mount root with one drive whose "Korvel Library" the library code creates with the real schema,
// filled through the library's own track insert with a chosen number of tracks (titles with
// digits and "ü", some without artist or genre; keys 0 to 23 in turn), a crate, a sub-crate,
// two playlists and a history list. Built and used on the test's thread.
#pragma once

#include "librarian/Librarian.h"
#include "testsupport/TempDir.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace librarian {
class Database;
class Device;
class List;
class Track;
class TrackCollection;
} // namespace librarian

namespace librarytest {

class SeededLibrary
{
public:
    // Tracks "Track 0001 ..." up to `tracks`; see the .cpp for the value patterns.
    explicit SeededLibrary(int tracks = 1000);
    ~SeededLibrary();

    // The values of seeded track i (0-based).
    static std::string titleOf(int i);
    static std::string artistOf(int i); // empty for every 7th track
    static std::string genreOf(int i);  // empty for every 11th track
    static int bpmOf(int i);            // the analysed tempo is 0.4 above it

    // The number of seeded tracks whose title, artist or genre contains every word (letter case
    // ignored for ASCII), as the library's search counts them.
    int countMatching(const std::vector<std::string>& words) const;
    // The titles of a collection's tracks, in its order.
    static std::vector<std::string> titles(const librarian::TrackCollection& collection);

    std::string drivePath;
    qbtest::TempDir root;
    std::shared_ptr<librarian::Librarian> librarian;
    std::shared_ptr<librarian::Device> device;
    std::shared_ptr<librarian::Database> database;
    std::vector<std::shared_ptr<librarian::Track>> tracks;
    // Crate "House" (tracks with genre "House") with the sub-crate "Deep" (its first 10).
    std::shared_ptr<librarian::List> crate;
    // Playlist "Warm up": tracks 20, 10, 30 ... in that order; "Empty" without tracks.
    std::shared_ptr<librarian::List> playlist;
    std::shared_ptr<librarian::List> emptyPlaylist;
    // History list "Saturday" with the first five tracks.
    std::shared_ptr<librarian::List> historyList;
    int seeded = 0;
};

} // namespace librarytest
