#include "library/jobs/AbstractPackingJob.h"

#include "librarian/CopiedTrack.h"
#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/FilePaths.h"
#include "librarian/Librarian.h"
#include "librarian/LibrarianOperations.h"
#include "librarian/Track.h"
#include "library/jobs/DrivesInUseInterface.h"
#include "library/jobs/PackingFolderRules.h"
#include "tables/LoggingCategories.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace {

constexpr qint64 kBlockSize = 65536;

// Streams source into target in blocks; false on a read or write error.
bool streamCopy(QFile& source, QSaveFile& target)
{
    std::vector<char> block(kBlockSize);
    for (;;) {
        const qint64 read = source.read(block.data(), kBlockSize);
        if (read < 0)
            return false;
        if (read == 0)
            return source.atEnd();
        if (target.write(block.data(), read) != read)
            return false;
    }
}

bool isSameFile(const QString& source, const QString& candidate, bool& sourceCrcKnown,
                std::uint32_t& sourceCrc)
{
    const QFileInfo candidateInfo(candidate);
    if (!candidateInfo.isFile() || candidateInfo.size() != QFileInfo(source).size())
        return false;
    if (!sourceCrcKnown) {
        if (!AbstractPackingJob::fileCrc32(source, sourceCrc))
            return false;
        sourceCrcKnown = true;
    }
    std::uint32_t candidateCrc = 0;
    return AbstractPackingJob::fileCrc32(candidate, candidateCrc) && candidateCrc == sourceCrc;
}

} // namespace

AbstractPackingJob::AbstractPackingJob(const QString& destinationRootPath)
    : m_destinationRootPath(destinationRootPath.endsWith(QLatin1Char('/'))
                                ? destinationRootPath
                                : destinationRootPath + QLatin1Char('/')),
      m_musicFolder(PackingFolderRules::musicFolder(m_destinationRootPath))
{}

AbstractPackingJob::~AbstractPackingJob() = default;

void AbstractPackingJob::beginPacking(ThreadWeaver::JobPointer self)
{
    m_self = std::move(self);
    registerFile(QDir(m_destinationRootPath).absolutePath());
}

void AbstractPackingJob::registerFile(const QString& path)
{
    const QString root = librarian::deviceRootPathForPath(path);
    QStringList& pending = m_drivesInUseMap[root];
    if (pending.isEmpty() && drivesInUse())
        drivesInUse()->addJobUsingDrive(m_self, root);
    pending.append(path);
}

void AbstractPackingJob::releaseFile(const QString& path)
{
    const QString root = librarian::deviceRootPathForPath(path);
    auto it = m_drivesInUseMap.find(root);
    if (it == m_drivesInUseMap.end() || !it->removeOne(path))
        return;
    if (!it->isEmpty())
        return;
    m_drivesInUseMap.erase(it);
    if (drivesInUse())
        drivesInUse()->removeJobUsingDrive(m_self, root);
}

void AbstractPackingJob::releaseAllDrives()
{
    for (auto it = m_drivesInUseMap.cbegin(); it != m_drivesInUseMap.cend(); ++it) {
        if (drivesInUse())
            drivesInUse()->removeJobUsingDrive(m_self, it.key());
    }
    m_drivesInUseMap.clear();
    m_self.clear();
}

std::function<bool()> AbstractPackingJob::abortTest()
{
    return [this] { return abortFlag(); };
}

void AbstractPackingJob::reportRemaining(int count)
{
    reportProgressMessage(m_self, QStringLiteral("%1 %2 remaining")
                                      .arg(count)
                                      .arg(count == 1 ? QStringLiteral("Track")
                                                      : QStringLiteral("Tracks")));
}

bool AbstractPackingJob::fileCrc32(const QString& path, std::uint32_t& crc)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    std::vector<char> block(kBlockSize);
    uLong value = crc32(0L, Z_NULL, 0);
    for (;;) {
        const qint64 read = file.read(block.data(), kBlockSize);
        if (read < 0)
            return false;
        if (read == 0)
            break;
        value = crc32(value, reinterpret_cast<const Bytef*>(block.data()), uInt(read));
    }
    crc = std::uint32_t(value);
    return true;
}

QString AbstractPackingJob::findExistingCopy(const QStringList& existingFiles,
                                             const QString& source)
{
    if (existingFiles.isEmpty() || !QFileInfo::exists(source))
        return QString();
    const QString name = QFileInfo(source).fileName();
    bool sourceCrcKnown = false;
    std::uint32_t sourceCrc = 0;
    for (const QString& existing : existingFiles) {
        if (QFileInfo(existing).fileName() == name &&
            isSameFile(source, existing, sourceCrcKnown, sourceCrc))
            return existing;
    }
    return QString();
}

QString AbstractPackingJob::collisionFreePath(const QString& source, const QString& destination,
                                              const QString& folder)
{
    const QString name = QFileInfo(destination).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    bool sourceCrcKnown = false;
    std::uint32_t sourceCrc = 0;
    QString candidate = destination;
    for (int n = 2; QFileInfo::exists(candidate); ++n) {
        if (isSameFile(source, candidate, sourceCrcKnown, sourceCrc))
            break;
        candidate = folder + base + QStringLiteral(" (%1)").arg(n) + extension;
    }
    return candidate;
}

QString AbstractPackingJob::destinationPathForFile(const QString& path,
                                                  const QStringList& existingFiles,
                                                  const QString& destinationDatabaseRoot) const
{
    if (path.isEmpty() || path.startsWith(m_destinationRootPath))
        return path;
    const QString existing = findExistingCopy(existingFiles, path);
    if (!existing.isEmpty())
        return existing;
    QString artist;
    QString album;
    const TagLib::FileRef file(QFile::encodeName(path).constData(), false);
    if (!file.isNull() && file.tag()) {
        artist = QString::fromStdString(file.tag()->artist().to8Bit(true));
        album = QString::fromStdString(file.tag()->album().to8Bit(true));
    }
    const QString folder =
        PackingFolderRules::packedTrackFolder(artist, album, destinationDatabaseRoot);
    return collisionFreePath(path, folder + QFileInfo(path).fileName(), folder);
}

int AbstractPackingJob::gatherEntries(librarian::Librarian& librarian,
                                      const std::shared_ptr<librarian::Database>& destination)
{
    m_entries.clear();
    const QString root = m_destinationRootPath.left(m_destinationRootPath.size() - 1);
    const auto onDestination = [&](const std::shared_ptr<librarian::Track>& track) {
        const auto database = track->getDatabase();
        if (!database)
            return false;
        const QString path = QString::fromStdString(database->getRootPath());
        return path == root || path.startsWith(m_destinationRootPath);
    };
    const std::size_t size = m_universalIds.empty() ? m_tracks.size() : m_universalIds.size();
    m_entries.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        if (abortFlag()) {
            setStatus(Status_Aborted);
            return 2;
        }
        std::shared_ptr<librarian::Track> track =
            m_universalIds.empty() ? m_tracks[i] : librarian.getTrackByUniversalId(m_universalIds[i]);
        if (track) {
            PackingEntry entry;
            entry.track = track;
            entry.path = QString::fromStdString(track->absolutePath());
            entry.copy = !m_universalIds.empty() && onDestination(track)
                             ? track
                             : librarian::findCopyOfTrack(*track, destination);
            entry.position = int(m_entries.size()) + 1;
            m_entries.push_back(std::move(entry));
        }
        reportProgress(m_self, float(m_entries.size()) / float(size) * 0.3f);
    }
    return 0;
}

void AbstractPackingJob::removeCopiesOfListedOriginals(librarian::Librarian& librarian)
{
    // The original of a packed track: its database and local id there.
    const auto isCopyOfListed = [&](const librarian::Track& track) {
        const auto database = track.getDatabase();
        const auto connection = database ? database->getMetaDataConnection() : nullptr;
        librarian::CopiedTrack row;
        if (!connection || librarian::Database::getCopiedTrackByTrackId(
                               track.id.getValue(), *connection, row) != librarian::Success)
            return false;
        const auto origin = librarian.getDatabaseForUuid(row.uuidOfSourceDatabase.getValue());
        if (!origin)
            return false;
        const long long originId = row.idOfTrackInSourceDatabase.getValue();
        return std::any_of(m_entries.begin(), m_entries.end(), [&](const PackingEntry& other) {
            return other.track && other.track->getDatabase() == origin &&
                   other.track->id.getValue() == originId;
        });
    };
    std::size_t index = 0;
    int kept = 0;
    while (index < m_entries.size()) {
        if (abortFlag()) {
            setStatus(Status_Aborted);
            return;
        }
        const PackingEntry& entry = m_entries[index];
        if (entry.track && isCopyOfListed(*entry.track)) {
            m_entries.erase(m_entries.begin() + std::ptrdiff_t(index));
            continue;
        }
        ++index;
        ++kept;
        reportProgress(m_self, 0.05f + float(kept) / float(m_entries.size()) * 0.05f);
    }
}

bool AbstractPackingJob::isSameDestinationTrack(const PackingEntry& a, const PackingEntry& b)
{
    if (a.universalId != -1 && a.universalId == b.universalId)
        return true;
    if (!a.copy || !b.copy)
        return false;
    return a.copy->artist.getValue() == b.copy->artist.getValue() &&
           a.copy->album.getValue() == b.copy->album.getValue() &&
           a.copy->filename.getValue() == b.copy->filename.getValue();
}

int AbstractPackingJob::findOrAppendEntry(const PackingEntry& entry,
                                          std::vector<PackingEntry>& entries)
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (isSameDestinationTrack(entries[i], entry))
            return int(i);
    }
    entries.push_back(entry);
    return -1;
}

AbstractPackingJob::CopyResult AbstractPackingJob::copyFile(const QString& source,
                                                            const QString& target) const
{
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.isFile())
        return SourceMissing;
    const QFileInfo targetInfo(target);
    const bool targetExists = targetInfo.exists();
    if (targetExists && targetInfo.size() == sourceInfo.size())
        return Copied;
    const QString folder = targetInfo.absolutePath();
    if (!QDir().mkpath(folder)) {
        qCWarning(lcBrellixDatabasePacking) << "Unable to create:" << folder;
        return FolderFailed;
    }
    QElapsedTimer timer;
    timer.start();
    if (targetExists) {
        if (!target.startsWith(m_musicFolder)) {
            qCWarning(lcBrellixDatabasePacking)
                << "Rejected to update file on destination device:" << target;
            return Copied;
        }
        if (!targetInfo.isFile() || !targetInfo.isWritable()) {
            qCWarning(lcBrellixDatabasePacking)
                << "Failed to remove file" << target << ". Error:" << "not a writable file";
            return RemoveFailed;
        }
    }

    QFile in(source);
    QSaveFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) ||
        !streamCopy(in, out) || !out.commit()) {
        qCWarning(lcBrellixDatabasePacking)
            << "Failed copying file" << source << "to" << target
            << ". Error:" << (in.error() != QFileDevice::NoError ? in.errorString()
                                                                 : out.errorString());
        out.cancelWriting();
        return CopyFailed;
    }
    const qint64 elapsed = timer.elapsed();
    if (elapsed > 0) {
        const float speed = float(sourceInfo.size()) * (1.0f / 1024) * (1.0f / 1024) /
                            (float(elapsed) / 1000.0f);
        qCInfo(lcBrellixDatabasePacking).noquote()
            << QStringLiteral("Copied %1 to %2 | Speed %3 mb/s").arg(source, target).arg(speed);
    }
    return targetExists ? Replaced : Copied;
}
