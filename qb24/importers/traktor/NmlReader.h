// NmlReader: reads a Traktor collection file (NML) into a TraktorCollection. The whole file is
// checked first (readable, well-formed, no entity declarations, VERSION above 18, HEAD naming
// Traktor and its maker) so that a refused file changes nothing; then the entries, their cue
// points and the playlist tree are read, and each entry's file is checked against the registered
// drives. Reads only; used on the Traktor update job's thread. Warnings go to
// "zul.brellix.traktor".
#pragma once

#include "importers/ForeignPath.h"
#include "importers/traktor/TraktorCollection.h"

#include <QString>

#include <vector>

class QDomElement;

class NmlReader
{
public:
    // The default of the setting that HEAD COMPANY must equal.
    static constexpr const char* kDefaultCompany = "www.native-instruments.com";
    // Traktor's key value for each library key number 0..23.
    static const std::vector<int>& traktorKeyOrder();

    enum class Failure { None, Missing, CannotOpen, Malformed, Version, NotTraktor };

    // company: the setting HEAD COMPANY must equal. On failure `collection` is untouched and
    // `error` is one line naming the file and the reason.
    static Failure read(const QString& nmlPath, const QString& company, const ForeignPath& paths,
                        TraktorCollection& collection, QString& error);

    // Where an entry's collection path lies: an absolute path as it stands; otherwise its first
    // part names a volume, found as a registered drive root of that folder name. Empty when no
    // drive has that name.
    static QString resolveOnDrives(const QString& collectionPath, const QString& volume,
                                   const ForeignPath& paths);

private:
    static TraktorEntry readEntry(const QDomElement& entry);
    static void readCuePoints(const QDomElement& entry, TraktorEntry& result);
    static std::vector<TraktorPlaylistNode> readPlaylistNodes(const QDomElement& subnodes,
                                                              int depth);
};
