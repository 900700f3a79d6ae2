#include "importers/itunes/ITunesLibraryReader.h"

#include "importers/ForeignXml.h"
#include "tables/LoggingCategories.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>
#include <QXmlStreamReader>

namespace {

// Moves to the next start element inside the current element; false at the current element's end
// (or the end of the file).
bool nextStart(QXmlStreamReader& xml)
{
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement)
            return true;
        if (token == QXmlStreamReader::EndElement)
            return false;
    }
    return false;
}

bool is(const QXmlStreamReader& xml, const char* name)
{
    return xml.name() == QLatin1String(name);
}

// Moves to the next key of the current dict and on to its value's start element; false at the
// dict's end.
bool nextKey(QXmlStreamReader& xml, QString& key)
{
    while (nextStart(xml)) {
        if (!is(xml, "key")) {
            xml.skipCurrentElement();
            continue;
        }
        key = xml.readElementText();
        return nextStart(xml);
    }
    return false;
}

// The value element's text when it is of the kind, else the element is skipped.
std::optional<QString> valueOf(QXmlStreamReader& xml, const char* kind)
{
    if (!is(xml, kind)) {
        xml.skipCurrentElement();
        return std::nullopt;
    }
    return xml.readElementText();
}

std::optional<int> integerOf(QXmlStreamReader& xml)
{
    const std::optional<QString> text = valueOf(xml, "integer");
    bool ok = false;
    const int value = text ? text->toInt(&ok) : 0;
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Skips the rest of the current element.
void skipRest(QXmlStreamReader& xml)
{
    while (nextStart(xml))
        xml.skipCurrentElement();
}

} // namespace

const QList<int>& ITunesLibraryReader::acceptedKinds()
{
    static const QList<int> kinds = {4};
    return kinds;
}

QString ITunesLibraryReader::locationPath(const QString& location)
{
    QString path = QUrl(location, QUrl::TolerantMode).toLocalFile();
    path = path.normalized(QString::NormalizationForm_C);
    // "file://localhost/Music/a.mp3" names "/Music/a.mp3" on the local host.
    if (path.startsWith(QLatin1String("//localhost/")))
        path.remove(0, static_cast<int>(qstrlen("//localhost")));
    return path;
}

bool ITunesLibraryReader::readTracks(QXmlStreamReader& xml, const ForeignPath& paths,
                                     const QStringList& supportedSuffixes, ITunesLibrary& library,
                                     QString& error)
{
    if (!nextStart(xml) || !is(xml, "dict")) {
        error = QStringLiteral("\"Tracks\" is not a dict");
        return false;
    }
    QSet<QString> seen;
    while (nextStart(xml)) {
        if (!is(xml, "key")) {
            xml.skipCurrentElement();
            continue;
        }
        xml.readElementText();
        if (!nextStart(xml))
            break;
        ++library.trackCount;
        if (!is(xml, "dict")) {
            qCDebug(lcBrellixDatabase) << "Expected \"dict\" element";
            xml.skipCurrentElement();
            skipRest(xml);
            break;
        }
        ITunesTrack track;
        bool computed = false;
        QString location;
        QString key;
        while (nextKey(xml, key)) {
            if (key == QLatin1String("Track ID")) {
                track.trackId = integerOf(xml).value_or(0);
            } else if (key == QLatin1String("Name")) {
                track.title = valueOf(xml, "string").value_or(track.title);
            } else if (key == QLatin1String("Artist")) {
                track.artist = valueOf(xml, "string").value_or(track.artist);
            } else if (key == QLatin1String("Album")) {
                track.album = valueOf(xml, "string").value_or(track.album);
            } else if (key == QLatin1String("Genre")) {
                track.genre = valueOf(xml, "string").value_or(track.genre);
            } else if (key == QLatin1String("Total Time")) {
                const std::optional<int> ms = integerOf(xml);
                if (ms && !track.lengthSeconds)
                    track.lengthSeconds = *ms / 1000;
            } else if (key == QLatin1String("Track Number")) {
                if (const auto value = integerOf(xml))
                    track.playOrder = value;
            } else if (key == QLatin1String("Year")) {
                if (const auto value = integerOf(xml))
                    track.year = value;
            } else if (key == QLatin1String("Location")) {
                location = locationPath(valueOf(xml, "string").value_or(QString()));
            } else if (key == QLatin1String("Rating")) {
                const std::optional<int> rating = integerOf(xml);
                if (rating && !computed) {
                    if (*rating >= 0 && *rating <= 100) {
                        track.rating = rating;
                    } else {
                        qCWarning(lcBrellixDatabase)
                            << "Rating provided by iTunes Library is unexpected";
                        track.rating.reset();
                    }
                }
            } else if (key == QLatin1String("Rating Computed")) {
                if (valueOf(xml, "true")) {
                    track.rating = 0;
                    computed = true;
                }
            } else if (key == QLatin1String("Date Added")) {
                if (const auto text = valueOf(xml, "date")) {
                    QDateTime added =
                        QDateTime::fromString(*text, QStringLiteral("yyyy-MM-dd'T'hh:mm:ss'Z'"));
                    added.setTimeSpec(Qt::UTC);
                    if (added.isValid())
                        track.dateAdded = added.toSecsSinceEpoch();
                }
            } else {
                xml.skipCurrentElement();
            }
        }

        const ForeignPath::Result checked = paths.check(location);
        if (!checked.accepted()) {
            library.refusedPaths.append(ForeignPath::describe(location, checked.verdict));
            qCWarning(lcBrellixDatabase).noquote()
                << "iTunes track skipped:" << library.refusedPaths.last();
            continue;
        }
        const QString suffix =
            QStringLiteral(".") + QFileInfo(checked.canonicalPath).suffix().toLower();
        if (!supportedSuffixes.contains(suffix))
            continue;
        library.trackKeys.insert(track.trackId, checked.key);
        if (seen.contains(checked.key))
            continue; // the first track of a path stands for both
        seen.insert(checked.key);
        track.path = checked.canonicalPath;
        track.key = checked.key;
        track.fileName = QFileInfo(checked.canonicalPath).fileName();
        library.tracks.push_back(std::move(track));
    }
    return true;
}

bool ITunesLibraryReader::readPlaylists(QXmlStreamReader& xml, ITunesLibrary& library,
                                        QString& error)
{
    if (!nextStart(xml) || !is(xml, "array")) {
        error = QStringLiteral("\"Playlists\" is not an array");
        return false;
    }
    QMap<QString, QStringList> folders;
    while (nextStart(xml)) {
        if (!is(xml, "dict")) {
            xml.skipCurrentElement();
            continue;
        }
        ++library.playlistCount;
        bool visible = true;
        bool accepted = true;
        bool stop = false;
        ITunesPlaylist playlist;
        QString name;
        QString parent;
        QString key;
        while (!stop && nextKey(xml, key)) {
            if (key == QLatin1String("Name")) {
                const std::optional<QString> text = valueOf(xml, "string");
                if (text && visible)
                    name = *text;
            } else if (key == QLatin1String("Playlist Persistent ID")) {
                playlist.persistentId = valueOf(xml, "string").value_or(playlist.persistentId);
            } else if (key == QLatin1String("Parent Persistent ID")) {
                parent = valueOf(xml, "string").value_or(parent);
            } else if (key == QLatin1String("Distinguished Kind")) {
                const std::optional<int> kind = integerOf(xml);
                if (kind && !acceptedKinds().contains(*kind))
                    accepted = false;
            } else if (key == QLatin1String("Folder")) {
                if (valueOf(xml, "true"))
                    playlist.folder = true;
            } else if (key == QLatin1String("Visible")) {
                if (valueOf(xml, "false"))
                    visible = false;
            } else if (key == QLatin1String("Playlist Items")) {
                if (!is(xml, "array")) {
                    qCDebug(lcBrellixDatabase) << "Expected \"array\" element";
                    stop = true;
                    break;
                }
                while (!stop && nextStart(xml)) {
                    if (!is(xml, "dict")) {
                        qCDebug(lcBrellixDatabase) << "Expected \"dict\" element";
                        stop = true;
                        break;
                    }
                    QString itemKey;
                    while (nextKey(xml, itemKey)) {
                        if (itemKey != QLatin1String("Track ID")) {
                            xml.skipCurrentElement();
                            continue;
                        }
                        const std::optional<int> id = integerOf(xml);
                        if (id && library.trackKeys.contains(*id))
                            playlist.trackIds.push_back(*id);
                    }
                }
            } else {
                xml.skipCurrentElement();
            }
        }
        if (stop)
            break; // the playlist import ends here
        if (!accepted || !visible || playlist.trackIds.empty())
            continue;
        playlist.path = folders.value(parent);
        playlist.path.append(name);
        if (playlist.folder)
            folders.insert(playlist.persistentId, playlist.path);
        library.playlists.push_back(std::move(playlist));
    }
    return true;
}

bool ITunesLibraryReader::read(const QString& xmlPath, const ForeignPath& paths,
                               const QStringList& supportedSuffixes, ITunesLibrary& library,
                               QString& error)
{
    const auto fail = [&](const QString& reason) {
        error = xmlPath + QStringLiteral(": ") + reason;
        qCWarning(lcBrellixDatabase).noquote() << error;
        return false;
    };
    if (!QFileInfo::exists(xmlPath))
        return fail(QStringLiteral("file does not exist"));
    QString reason;
    if (!ForeignXml::check(xmlPath, reason))
        return fail(reason);
    QFile file(xmlPath);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot be opened: ") + file.errorString());
    QXmlStreamReader xml(&file);
    if (!nextStart(xml) || !is(xml, "plist"))
        return fail(QStringLiteral("not an iTunes library: the root element is not plist"));
    ITunesLibrary result;
    bool tracksRead = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || !is(xml, "key"))
            continue;
        const QString key = xml.readElementText();
        if (key == QLatin1String("Tracks") && !tracksRead) {
            tracksRead = true;
            if (!readTracks(xml, paths, supportedSuffixes, result, reason))
                return fail(reason);
        } else if (key == QLatin1String("Playlists")) {
            if (!readPlaylists(xml, result, reason))
                return fail(reason);
            break;
        }
    }
    if (!tracksRead)
        return fail(QStringLiteral("not an iTunes library: no \"Tracks\""));
    library = std::move(result);
    return true;
}
