#include "importers/serato/LibraryScan.h"

#include "tables/LoggingCategories.h"

#include <QtCore/QFileInfo>

namespace SeratoDB {

namespace {
bool aborted(const std::atomic<bool>* abort)
{
    return abort && abort->load();
}

// The check of a path from a Serato file; a refused one is warned and listed.
ForeignPath::Result checked(const QString& path, const ForeignPath& paths, QStringList* refused)
{
    const ForeignPath::Result result = paths.check(path);
    if (result.accepted())
        return result;
    qCWarning(lcSeratoDB) << "Track path refused:" << ForeignPath::describe(path, result.verdict);
    if (refused)
        refused->append(ForeignPath::describe(path, result.verdict));
    return result;
}
} // namespace

LibraryScan::Result LibraryScan::read(const std::vector<Source>& sources, const ForeignPath& paths,
                                      const std::atomic<bool>* abort)
{
    Result result;
    for (const Source& source : sources) {
        if (aborted(abort)) {
            result.aborted = true;
            return result;
        }
        Database database = Database::open(source.seratoFolder, source.baseDirectory);
        const bool fileExists =
            QFileInfo(source.seratoFolder.filePath(QLatin1String(Database::kTracksFileName)))
                .isFile();
        if (database.hasTracks()) {
            TrackIterator tracks = database.tracks();
            for (bool more = tracks.isValid(); more; more = tracks.next()) {
                if (aborted(abort)) {
                    result.aborted = true;
                    return result;
                }
                TrackRecord record = tracks.current();
                const ForeignPath::Result path = checked(record.path, paths, &result.refusedPaths);
                if (path.accepted()) {
                    record.path = path.canonicalPath;
                    result.tracks.insert(path.key, std::move(record));
                }
            }
        } else if (fileExists) {
            result.failedSources.append(
                source.seratoFolder.filePath(QLatin1String(Database::kTracksFileName)));
        }
        result.databases.push_back(std::move(database));
    }
    return result;
}

QStringList LibraryScan::crateTracks(const CrateNode& crate, const ForeignPath& paths,
                                     QStringList* refused)
{
    QStringList tracks;
    CrateTrackIterator iterator = crate.open();
    for (bool more = iterator.isValid(); more; more = iterator.next()) {
        const ForeignPath::Result path = checked(iterator.current(), paths, refused);
        if (path.accepted())
            tracks.append(path.key);
    }
    return tracks;
}

} // namespace SeratoDB
