// PDBReader: the reader of a Rekordbox device export database ("PIONEER/rekordbox/export.pdb"
// below a drive root or an export folder). Opening finds the file, opens it read-only and checks
// its header (a first word of 0, then the page length 4096); only then is the reader valid. It
// walks each table's page chain once to find its rows and decodes rows field by field at fixed
// offsets. Every read is checked against the file's size: a row or string that would reach past
// the end is not decoded (a damaged export gives fewer rows, never other memory). Names are
// preloaded within a budget of code units per import, beyond which rows are found one block at a
// time. Used by one thread at a time (the import job's); the file position is shared state.
#pragma once

#include "importers/rekordbox/AnalysisCue.h"
#include "importers/rekordbox/PDBRows.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class PDBReader
{
public:
    // The export database below a drive root or export folder.
    static constexpr const char* kExportPath = "/PIONEER/rekordbox/export.pdb";
    // The page length the file must declare.
    static constexpr uint32_t kPageLength = 4096;
    // The fixed layout words of the format, in order: the read counter's offset, the page
    // length, the row base, the heap offset, and the code units of names one read may collect.
    static constexpr uint32_t kLayoutWords[5] = {20, kPageLength, 4, 36, 67108864};
    // The code units of names preloaded in one import at most.
    static constexpr qint64 kStringBudget = 16 * 1024 * 1024;

    enum TableType {
        Tracks = 0,
        Genres = 1,
        Artists = 2,
        Albums = 3,
        Labels = 4,
        PlaylistTree = 7,
        PlaylistEntries = 8,
        Artwork = 13,
    };

    // rootPath: a drive root or export folder (a path that is not a folder gives a reader that
    // is not valid).
    explicit PDBReader(const QString& rootPath);
    ~PDBReader();
    PDBReader(const PDBReader&) = delete;
    PDBReader& operator=(const PDBReader&) = delete;

    bool isValid() const { return m_valid; }
    // A table walked so far had a page chain leading out of the file, or the tracks' first page
    // is missing (a cut export): the rows are only those before the cut.
    bool damaged() const { return m_damaged; }
    // The export database's path (empty when none was found).
    const QString& filePath() const { return m_filePath; }
    const QString& rootPath() const { return m_rootPath; }

    // The number Rekordbox changes when it rewrites the export; -1 without a valid file.
    int readCounter();
    int rowCount(int tableType);
    int indexTable(int tableType);
    // start := min(start, n); count := n when INT_MAX; count becomes the range's end. Returns n.
    int clampRange(int& start, int& count, int tableType);
    int genreCount() { return rowCount(Genres); }
    int artistCount() { return rowCount(Artists); }
    int albumCount() { return rowCount(Albums); }
    int labelCount() { return rowCount(Labels); }
    int artworkCount() { return rowCount(Artwork); }

    // Append the rows [start, start + count) in walk order; a call that would take the import's
    // names past the budget appends nothing (findRowById then serves).
    void readGenres(std::vector<PDBGenre>& rows, int start = 0, int count = INT_MAX);
    void readArtists(std::vector<PDBArtist>& rows, int start = 0, int count = INT_MAX);
    void readAlbums(std::vector<PDBAlbum>& rows, int start = 0, int count = INT_MAX);
    void readLabels(std::vector<PDBLabel>& rows, int start = 0, int count = INT_MAX);
    void readArtwork(std::vector<PDBArtwork>& rows, int start = 0, int count = INT_MAX);
    void readPlaylists(std::vector<PDBPlaylist>& rows, int start = 0, int count = INT_MAX);
    void readPlaylistEntries(std::vector<PDBPlaylistEntry>& rows, int start = 0,
                             int count = INT_MAX);
    // The track of row `index` of the tracks table (id 0 when it cannot be read).
    PDBTrack readTrackAt(int index);
    // The track row at a row position (as the cache holds it).
    PDBTrack readTrack(qint64 position);
    // The string at a file position; the file position is left as it was.
    QString readString(qint64 position);
    // The row of a name table (genres, artists, albums, labels, artwork) with that id, read ten
    // rows at a time; id 0 and no name when no row has it.
    PDBNamedRow findRowById(int tableType, int id);

    // Reads the cue entries of one analysis file, the root path followed directly by
    // `analysisPath`: PCPT entries go to `basic` and PCP2 entries to `extended`, in file order.
    // True when the file was walked to its end. The file must be a regular file below the root
    // (links resolved); a missing, refused or damaged file appends nothing and leaves its
    // "<file>: <reason>" in analysisError(). Needs no valid export database.
    bool readCueTags(const QString& analysisPath, std::vector<AnalysisCue>& basic,
                     std::vector<AnalysisCue>& extended);
    // Reads the ".DAT" file and its ".EXT" twin and appends their merged entries to `cues`.
    // False, with `cues` untouched, when the ".DAT" file cannot be read; an ".EXT" file that is
    // missing adds nothing, and one that is damaged adds nothing and is warned.
    bool readAnalysisCues(std::vector<AnalysisCue>& cues, const QString& datPath);
    // Why the last analysis file read failed ("<file>: <reason>"); empty after a success.
    const QString& analysisError() const { return m_analysisError; }

private:
    // n bytes at a file position, or nothing when the file holds fewer.
    std::optional<QByteArray> readAt(qint64 position, int n);
    // The rows [start, end) of a name table; false when the budget stops it.
    bool readNamed(int tableType, std::vector<PDBNamedRow>& rows, int start, int count,
                   bool budgeted);
    qint64 rowPosition(int tableType, int index) const;

    std::map<int, std::vector<qint64>> m_rows;
    QString m_filePath;
    QString m_rootPath;
    QString m_analysisError;
    std::unique_ptr<QFile> m_file;
    qint64 m_fileSize = 0;
    qint64 m_budgetLeft = kStringBudget;
    bool m_damaged = false;
    bool m_valid = false;
};
