#include "importers/jobs/RekordBoxImportJob.h"

#include "importers/jobs/AlbumArtPicture.h"
#include "importers/rekordbox/AnalysisCue.h"
#include "importers/rekordbox/PDBPlaylistTree.h"
#include "importers/rekordbox/PDBReader.h"
#include "librarian/Database.h"
#include "librarian/Device.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EListType.h"
#include "librarian/Librarian.h"
#include "tables/LoggingCategories.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <map>

namespace {

template <class Row>
QString nameOf(const std::vector<Row>& rows, quint32 id, PDBReader& reader, int table)
{
    if (id == 0)
        return QString();
    const auto found =
        std::find_if(rows.begin(), rows.end(), [id](const Row& row) { return quint32(row.id) == id; });
    if (found != rows.end())
        return found->name;
    return reader.findRowById(table, int(id)).name;
}

bool validRate(double rate)
{
    return rate >= 4000 && rate <= 9999999;
}

} // namespace

RekordBoxImportJob::RekordBoxImportJob(std::weak_ptr<librarian::Librarian> librarian,
                                       QString rootPath)
    : ForeignLibraryUpdateJob(std::move(librarian), QStringList()), m_rootPath(std::move(rootPath))
{}

void RekordBoxImportJob::childProgress(float p, float& fraction, QString& text) const
{
    fraction = p;
    text.clear();
}

void RekordBoxImportJob::addMarkers(const std::vector<AnalysisCue>& cues, double sampleRate,
                                    ImportedTrack& track)
{
    std::vector<AnalysisCue> sorted = cues;
    std::stable_sort(sorted.begin(), sorted.end(), compareAnalysisCues);
    const double samplesPerMs = sampleRate / 1000.0;
    const auto colourOf = [](uint32_t word) -> std::optional<QColor> {
        if ((word & 0xff) == 0)
            return std::nullopt;
        return QColor::fromRgba(analysisCueCodedColor(word));
    };
    std::size_t loop = 0;
    for (const AnalysisCue& cue : sorted) {
        if (!cue.isMemory && cue.hotCue >= 1 && cue.hotCue <= 8) {
            ImportedMarker& marker = track.cues[cue.hotCue - 1];
            marker.start = double(cue.time) * samplesPerMs;
            marker.name = cue.comment.isEmpty() ? QStringLiteral("Cue %1").arg(cue.hotCue)
                                                : cue.comment;
            marker.colour = colourOf(cue.color);
        } else if (cue.isMemory && cue.isLoop) {
            if (loop >= track.loops.size()) {
                qCWarning(lcBrellixDatabaseRekordbox)
                    << "Skipping loop: " << loop << " because only " << 8 << " loops are supported";
                continue;
            }
            ImportedMarker& marker = track.loops[loop];
            marker.start = double(cue.time) * samplesPerMs;
            marker.end = double(cue.loopTime) * samplesPerMs;
            marker.name =
                cue.comment.isEmpty() ? QStringLiteral("Loop %1").arg(loop + 1) : cue.comment;
            marker.colour = colourOf(cue.color);
            ++loop;
        }
    }
}

bool RekordBoxImportJob::readLibrary(const ForeignPath& paths, ImportedLibrary& library,
                                     QString& error)
{
    PDBReader reader(m_rootPath);
    if (!reader.isValid()) {
        error = m_rootPath + QStringLiteral(": no readable Rekordbox export database");
        return false;
    }
    library.source = ImportedLibrary::Source::Rekordbox;
    library.listType = librarian::Playlist;
    library.removal = ImportedLibrary::Removal::EarlierImports;
    library.replacesLists = false;

    const int counter = reader.readCounter();
    const int n = reader.rowCount(PDBReader::Tracks);
    std::vector<PDBAlbum> albums;
    std::vector<PDBArtist> artists;
    std::vector<PDBLabel> labels;
    std::vector<PDBGenre> genres;
    std::vector<PDBArtwork> artwork;
    reader.readAlbums(albums);
    reader.readArtists(artists);
    reader.readLabels(labels);
    reader.readGenres(genres);
    reader.readArtwork(artwork);
    m_counterA = n;

    QHash<quint32, QString> pathOfTrack;
    QStringList refused;
    for (int i = 0; i < n; ++i) {
        if (aborting())
            return true;
        const PDBTrack row = reader.readTrackAt(i);
        if (row.id == 0)
            continue;
        const ForeignPath::Result checked = paths.check(m_rootPath + QLatin1Char('/') + row.filePath);
        if (!checked.accepted()) {
            refused << ForeignPath::describe(m_rootPath + QLatin1Char('/') + row.filePath,
                                             checked.verdict);
            continue;
        }
        ImportedTrack track;
        track.path = checked.canonicalPath;
        track.title = row.title;
        track.comment = row.comment;
        track.album = nameOf(albums, row.albumId, reader, PDBReader::Albums);
        track.artist = nameOf(artists, row.artistId, reader, PDBReader::Artists);
        track.composer = nameOf(artists, row.composerId, reader, PDBReader::Artists);
        track.label = nameOf(labels, row.labelId, reader, PDBReader::Labels);
        track.genre = nameOf(genres, row.genreId, reader, PDBReader::Genres);
        track.bpm = int(row.tempo / 100);
        track.bpmAnalyzed = double(row.tempo / 100);
        track.year = int(quint16(row.year));
        track.rating = std::clamp(row.rating * 20, 0, 100);
        track.fileBytes = QFileInfo(checked.canonicalPath).size();
        if (row.filePath.startsWith(QLatin1String("/Contents/")))
            track.pdbImportKey = counter;
        else
            track.pdbImportKey = std::nullopt;

        if (row.artworkId != 0) {
            const auto art = std::find_if(artwork.begin(), artwork.end(), [&](const PDBArtwork& a) {
                return quint32(a.id) == row.artworkId;
            });
            if (art != artwork.end() && !art->path.isEmpty()) {
                const ForeignPath::Result picture = paths.check(m_rootPath + art->path);
                if (picture.accepted()) {
                    if (const std::optional<QByteArray> bytes =
                            AlbumArtPicture::fromFile(picture.canonicalPath)) {
                        track.albumArt = *bytes;
                        track.albumArtHash = AlbumArtPicture::hash(*bytes);
                    }
                }
            }
        }

        std::vector<AnalysisCue> cues;
        if (!row.analyzePath.isEmpty() && reader.readAnalysisCues(cues, row.analyzePath)) {
            double rate = double(row.sampleRate);
            if (!validRate(rate))
                rate = sampleRateOf(checked.canonicalPath).value_or(0.0);
            if (validRate(rate))
                addMarkers(cues, rate, track);
            else
                qCWarning(lcBrellixDatabaseRekordbox)
                    << "Sample rate" << rate << "invalid for:" << row.filePath;
        } else if (!row.analyzePath.isEmpty()) {
            qCWarning(lcBrellixDatabaseRekordbox)
                << "Failed to read cue points for track:" << row.filePath << reader.analysisError();
        }
        pathOfTrack.insert(quint32(row.id), track.path);
        library.tracks.push_back(std::move(track));
    }
    addRefusedPaths(refused);

    std::vector<PDBPlaylist> rows;
    reader.readPlaylists(rows);
    std::vector<PDBPlaylistEntry> entries;
    reader.readPlaylistEntries(entries);
    if (reader.damaged()) {
        // A cut export would remove what it no longer seems to hold.
        error = reader.filePath() + QStringLiteral(": the export database is cut short");
        return false;
    }
    QStringList leftOut;
    const std::vector<PDBPlacedPlaylist> placed = PDBPlaylistTree::place(rows, &leftOut);
    for (const QString& row : leftOut)
        qCWarning(lcBrellixDatabaseRekordbox) << "Playlist left out:" << row;
    m_counterB = int(placed.size());
    std::stable_sort(entries.begin(), entries.end(),
                     [](const PDBPlaylistEntry& a, const PDBPlaylistEntry& b) {
                         return a.entryIndex < b.entryIndex;
                     });
    std::map<quint32, QStringList> members;
    for (const PDBPlaylistEntry& entry : entries) {
        const auto path = pathOfTrack.constFind(entry.trackId);
        if (path == pathOfTrack.constEnd())
            qCWarning(lcBrellixDatabaseRekordbox) << entry.trackId << "not found!";
        else
            members[entry.playlistId] << path.value();
    }
    for (const PDBPlacedPlaylist& playlist : placed) {
        ImportedList list;
        list.path = playlist.path;
        list.folder = playlist.isFolder;
        list.trackPaths = members[playlist.id];
        library.lists.push_back(list);
    }
    return true;
}

std::shared_ptr<librarian::Database>
RekordBoxImportJob::targetDatabase(librarian::Librarian& librarian)
{
    const std::shared_ptr<librarian::Device> device =
        librarian.getDeviceForPath(m_rootPath.toStdString());
    return device ? device->getDatabase(librarian::MainDatabase) : nullptr;
}
