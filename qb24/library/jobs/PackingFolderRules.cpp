#include "library/jobs/PackingFolderRules.h"

#include <QRegularExpression>

#include <algorithm>

const QString PackingFolderRules::kMusicFolder = QStringLiteral("/Music/");
const QString PackingFolderRules::kUnknownArtist = QStringLiteral("Unknown Artist");
const QString PackingFolderRules::kUnknownAlbum = QStringLiteral("Unknown Album");
const QString PackingFolderRules::kReplacement = QStringLiteral("_");

namespace {

const QRegularExpression& unsafeCharacters()
{
    static const QRegularExpression pattern(QStringLiteral("[\\\\/:*?\"<>|.]|\\s$"));
    return pattern;
}

QString safeName(QString text, const QString& fallback)
{
    text.replace(unsafeCharacters(), PackingFolderRules::kReplacement);
    return text.isEmpty() ? fallback : text;
}

QString singleSlashes(QString path)
{
    return path.replace(QStringLiteral("//"), QStringLiteral("/"));
}

} // namespace

const std::vector<std::string>& PackingFolderRules::skippedFolders()
{
    static const std::vector<std::string> folders = {".Trashes",   ".Spotlight-V100",
                                                     ".fseventsd", "System Volume Information",
                                                     "FOUND.000",  "$RECYCLE.BIN"};
    return folders;
}

bool PackingFolderRules::isSkippedFolder(const std::string& name)
{
    const auto& folders = skippedFolders();
    return std::find(folders.begin(), folders.end(), name) != folders.end();
}

QString PackingFolderRules::musicFolder(const QString& destinationRoot)
{
    return singleSlashes(destinationRoot + kMusicFolder);
}

QString PackingFolderRules::packedTrackFolder(const QString& artist, const QString& album,
                                              const QString& destinationRoot)
{
    return singleSlashes(destinationRoot + kMusicFolder + safeName(artist, kUnknownArtist) +
                         QLatin1Char('/') + safeName(album, kUnknownAlbum) + QLatin1Char('/'));
}
