#include "importers/jobs/TraktorUpdateJob.h"

#include "importers/traktor/NmlReader.h"
#include "importers/traktor/TraktorCollection.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EListType.h"
#include "librarian/Librarian.h"

#include <QHash>

TraktorUpdateJob::TraktorUpdateJob(std::weak_ptr<librarian::Librarian> librarian, QString nmlPath,
                                   QStringList supportedFileTypes, QString company)
    : ForeignLibraryUpdateJob(std::move(librarian), std::move(supportedFileTypes)),
      m_nmlPath(std::move(nmlPath)), m_company(std::move(company))
{}

void TraktorUpdateJob::childProgress(float p, float& fraction, QString& text) const
{
    const unsigned done = unsigned(double(m_workSize) * double(p));
    const unsigned numerator = unsigned(2 * m_counterA + m_counterB) + done;
    const int denominator = 3 * m_counterA + m_counterB;
    fraction = denominator > 0 ? float(numerator) / float(denominator) : 1.0f;
    text = QStringLiteral("%1 album artworks remaining").arg(m_workSize - int(done));
}

namespace {

void addMarkers(const std::array<TraktorMarker, 8>& markers, double rate, bool loops,
                std::array<ImportedMarker, 8>& out)
{
    for (std::size_t slot = 0; slot < markers.size(); ++slot) {
        const TraktorMarker& marker = markers[slot];
        if (!marker.set)
            continue;
        const std::optional<double> start = TraktorEntry::toSamples(marker.startMs, rate);
        if (!start)
            continue;
        out[slot].start = *start;
        out[slot].name = marker.name;
        if (loops)
            out[slot].end = *TraktorEntry::toSamples(marker.startMs + marker.lengthMs, rate);
    }
}

void addPlaylists(const std::vector<TraktorPlaylistNode>& nodes, const QStringList& parent,
                  const QHash<QString, QString>& pathOfEntry, std::vector<ImportedList>& lists)
{
    for (const TraktorPlaylistNode& node : nodes) {
        ImportedList list;
        list.path = parent;
        list.path << node.name;
        list.folder = node.folder;
        for (const QString& member : node.members)
            list.trackPaths << pathOfEntry.value(member, member);
        lists.push_back(list);
        addPlaylists(node.children, list.path, pathOfEntry, lists);
    }
}

} // namespace

ImportedLibrary TraktorUpdateJob::toImported(const TraktorCollection& collection)
{
    ImportedLibrary library;
    library.source = ImportedLibrary::Source::Traktor;
    library.listType = librarian::Playlist;
    QHash<QString, QString> pathOfEntry;
    for (const TraktorEntry& entry : collection.entries) {
        ImportedTrack track;
        track.path = entry.path;
        track.title = entry.title;
        track.artist = entry.artist;
        track.album = entry.album;
        track.genre = entry.genre;
        track.comment = entry.comment;
        track.label = entry.label;
        track.remixer = entry.remixer;
        track.playOrder = entry.playOrder;
        track.bitrate = entry.bitrate;
        track.lengthSeconds = entry.lengthSeconds;
        track.rating = entry.rating;
        track.dateAdded = entry.importDate;
        track.lastPlayed = entry.lastPlayed;
        track.key = entry.key;
        if (entry.bpm) {
            track.bpmAnalyzed = *entry.bpm;
            track.bpm = int(*entry.bpm);
        }
        if (entry.hasCues() || entry.hasLoops()) {
            const std::optional<double> rate = sampleRateOf(entry.path);
            addMarkers(entry.cues, rate.value_or(0.0), false, track.cues);
            addMarkers(entry.loops, rate.value_or(0.0), true, track.loops);
        }
        pathOfEntry.insert(entry.collectionPath, entry.path);
        library.tracks.push_back(std::move(track));
    }
    addPlaylists(collection.playlists, QStringList(), pathOfEntry, library.lists);
    return library;
}

bool TraktorUpdateJob::readLibrary(const ForeignPath& paths, ImportedLibrary& library,
                                   QString& error)
{
    m_versionError = false;
    TraktorCollection collection;
    const NmlReader::Failure failure = NmlReader::read(m_nmlPath, m_company, paths, collection, error);
    if (failure != NmlReader::Failure::None) {
        m_versionError = failure == NmlReader::Failure::Version;
        return false;
    }
    m_counterA = collection.entryCount;
    m_counterB = collection.playlistCount;
    addRefusedPaths(collection.refusedPaths);
    library = toImported(collection);
    return true;
}

std::shared_ptr<librarian::Database> TraktorUpdateJob::targetDatabase(librarian::Librarian& librarian)
{
    return librarian.getSingleDatabase(librarian::TraktorDatabase);
}
