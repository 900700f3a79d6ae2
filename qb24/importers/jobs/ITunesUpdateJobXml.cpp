#include "importers/jobs/ITunesUpdateJobXml.h"

#include "importers/itunes/ITunesLibrary.h"
#include "importers/itunes/ITunesLibraryReader.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EListType.h"
#include "librarian/Librarian.h"

#include <QHash>

ITunesUpdateJobXml::ITunesUpdateJobXml(std::weak_ptr<librarian::Librarian> librarian,
                                       QString xmlPath, QStringList supportedFileTypes)
    : ForeignLibraryUpdateJob(std::move(librarian), std::move(supportedFileTypes)),
      m_xmlPath(std::move(xmlPath))
{}

void ITunesUpdateJobXml::childProgress(float p, float& fraction, QString& text) const
{
    const unsigned done = unsigned(double(m_workSize) * double(p));
    const unsigned numerator = unsigned(m_counterA + m_counterB) + done;
    const int denominator = 2 * m_counterA + m_counterB;
    fraction = denominator > 0 ? float(numerator) / float(denominator) : 1.0f;
    text = QStringLiteral("%1 album artworks remaining").arg(m_workSize - int(done));
}

ImportedLibrary ITunesUpdateJobXml::toImported(const ITunesLibrary& itunes)
{
    ImportedLibrary library;
    library.source = ImportedLibrary::Source::ITunes;
    library.listType = librarian::Playlist;
    QHash<QString, QString> pathOfKey;
    for (const ITunesTrack& source : itunes.tracks) {
        ImportedTrack track;
        track.path = source.path;
        track.title = source.title;
        track.artist = source.artist;
        track.album = source.album;
        track.genre = source.genre;
        track.lengthSeconds = source.lengthSeconds;
        track.playOrder = source.playOrder;
        track.year = source.year;
        track.rating = source.rating;
        track.dateAdded = source.dateAdded;
        pathOfKey.insert(source.key, source.path);
        library.tracks.push_back(std::move(track));
    }
    for (const ITunesPlaylist& playlist : itunes.playlists) {
        ImportedList list;
        list.path = playlist.path;
        list.folder = playlist.folder;
        for (int id : playlist.trackIds) {
            const QString key = itunes.trackKeys.value(id);
            if (!key.isEmpty())
                list.trackPaths << pathOfKey.value(key, key);
        }
        library.lists.push_back(list);
    }
    return library;
}

bool ITunesUpdateJobXml::readLibrary(const ForeignPath& paths, ImportedLibrary& library,
                                     QString& error)
{
    ITunesLibrary itunes;
    if (!ITunesLibraryReader::read(m_xmlPath, paths, supportedFileTypes(), itunes, error))
        return false;
    m_counterA = itunes.trackCount;
    m_counterB = itunes.playlistCount;
    addRefusedPaths(itunes.refusedPaths);
    library = toImported(itunes);
    return true;
}

std::shared_ptr<librarian::Database>
ITunesUpdateJobXml::targetDatabase(librarian::Librarian& librarian)
{
    return librarian.getSingleDatabase(librarian::ITunesDatabase);
}
