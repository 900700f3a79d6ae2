// RekordboxXmlReader: reads a Rekordbox XML library export into a RekordboxXmlLibrary. The whole
// file is checked first (readable, well-formed, no entity declarations, a COLLECTION element) so
// that a refused file changes nothing; then each TRACK's file URL is decoded ("#", "?" and "'"
// taken literally), brought to form C and checked against the registered drives, and its hot
// cues and loops are turned into samples. Reads only; used on the update job's thread. Warnings go
// to "zul.brellix.database".
#pragma once

#include "importers/ForeignPath.h"
#include "importers/rekordbox/RekordboxXmlLibrary.h"

#include <QRegExp>
#include <QString>

#include <optional>

class QDomElement;

class RekordboxXmlReader
{
public:
    // supportedFiles: the pattern of playable files (SupportedFileTypesPattern). On failure
    // `library` is untouched and `error` names the file and the reason.
    static bool read(const QString& xmlPath, const ForeignPath& paths,
                     const QRegExp& supportedFiles, RekordboxXmlLibrary& library, QString& error);

    // The path of a "Location" file URL, "#", "?" and "'" kept literally, in form C.
    static QString locationPath(const QString& location);
    // A decimal integer when the whole text is one ("4.2" and "" give none).
    static std::optional<int> optionalInt(const QString& text);
    // Rekordbox's rating 0..255 as the library's 0..100.
    static int rating(int value);
    // Whether the file's colour of hot cue `num` is taken over (some default colours are not).
    static bool takesColour(int num, int red, int green, int blue);

private:
    static void readMarks(const QDomElement& track, RekordboxXmlTrack& result,
                          QStringList& warnings);
    static std::vector<RekordboxXmlNode> readNodes(const QDomElement& parent, int depth,
                                                   QStringList& warnings);
    static int countPlaylistSteps(const QDomElement& parent, int depth);
};
