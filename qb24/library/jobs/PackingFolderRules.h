// PackingFolderRules: where packing looks for files and where copies land. The system folders a
// gathering walk never enters, the music folder on the destination drive, and the folder of a
// copied track ("<root>/Music/<artist>/<album>/", tag texts made safe for folder names, default
// names for missing ones). Immutable; any thread.
#pragma once

#include <QString>

#include <string>
#include <vector>

class PackingFolderRules
{
public:
    // The folders a walk over a source tree never enters, in order.
    static const std::vector<std::string>& skippedFolders();
    // Whether a folder of this name (its last path component, compared exactly) is skipped.
    static bool isSkippedFolder(const std::string& name);

    // "<root>/Music/" with every "//" made "/".
    static QString musicFolder(const QString& destinationRoot);
    // "<root>/Music/<artist>/<album>/": each of the characters \ / : * ? " < > | . and a blank
    // ending the text become "_"; "Unknown Artist" and "Unknown Album" stand for empty texts;
    // every "//" made "/".
    static QString packedTrackFolder(const QString& artist, const QString& album,
                                     const QString& destinationRoot);

    static const QString kMusicFolder;
    static const QString kUnknownArtist;
    static const QString kUnknownAlbum;
    static const QString kReplacement;
};
