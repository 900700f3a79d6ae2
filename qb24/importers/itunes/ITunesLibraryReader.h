// ITunesLibraryReader: reads an iTunes library property list into an ITunesLibrary. The whole file
// is checked first (readable, well-formed, no entity declarations, a "plist" root whose "Tracks"
// is a dict and "Playlists" an array) so that a refused or cut file changes nothing, in particular
// removes no track; then the file is streamed once. Each track's file URL is checked against the
// registered drives. Reads only; used on the update job's thread. Messages go to
// "zul.brellix.database".
#pragma once

#include "importers/ForeignPath.h"
#include "importers/itunes/ITunesLibrary.h"

#include <QList>
#include <QString>
#include <QStringList>

class QXmlStreamReader;

class ITunesLibraryReader
{
public:
    // The playlist kinds ("Distinguished Kind") imported: music.
    static const QList<int>& acceptedKinds();

    // supportedSuffixes: file suffixes with their leading dot (".mp3"), compared with the
    // lower-cased suffix. On failure `library` is untouched and `error` names the file and the
    // reason.
    static bool read(const QString& xmlPath, const ForeignPath& paths,
                     const QStringList& supportedSuffixes, ITunesLibrary& library, QString& error);

    // The file path of a "Location" URL in form C, "//localhost/" removed.
    static QString locationPath(const QString& location);

private:
    static bool readTracks(QXmlStreamReader& xml, const ForeignPath& paths,
                           const QStringList& supportedSuffixes, ITunesLibrary& library,
                           QString& error);
    static bool readPlaylists(QXmlStreamReader& xml, ITunesLibrary& library, QString& error);
};
