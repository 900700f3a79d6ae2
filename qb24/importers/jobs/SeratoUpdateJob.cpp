#include "importers/jobs/SeratoUpdateJob.h"

#include "importers/serato/LibraryScan.h"
#include "librarian/Database.h"
#include "librarian/DatabaseInterruptor.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EListType.h"
#include "librarian/Librarian.h"
#include "librarian/LibraryLocations.h"
#include "library/LibraryJobGlue.h"
#include "tables/LoggingCategories.h"

#include <QRegularExpression>

namespace {

ImportedTrack toImported(const SeratoDB::TrackRecord& record)
{
    ImportedTrack track;
    track.path = record.path;
    track.title = record.title;
    track.artist = record.artist;
    track.album = record.album;
    track.genre = record.genre;
    track.comment = record.comment;
    track.label = record.label;
    track.composer = record.composer;
    track.remixer = record.remixer;
    track.key = keyIndexOfText(record.key);
    if (record.hasFileSize)
        track.fileBytes = record.fileSize;
    static const QRegularExpression length(QStringLiteral("^([0-9]{2}):([0-9]{2}).[0-9]{2}$"));
    const QRegularExpressionMatch match = length.match(record.length);
    if (match.hasMatch())
        track.lengthSeconds = match.captured(1).toInt() * 60 + match.captured(2).toInt();
    const double bitrate = record.bitrate.toDouble();
    if (bitrate != 0.0)
        track.bitrate = int(bitrate);
    const double bpm = record.bpm.toDouble();
    if (bpm != 0.0) {
        track.bpm = int(bpm);
        track.bpmAnalyzed = bpm;
    }
    return track;
}

QString rootOf(const QString& path, const QStringList& roots)
{
    for (const QString& root : roots) {
        if (root == QLatin1String("/") || path.startsWith(root + QLatin1Char('/')))
            return root;
    }
    return QString();
}

void addCrates(const SeratoDB::CrateNode& node, const QStringList& parent, const ForeignPath& paths,
               const QHash<QString, QString>& pathOfKey, std::vector<ImportedList>& lists)
{
    for (const std::unique_ptr<SeratoDB::CrateNode>& child : node.children()) {
        ImportedList list;
        list.path = parent;
        list.path << child->name();
        for (const QString& key : SeratoDB::LibraryScan::crateTracks(*child, paths)) {
            const auto found = pathOfKey.constFind(key);
            if (found != pathOfKey.constEnd())
                list.trackPaths << found.value();
            else
                qCWarning(lcBrellixDatabase) << "Unable to find track" << key << "in serato database";
        }
        lists.push_back(list);
        addCrates(*child, list.path, paths, pathOfKey, lists);
    }
}

} // namespace

SeratoUpdateJob::SeratoUpdateJob(std::weak_ptr<librarian::Librarian> librarian,
                                 QStringList supportedFileTypes)
    : ForeignLibraryUpdateJob(std::move(librarian), std::move(supportedFileTypes))
{}

void SeratoUpdateJob::childProgress(float p, float& fraction, QString& text) const
{
    fraction = (2.0f + 2.0f * p / 3.0f) / 3.0f;
    text = QStringLiteral("%1 tags remaining")
               .arg(int(double(m_workSize) - double(m_workSize) * double(p)));
}

bool SeratoUpdateJob::readLibrary(const ForeignPath& paths, ImportedLibrary&, QString&)
{
    m_drives.clear();
    std::vector<SeratoDB::LibraryScan::Source> sources;
    for (const QString& root : paths.roots())
        sources.push_back({QDir(root + QLatin1Char('/') + QLatin1String(SeratoDB::Database::kFolderName)),
                           QDir(root)});
    const SeratoDB::LibraryScan::Result scan = SeratoDB::LibraryScan::read(sources, paths);
    m_failedSources = scan.failedSources;
    addRefusedPaths(scan.refusedPaths);

    QHash<QString, QString> pathOfKey;
    for (auto it = scan.tracks.constBegin(); it != scan.tracks.constEnd(); ++it) {
        const QString root = rootOf(it.value().path, paths.roots());
        if (root.isEmpty())
            continue;
        ImportedLibrary& drive = m_drives[root];
        drive.source = ImportedLibrary::Source::Serato;
        drive.listType = librarian::Crate;
        drive.tracks.push_back(toImported(it.value()));
        pathOfKey.insert(it.key(), it.value().path);
    }
    m_workSize = scan.tracks.size();
    for (std::size_t i = 0; i < scan.databases.size() && i < sources.size(); ++i) {
        const QString root = sources[i].baseDirectory.path();
        const bool failed = scan.failedSources.contains(sources[i].seratoFolder.filePath(
            QLatin1String(SeratoDB::Database::kTracksFileName)));
        if (failed) {
            // Its tracks, crates and performance data stay as they are.
            m_drives.erase(root);
            continue;
        }
        if (!scan.databases[i].hasTracks() && !m_drives.count(root))
            continue;
        ImportedLibrary& drive = m_drives[root];
        drive.source = ImportedLibrary::Source::Serato;
        drive.listType = librarian::Crate;
        addCrates(scan.databases[i].crates(), QStringList(), paths, pathOfKey, drive.lists);
    }
    return true;
}

std::shared_ptr<librarian::Database> SeratoUpdateJob::targetDatabase(librarian::Librarian&)
{
    return nullptr;
}

LibraryMirror::Report SeratoUpdateJob::writeLibrary(const ImportedLibrary&)
{
    LibraryMirror::Report total;
    for (const auto& [root, library] : m_drives) {
        if (aborting()) {
            total.code = 29;
            break;
        }
        std::shared_ptr<librarian::Database> database;
        if (const std::shared_ptr<librarian::Librarian> librarian = m_librarian.lock()) {
            const std::string path = root.toStdString();
            database = librarian->getPerDeviceDatabase(path);
            if (!database)
                database = librarian->openDeviceDatabase(librarian->getOrCreateDeviceForPath(path),
                                                         librarian::locations::kLibraryFolder,
                                                         librarian::SeratoDatabase,
                                                         librarian::DatabaseInterruptor());
        }
        LibraryMirror::Report report =
            LibraryMirror::write(database, library, [this] { return aborting(); }, m_slotColours);
        if (!report.ok()) {
            // The drives written before keep their import; this one stays as it was.
            total.code = report.code;
            total.error = root + QStringLiteral(": ") + report.error;
            break;
        }
        total.added += report.added;
        total.updated += report.updated;
        total.removed += report.removed;
        total.lists += report.lists;
        total.missingMembers += report.missingMembers;
        total.newTracks.insert(total.newTracks.end(), report.newTracks.begin(),
                               report.newTracks.end());
    }
    return total;
}
