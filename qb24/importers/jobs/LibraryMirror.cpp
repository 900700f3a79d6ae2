#include "importers/jobs/LibraryMirror.h"

#include "didiro/trackdata/CueData.h"
#include "didiro/trackdata/LoopData.h"
#include "librarian/Database.h"
#include "librarian/DatabaseInterruptor.h"
#include "librarian/DatabaseWriteScope.h"
#include "librarian/EErrorCode.h"
#include "librarian/List.h"
#include "librarian/ListTrackList.h"
#include "librarian/PerformanceData.h"
#include "librarian/Track.h"
#include "librarian/TrackCollection.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <map>
#include <unordered_set>

using librarian::Database;
using librarian::PerformanceData;
using librarian::Track;

namespace {

// The name a list gets when the source gives none.
const char kUnnamedList[] = "<no name>";

bool aborted(const LibraryMirror::AbortCheck& abort)
{
    return abort && abort();
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// Category values mark themselves changed on every set: only a different value is set.
template <class V, class T>
void setIfDifferent(V& value, const T& wanted)
{
    if (value.isNull() || !(value.getValue() == wanted))
        value.setValue(wanted);
}

template <class V>
void setText(V& value, const QString& text)
{
    if (!text.isEmpty())
        setIfDifferent(value, utf8(text));
}

template <class V, class T>
void setOptional(V& value, const std::optional<T>& optional)
{
    if (optional)
        setIfDifferent(value, *optional);
}

// The values of an imported track on a library track (new or stored); only what the source
// gives is set, so that an unchanged value marks nothing changed.
// `stored`: the database of a stored track (its paths are compared in their stored form).
void applyValues(const ImportedTrack& imported, Track& track, const Database* stored = nullptr)
{
    const QString path = imported.path.normalized(QString::NormalizationForm_C);
    track.path.setValue(stored ? stored->toStoredPath(utf8(path)) : utf8(path));
    track.filename.setValue(utf8(QFileInfo(path).fileName()));
    setText(track.title, imported.title);
    setText(track.artist, imported.artist);
    setText(track.album, imported.album);
    setText(track.genre, imported.genre);
    setText(track.comment, imported.comment);
    setText(track.label, imported.label);
    setText(track.composer, imported.composer);
    setText(track.remixer, imported.remixer);
    setOptional(track.bpm, imported.bpm);
    setOptional(track.bpmAnalyzed, imported.bpmAnalyzed);
    setOptional(track.key, imported.key);
    setOptional(track.rating, imported.rating);
    setOptional(track.bitrate, imported.bitrate);
    setOptional(track.playOrder, imported.playOrder);
    setOptional(track.year, imported.year);
    setOptional(track.dateAdded, imported.dateAdded);
    setOptional(track.lastPlayed, imported.lastPlayed);
    if (imported.lengthSeconds && (track.length.isNull() ||
                                   track.length.getValue() != *imported.lengthSeconds))
        track.setLength(*imported.lengthSeconds);
    if (imported.pdbImportKey)
        track.pdbImportKey.setValue(*imported.pdbImportKey);
    if (!imported.albumArt.isEmpty() && track.getAlbumArtHash() != imported.albumArtHash)
        track.setAlbumArt(std::vector<unsigned char>(imported.albumArt.begin(),
                                                     imported.albumArt.end()),
                          imported.albumArtHash);
    if (imported.fileBytes)
        track.fileBytes.setValue(*imported.fileBytes);
    else if (track.fileBytes.isNull() && QFileInfo(path).isFile())
        track.fileBytes.setValue(QFileInfo(path).size());
}

QColor colourOf(const ImportedMarker& marker, int slot, bool loop,
               const LibraryMirror::SlotColour& slotColour)
{
    if (marker.colour)
        return *marker.colour;
    return slotColour ? slotColour(slot, loop) : QColor(0, 0, 0, 0);
}

librarian::Blob toBlob(const QByteArray& bytes)
{
    return librarian::Blob(bytes.begin(), bytes.end());
}

// The cue points and loops of an imported track in the performance-data record, with the flag
// of the source.
void applyMarkers(const ImportedTrack& imported, ImportedLibrary::Source source,
                  const LibraryMirror::SlotColour& slotColour, PerformanceData& performance)
{
    const bool cues = imported.hasCues();
    const bool loops = imported.hasLoops();
    if (cues) {
        CueData data;
        for (int slot = 0; slot < 8; ++slot) {
            const ImportedMarker& marker = imported.cues[std::size_t(slot)];
            if (!marker.isSet())
                continue;
            data.setPosition(uint32_t(slot), marker.start);
            data.setName(uint32_t(slot), utf8(marker.name));
            data.setColor(uint32_t(slot), colourOf(marker, slot, false, slotColour));
        }
        performance.quickCues.setValue(toBlob(qCompress(data.toByteArray())));
    }
    if (loops) {
        LoopData data;
        for (int slot = 0; slot < 8; ++slot) {
            const ImportedMarker& marker = imported.loops[std::size_t(slot)];
            if (!marker.isSet() || marker.end < marker.start)
                continue;
            data.setLoopRegion(uint32_t(slot), marker.start, marker.end, true);
            data.setName(uint32_t(slot), utf8(marker.name));
            data.setColor(uint32_t(slot), colourOf(marker, slot, true, slotColour));
        }
        performance.loops.setValue(toBlob(data.toBlob()));
    }
    if (!cues && !loops)
        return;
    switch (source) {
    case ImportedLibrary::Source::Serato: performance.hasSeratoValues.setValue(true); break;
    case ImportedLibrary::Source::Traktor: performance.hasTraktorValues.setValue(true); break;
    case ImportedLibrary::Source::Rekordbox: performance.hasRekordboxValues.setValue(true); break;
    case ImportedLibrary::Source::ITunes: break;
    }
}

std::vector<std::string> listPath(const QStringList& names)
{
    std::vector<std::string> path;
    for (const QString& name : names)
        path.push_back(librarian::List::escapeName(name.isEmpty() ? kUnnamedList : utf8(name)));
    return path;
}

class Mirror
{
public:
    Mirror(const std::shared_ptr<Database>& database, const ImportedLibrary& library,
           const LibraryMirror::AbortCheck& abort, const LibraryMirror::SlotColour& slotColour)
        : m_database(database), m_library(library), m_abort(abort), m_slotColour(slotColour)
    {}

    int writeTracks(librarian::DatabaseWriteScope& scope, bool removeMissing,
                    LibraryMirror::Report& report);
    int writeLists(LibraryMirror::Report& report);

private:
    struct ListState
    {
        std::vector<std::string> names; // escaped
        bool folder = false;
        std::vector<std::shared_ptr<Track>> members;
    };

    std::vector<ListState> wantedLists(LibraryMirror::Report& report) const;
    // Finds or creates each wanted list and refills it when its entries differ.
    int refillLists(const std::vector<ListState>& wanted, LibraryMirror::Report& report);
    // Whether the stored lists are exactly the wanted ones (paths, folder flags, entries).
    bool listsAreCurrent(const std::vector<ListState>& wanted,
                         const std::vector<std::shared_ptr<librarian::List>>& stored) const;
    int updateStored(librarian::DatabaseWriteScope& scope, const ImportedTrack& imported,
                     const std::shared_ptr<Track>& stored, LibraryMirror::Report& report);

    std::shared_ptr<Database> m_database;
    const ImportedLibrary& m_library;
    const LibraryMirror::AbortCheck& m_abort;
    const LibraryMirror::SlotColour& m_slotColour;
    // Every imported track's path (form C) to its library track.
    QHash<QString, std::shared_ptr<Track>> m_byPath;
};

int Mirror::updateStored(librarian::DatabaseWriteScope& scope, const ImportedTrack& imported,
                         const std::shared_ptr<Track>& stored, LibraryMirror::Report& report)
{
    // A row read back may carry marks of its reading; only what the import changes counts.
    stored->clearModifiedFlags();
    applyValues(imported, *stored, m_database.get());
    if (!stored->getAlbumArtImage().empty()) {
        // The picture is stored (or found by its hash) before the row points at it.
        const int rc = stored->storeAlbumArt(*scope.metaData());
        if (rc != librarian::Success)
            return rc;
    }
    const bool changed = stored->hasModifiedValues();
    if (changed) {
        const int rc = stored->updateWithConnection(false, *scope.metaData());
        if (rc != librarian::Success)
            return rc;
    }
    if (!imported.hasCues() && !imported.hasLoops()) {
        report.updated += changed ? 1 : 0;
        return librarian::Success;
    }
    std::shared_ptr<PerformanceData> performance =
        m_database->getPerformanceDataByUniversalId(stored->getUniversalId());
    if (!performance) {
        performance = PerformanceData::create();
        performance->id.setValue(stored->id.getValue());
    }
    PerformanceData fresh;
    applyMarkers(imported, m_library.source, m_slotColour, fresh);
    fresh.id.setValue(performance->id.getValue());
    performance->assign(fresh);
    const bool markersChanged = performance->hasModifiedValues();
    const int rc = markersChanged ? performance->save(*scope.performanceData())
                                  : int(librarian::Success);
    report.updated += (changed || markersChanged) ? 1 : 0;
    return rc;
}

int Mirror::writeTracks(librarian::DatabaseWriteScope& scope, bool removeMissing,
                        LibraryMirror::Report& report)
{
    std::vector<long long> stored;
    if (const std::shared_ptr<librarian::TrackCollection> all = m_database->getAllTracks())
        stored = all->getUniversalIds();
    std::unordered_set<long long> matched;
    std::vector<std::pair<std::shared_ptr<Track>, std::shared_ptr<PerformanceData>>> batch;

    for (const ImportedTrack& imported : m_library.tracks) {
        if (aborted(m_abort))
            return librarian::Interrupted;
        const QString key = imported.path.normalized(QString::NormalizationForm_C);
        if (m_byPath.contains(key))
            continue; // the first track of a path wins
        if (std::shared_ptr<Track> track = m_database->getTrackByPath(utf8(key))) {
            matched.insert(track->getUniversalId());
            const int rc = updateStored(scope, imported, track, report);
            if (rc != librarian::Success)
                return rc;
            m_byPath.insert(key, track);
            continue;
        }
        std::shared_ptr<Track> track = Track::create();
        applyValues(imported, *track);
        std::shared_ptr<PerformanceData> performance;
        if (imported.hasCues() || imported.hasLoops()) {
            performance = PerformanceData::create();
            applyMarkers(imported, m_library.source, m_slotColour, *performance);
        }
        batch.emplace_back(track, performance);
        m_byPath.insert(key, track);
    }

    if (!batch.empty()) {
        const int rc = m_database->insertTracksWithPerformanceData(
            batch, librarian::DatabaseInterruptor(), false);
        if (rc != librarian::Success)
            return rc;
        for (const auto& pair : batch)
            report.newTracks.push_back(pair.first);
        report.added = int(batch.size());
    }

    if (removeMissing) {
        std::vector<long long> gone;
        for (long long id : stored) {
            if (matched.count(id))
                continue;
            if (m_library.removal == ImportedLibrary::Removal::EarlierImports) {
                const std::shared_ptr<Track> track = m_database->getTrackByUniversalId(id);
                if (!track || track->pdbImportKey.isNull() || track->pdbImportKey.getValue() == 0)
                    continue;
            }
            gone.push_back(id);
        }
        if (!gone.empty()) {
            if (aborted(m_abort))
                return librarian::Interrupted;
            if (!m_database->removeTracks(gone))
                return librarian::StepFailed;
            report.removed = int(gone.size());
        }
    }
    return librarian::Success;
}

std::vector<Mirror::ListState> Mirror::wantedLists(LibraryMirror::Report& report) const
{
    std::vector<ListState> wanted;
    for (const ImportedList& imported : m_library.lists) {
        ListState state;
        state.names = listPath(imported.path);
        state.folder = imported.folder;
        for (const QString& path : imported.trackPaths) {
            const auto found = m_byPath.constFind(path.normalized(QString::NormalizationForm_C));
            if (found == m_byPath.constEnd())
                ++report.missingMembers;
            else
                state.members.push_back(found.value());
        }
        wanted.push_back(std::move(state));
    }
    return wanted;
}

bool Mirror::listsAreCurrent(const std::vector<ListState>& wanted,
                             const std::vector<std::shared_ptr<librarian::List>>& stored) const
{
    if (wanted.size() != stored.size())
        return false;
    std::map<std::string, std::shared_ptr<librarian::List>> byPath;
    for (const std::shared_ptr<librarian::List>& list : stored)
        byPath[list->path.getValue()] = list;
    for (const ListState& state : wanted) {
        std::string path;
        try {
            path = librarian::List::joinPath(state.names);
        } catch (const std::exception&) {
            return false;
        }
        const auto found = byPath.find(path);
        if (found == byPath.end() || found->second->isFolder.getValue() != state.folder)
            return false;
        // The list's own entries (a folder's or crate's collection also shows the tracks of
        // the lists below it).
        std::vector<std::shared_ptr<librarian::ListTrackList>> entries;
        const std::shared_ptr<librarian::DatabaseConnectionInterface> connection =
            m_database->getMetaDataConnection();
        if (!connection ||
            Database::selectJoined(*connection, found->second->id.getValue(), m_library.listType,
                                   entries) != librarian::Success ||
            entries.size() != state.members.size())
            return false;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i]->trackId.getValue() != state.members[i]->id.getValue())
                return false;
        }
    }
    return true;
}

int Mirror::refillLists(const std::vector<ListState>& wanted, LibraryMirror::Report& report)
{
    const std::shared_ptr<librarian::DatabaseConnectionInterface> connection =
        m_database->getMetaDataConnection();
    for (const ListState& state : wanted) {
        if (aborted(m_abort))
            return librarian::Interrupted;
        librarian::List list;
        int rc = m_database->getOrCreateListByPath(m_library.listType, state.names, state.folder,
                                                   -1, list);
        if (rc != librarian::Success)
            return rc;
        ++report.lists;
        std::vector<std::shared_ptr<librarian::ListTrackList>> entries;
        rc = connection ? Database::selectJoined(*connection, list.id.getValue(),
                                                 m_library.listType, entries)
                        : int(librarian::NoConnection);
        if (rc != librarian::Success)
            return rc;
        bool same = entries.size() == state.members.size();
        for (std::size_t i = 0; same && i < entries.size(); ++i)
            same = entries[i]->trackId.getValue() == state.members[i]->id.getValue();
        if (same)
            continue;
        if (!entries.empty() && (rc = list.removeAllTracks()) != librarian::Success)
            return rc;
        if (!state.members.empty() &&
            (rc = list.addTracks(state.members, -1, false, false)) != librarian::Success)
            return rc;
    }
    return librarian::Success;
}

int Mirror::writeLists(LibraryMirror::Report& report)
{
    const int listType = m_library.listType;
    const std::vector<ListState> wanted = wantedLists(report);
    const std::vector<std::shared_ptr<librarian::List>> stored =
        m_database->getListsOfType(listType, m_database->getType());
    if (!m_library.replacesLists)
        return refillLists(wanted, report);
    if (listsAreCurrent(wanted, stored))
        return librarian::Success;
    // Only the top-level lists: the lists below them go with them.
    for (const std::shared_ptr<librarian::List>& list : stored) {
        if (list->path.getValue().find(';') + 1 != list->path.getValue().size())
            continue;
        const int rc = list->remove();
        if (rc != librarian::Success)
            return rc;
    }
    for (const ListState& state : wanted) {
        if (aborted(m_abort))
            return librarian::Interrupted;
        librarian::List list;
        int rc = m_database->getOrCreateListByPath(listType, state.names, state.folder, -1, list);
        if (rc != librarian::Success)
            return rc;
        ++report.lists;
        if (state.members.empty())
            continue;
        rc = list.addTracks(state.members, -1, false, false);
        if (rc != librarian::Success)
            return rc;
    }
    return librarian::Success;
}

} // namespace

LibraryMirror::Report LibraryMirror::write(const std::shared_ptr<Database>& database,
                                           const ImportedLibrary& library,
                                           const LibraryMirror::AbortCheck& abort,
                                           const SlotColour& slotColour, bool removeMissing)
{
    Report report;
    if (!database) {
        report.code = librarian::NoDatabaseGiven;
        report.error = QStringLiteral("no library database for the import");
        return report;
    }
    librarian::DatabaseWriteScope scope(database);
    int rc = scope.status();
    Mirror mirror(database, library, abort, slotColour);
    if (rc == librarian::Success)
        rc = mirror.writeTracks(scope, removeMissing, report);
    if (rc == librarian::Success)
        rc = mirror.writeLists(report);
    if (rc == librarian::Success && aborted(abort))
        rc = librarian::Interrupted;
    rc = scope.finish(rc);
    if (rc != librarian::Success) {
        report = Report{};
        report.code = rc;
        report.error = rc == librarian::Interrupted
                           ? QStringLiteral("the import was interrupted")
                           : QStringLiteral("writing the library failed (code %1)").arg(rc);
    }
    return report;
}
