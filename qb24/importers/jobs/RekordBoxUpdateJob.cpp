#include "importers/jobs/RekordBoxUpdateJob.h"

#include "importers/rekordbox/RekordboxXmlLibrary.h"
#include "importers/rekordbox/RekordboxXmlReader.h"
#include "importers/rekordbox/SupportedFileTypesPattern.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EListType.h"
#include "librarian/Librarian.h"

#include <QHash>

RekordBoxUpdateJob::RekordBoxUpdateJob(std::weak_ptr<librarian::Librarian> librarian,
                                       QString xmlPath, QStringList supportedFileTypes)
    : ForeignLibraryUpdateJob(std::move(librarian), std::move(supportedFileTypes)),
      m_xmlPath(std::move(xmlPath))
{}

void RekordBoxUpdateJob::childProgress(float p, float& fraction, QString& text) const
{
    const float total = float(m_counterB + 2 * m_counterA);
    const float done = float(m_workSize) * p;
    fraction = total > 0.0f ? (float(m_counterA + m_counterB) + done) / total : 1.0f;
    text = QStringLiteral("%1 album artworks remaining")
               .arg(m_workSize - int(unsigned(double(m_workSize) * double(p))));
}

namespace {

void addNodes(const std::vector<RekordboxXmlNode>& nodes, const QStringList& parent,
              const QHash<qint64, QString>& pathOfTrack, std::vector<ImportedList>& lists)
{
    for (const RekordboxXmlNode& node : nodes) {
        ImportedList list;
        list.path = parent;
        list.path << node.name;
        list.folder = node.folder;
        for (qint64 id : node.trackIds) {
            const auto found = pathOfTrack.constFind(id);
            if (found != pathOfTrack.constEnd())
                list.trackPaths << found.value();
        }
        lists.push_back(list);
        addNodes(node.children, list.path, pathOfTrack, lists);
    }
}

} // namespace

ImportedLibrary RekordBoxUpdateJob::toImported(const RekordboxXmlLibrary& xml)
{
    ImportedLibrary library;
    library.source = ImportedLibrary::Source::Rekordbox;
    library.listType = librarian::Playlist;
    QHash<qint64, QString> pathOfTrack;
    for (const RekordboxXmlTrack& source : xml.tracks) {
        ImportedTrack track;
        track.path = source.path;
        track.title = source.title;
        track.artist = source.artist;
        track.album = source.album;
        track.genre = source.genre;
        track.comment = source.comment;
        track.label = source.label;
        track.composer = source.composer;
        track.remixer = source.remixer;
        track.dateAdded = source.dateAdded;
        track.rating = source.rating;
        track.bitrate = source.bitrate;
        track.bpm = source.bpm;
        track.lengthSeconds = source.lengthSeconds;
        track.year = source.year;
        track.fileBytes = source.size;
        for (std::size_t slot = 0; slot < source.hotCues.size(); ++slot) {
            const RekordboxXmlHotCue& cue = source.hotCues[slot];
            if (!cue.set)
                continue;
            track.cues[slot].start = cue.position;
            track.cues[slot].name = cue.name;
            if (cue.colour)
                track.cues[slot].colour = QColor((*cue.colour)[0], (*cue.colour)[1],
                                                 (*cue.colour)[2]);
        }
        for (std::size_t slot = 0; slot < source.loops.size() && slot < 8; ++slot) {
            track.loops[slot].start = source.loops[slot].in;
            track.loops[slot].end = source.loops[slot].out;
            track.loops[slot].name = source.loops[slot].name;
        }
        pathOfTrack.insert(source.trackId, source.path);
        library.tracks.push_back(std::move(track));
    }
    addNodes(xml.playlists, QStringList(), pathOfTrack, library.lists);
    return library;
}

bool RekordBoxUpdateJob::readLibrary(const ForeignPath& paths, ImportedLibrary& library,
                                     QString& error)
{
    RekordboxXmlLibrary xml;
    if (!RekordboxXmlReader::read(m_xmlPath, paths, SupportedFileTypesPattern::regExp(supportedFileTypes()),
                                  xml, error))
        return false;
    m_counterA = xml.trackCount;
    m_counterB = xml.playlistSteps;
    addRefusedPaths(xml.refusedPaths);
    library = toImported(xml);
    return true;
}

std::shared_ptr<librarian::Database>
RekordBoxUpdateJob::targetDatabase(librarian::Librarian& librarian)
{
    return librarian.getSingleDatabase(librarian::RekordboxDatabase);
}
