#include "librarian/Track.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/DisplayFormatting.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/StatementInterface.h"

#include <algorithm>
#include <mutex>

namespace librarian {

const std::string Track::kTableName = "Track";
const std::string Track::kId = "id";
const std::string Track::kPlayOrder = "playOrder";
const std::string Track::kLength = "length";
const std::string Track::kLengthCalculated = "lengthCalculated";
const std::string Track::kBpm = "bpm";
const std::string Track::kYear = "year";
const std::string Track::kPath = "path";
const std::string Track::kFilename = "filename";
const std::string Track::kBitrate = "bitrate";
const std::string Track::kBpmAnalyzed = "bpmAnalyzed";
const std::string Track::kTrackType = "trackType";
const std::string Track::kIsExternalTrack = "isExternalTrack";
const std::string Track::kUuidOfExternalDatabase = "uuidOfExternalDatabase";
const std::string Track::kIdTrackInExternalDatabase = "idTrackInExternalDatabase";
const std::string Track::kIdAlbumArt = "idAlbumArt";
const std::string Track::kFileBytes = "fileBytes";
const std::string Track::kPdbImportKey = "pdbImportKey";
const std::string Track::kUri = "uri";
const std::string Track::kDrive = "drive";
const std::string Track::kMetaDataTable = "MetaData";
const std::string Track::kMetaDataIntegerTable = "MetaDataInteger";
const std::string Track::kReferenceId = "id";
const std::string Track::kReferenceType = "type";
const std::string Track::kReferenceText = "text";
const std::string Track::kReferenceValue = "value";
const std::string Track::kListTrackListTable = "ListTrackList";
const std::string Track::kListTrackListTrackId = "trackId";
const std::string Track::kListTrackListListId = "listId";
const std::string Track::kListTrackListTrackNumber = "trackNumber";
const std::string Track::kCopiedTrackTable = "CopiedTrack";
const std::string Track::kCopiedTrackTrackId = "trackId";

// The arguments of a category value of table MetaData (text) or MetaDataInteger (value).
#define QB_TRACK_TEXT(category)                                                                    \
    kTableName, kId, &id, &kMetaDataTable, &kReferenceId, &kReferenceType, &kReferenceText,        \
        MetaDataType::category
#define QB_TRACK_INTEGER(category)                                                                 \
    kTableName, kId, &id, &kMetaDataIntegerTable, &kReferenceId, &kReferenceType,                  \
        &kReferenceValue, MetaDataIntegerType::category

Track::Track(bool uniquePath)
    : id(kTableName, kId, true, true, false), playOrder(kTableName, kPlayOrder),
      length(kTableName, kLength), bpm(kTableName, kBpm), year(kTableName, kYear),
      path(kTableName, kPath, true, uniquePath), filename(kTableName, kFilename, true, false),
      bitrate(kTableName, kBitrate), bpmAnalyzed(kTableName, kBpmAnalyzed),
      trackType(kTableName, kTrackType), isExternalTrack(kTableName, kIsExternalTrack, true, false),
      uuidOfExternalDatabase(kTableName, kUuidOfExternalDatabase, true, false),
      idTrackInExternalDatabase(kTableName, kIdTrackInExternalDatabase, true, false),
      idAlbumArt(kTableName, kIdAlbumArt, ForeignKeyRestrict, ForeignKeyNoAction),
      fileBytes(kTableName, kFileBytes), uri(kTableName, kUri, true, false),
      title(QB_TRACK_TEXT(Title)), artist(QB_TRACK_TEXT(Artist)), album(QB_TRACK_TEXT(Album)),
      genre(QB_TRACK_TEXT(Genre)), comment(QB_TRACK_TEXT(Comment)), label(QB_TRACK_TEXT(Label)),
      composer(QB_TRACK_TEXT(Composer)), remixer(QB_TRACK_TEXT(Remixer)),
      key(QB_TRACK_INTEGER(Key)), rating(QB_TRACK_INTEGER(Rating)),
      albumArtAddress(QB_TRACK_TEXT(AlbumArtAddress)), lastPlayed(QB_TRACK_INTEGER(LastPlayed)),
      played(QB_TRACK_TEXT(Played)), trackTypeText(QB_TRACK_TEXT(TrackTypeText)),
      furtherText17(QB_TRACK_TEXT(FurtherText17)), analyzed(QB_TRACK_TEXT(Analyzed)),
      dateCreated(QB_TRACK_INTEGER(DateCreated)), dateAdded(QB_TRACK_INTEGER(DateAdded)),
      fileFound(QB_TRACK_TEXT(FileFound)),
      packedMetaDataChanged(QB_TRACK_INTEGER(PackedMetaDataChanged)),
      packedPerformanceDataChanged(QB_TRACK_INTEGER(PackedPerformanceDataChanged)),
      furtherTime7(QB_TRACK_INTEGER(FurtherTime7)), furtherTime9(QB_TRACK_INTEGER(FurtherTime9)),
      playedIndicator(QB_TRACK_INTEGER(PlayedIndicator)),
      addedByBrowser(QB_TRACK_INTEGER(AddedByBrowser)),
      listTrackNumber(kTableName, kId, &id, &kListTrackListTable, &kListTrackListTrackId,
                      &kListTrackListListId, &kListTrackListTrackNumber, 0LL),
      secondListTrackNumber(kTableName, kId, &id, &kListTrackListTable, &kListTrackListTrackId,
                            &kListTrackListListId, &kListTrackListTrackNumber, 0LL),
      packed(kTableName, kId, &id, &kCopiedTrackTable, &kCopiedTrackTrackId, &kCopiedTrackTrackId,
             &kCopiedTrackTrackId, 0LL),
      drive(kTableName, kDrive), controllerCompatibility(QB_TRACK_INTEGER(ControllerCompatibility)),
      pdbImportKey(kTableName, kPdbImportKey), furtherText14(QB_TRACK_TEXT(FurtherText14)),
      lengthCalculated(kTableName, kLengthCalculated), lengthText(QB_TRACK_TEXT(LengthText))
{}

#undef QB_TRACK_TEXT
#undef QB_TRACK_INTEGER

Track::Track() : Track(true)
{
    rating.setValue(0);
    key.setValue(-1);
    trackType.setValue(1);
    fileFound.setValue(true);
    idAlbumArt.setValue(-1);
    addedByBrowser.setValue(false);
    controllerCompatibility.setValue(2);
    clearModifiedFlags();
    drive.setChanged(false);
}

Track::Track(const Track& other) : Track(false)
{
    m_universalId = other.m_universalId;
    m_hasUniversalId = other.m_hasUniversalId;
    m_database = other.m_database;
    m_albumArtImage = other.m_albumArtImage;
    m_albumArtHash = other.m_albumArtHash;
    other.copyValuesTo(*this);
}

Track& Track::operator=(const Track& other)
{
    if (this != &other)
        other.copyValuesTo(*this);
    return *this;
}

Track::~Track()
{
    unsubscribeFromAll();
}

std::shared_ptr<Track> Track::create()
{
    return std::make_shared<Track>();
}

const Track::ColumnTable& Track::columnTable()
{
    static const ColumnTable table = {
        [](Track& t) -> ValueBase& { return t.id; },
        [](Track& t) -> ValueBase& { return t.playOrder; },
        [](Track& t) -> ValueBase& { return t.length; },
        [](Track& t) -> ValueBase& { return t.lengthCalculated; },
        [](Track& t) -> ValueBase& { return t.bpm; },
        [](Track& t) -> ValueBase& { return t.year; },
        [](Track& t) -> ValueBase& { return t.path; },
        [](Track& t) -> ValueBase& { return t.filename; },
        [](Track& t) -> ValueBase& { return t.bitrate; },
        [](Track& t) -> ValueBase& { return t.bpmAnalyzed; },
        [](Track& t) -> ValueBase& { return t.trackType; },
        [](Track& t) -> ValueBase& { return t.isExternalTrack; },
        [](Track& t) -> ValueBase& { return t.uuidOfExternalDatabase; },
        [](Track& t) -> ValueBase& { return t.idTrackInExternalDatabase; },
        [](Track& t) -> ValueBase& { return t.idAlbumArt; },
        [](Track& t) -> ValueBase& { return t.fileBytes; },
        [](Track& t) -> ValueBase& { return t.title; },
        [](Track& t) -> ValueBase& { return t.artist; },
        [](Track& t) -> ValueBase& { return t.album; },
        [](Track& t) -> ValueBase& { return t.genre; },
        [](Track& t) -> ValueBase& { return t.comment; },
        [](Track& t) -> ValueBase& { return t.label; },
        [](Track& t) -> ValueBase& { return t.composer; },
        [](Track& t) -> ValueBase& { return t.remixer; },
        [](Track& t) -> ValueBase& { return t.key; },
        [](Track& t) -> ValueBase& { return t.rating; },
        [](Track& t) -> ValueBase& { return t.albumArtAddress; },
        [](Track& t) -> ValueBase& { return t.lengthText; },
        [](Track& t) -> ValueBase& { return t.lastPlayed; },
        [](Track& t) -> ValueBase& { return t.played; },
        [](Track& t) -> ValueBase& { return t.trackTypeText; },
        [](Track& t) -> ValueBase& { return t.analyzed; },
        [](Track& t) -> ValueBase& { return t.dateCreated; },
        [](Track& t) -> ValueBase& { return t.dateAdded; },
        [](Track& t) -> ValueBase& { return t.fileFound; },
        [](Track& t) -> ValueBase& { return t.packedMetaDataChanged; },
        [](Track& t) -> ValueBase& { return t.packedPerformanceDataChanged; },
        [](Track& t) -> ValueBase& { return t.furtherTime7; },
        [](Track& t) -> ValueBase& { return t.furtherTime9; },
        [](Track& t) -> ValueBase& { return t.playedIndicator; },
        [](Track& t) -> ValueBase& { return t.addedByBrowser; },
        [](Track& t) -> ValueBase& { return t.pdbImportKey; },
        [](Track& t) -> ValueBase& { return t.controllerCompatibility; },
        [](Track& t) -> ValueBase& { return t.furtherText17; },
        [](Track& t) -> ValueBase& { return t.uri; },
    };
    return table;
}

void Track::setUniversalId(long long universalId)
{
    m_universalId = universalId;
    m_hasUniversalId = true;
}

void Track::setAlbumArt(std::vector<unsigned char> image, std::string hash)
{
    m_albumArtImage = std::move(image);
    m_albumArtHash = std::move(hash);
}

void Track::assignFrom(ValueBase& target, const ValueBase& source)
{
    const ValueVariant value = source.getVariant();
    if (!(target.getVariant() == value)) {
        target.setFromVariant(value);
        target.setChanged(true);
    }
    if (source.isDate() || source.isTime())
        target.setTextFromVariant(ValueVariant(source.toString()));
}

void Track::copyValuesTo(Track& target) const
{
    takeOverValues(*this, target, false);
}

void Track::takeOverValues(const Track& source, Track& target, bool keepUnsaved)
{
    const std::size_t count = columnTable().size();
    for (std::size_t i = 0; i < count; ++i) {
        ValueBase& to = *target.valueAt(i);
        if (keepUnsaved && to.isChanged())
            continue;
        assignFrom(to, *source.valueAt(i));
    }
    if (!(keepUnsaved && target.drive.isChanged()))
        assignFrom(target.drive, source.drive);
    target.m_universalId = source.m_universalId;
    target.m_database = source.m_database;
    target.m_albumArtImage = source.m_albumArtImage;
    target.m_albumArtHash = source.m_albumArtHash;
    target.listTrackNumber.setValue(source.listTrackNumber.getValue());
    target.secondListTrackNumber.setValue(source.secondListTrackNumber.getValue());
    target.packed.setValue(source.packed.getValue());
    target.m_hasUniversalId = source.m_hasUniversalId;
}

void Track::setLength(int seconds)
{
    length.setValue(seconds);
    const int calculated = std::max(seconds, 1);
    lengthCalculated.setValue(calculated);
    const std::string text = formatDurationSeconds(calculated).toStdString();
    lengthText.setValue(text);
}

int Track::storeAlbumArt(DatabaseConnectionInterface& connection)
{
    long long found = -1;
    int rc = AlbumArt::findIdByHash(m_albumArtHash, connection, found);
    if (rc == NoMoreRows) {
        AlbumArt art;
        art.hash.setValue(m_albumArtHash);
        art.albumArt.setValue(m_albumArtImage);
        found = art.insert(connection) == Success ? art.id.getValue() : -1;
        rc = Success;
    }
    if (rc != Success)
        return rc;
    idAlbumArt.setValue(found);
    return Success;
}

int Track::storeAlbumArtOfTracks(DatabaseConnectionInterface& connection,
                                 const std::vector<std::shared_ptr<Track>>& tracks)
{
    for (const std::shared_ptr<Track>& track : tracks) {
        if (!track)
            continue;
        const int rc = track->storeAlbumArt(connection);
        if (rc != Success)
            return rc;
    }
    return Success;
}

int Track::insert(DatabaseConnectionInterface& connection)
{
    int rc = storeAlbumArt(connection);
    if (rc != Success)
        return rc;
    if (!length.isNull())
        setLength(length.getValue());
    rc = insertRow(connection);
    if (rc != Success)
        return rc;
    drive.setChanged(false);
    if (const std::shared_ptr<Database> database = connection.getDatabase()) {
        m_database = database;
        setUniversalId(database->getUniversalTrackId(id.getValue()));
    }
    return Success;
}

int Track::loadById(long long localId, DatabaseConnectionInterface& connection, Track& track)
{
    track.id.setValue(localId);
    const int rc = track.loadByPrimaryKey(connection);
    if (rc != Success)
        return rc;
    track.drive.setChanged(false);
    if (const std::shared_ptr<Database> database = connection.getDatabase()) {
        track.m_database = database;
        track.setUniversalId(database->getUniversalTrackId(localId));
    }
    return Success;
}

void Track::onChanged(const TrackNotification::Changed& notification)
{
    if (notification.universalId != getUniversalId())
        return;
    if (notification.track) {
        if (notification.track.get() != this)
            takeOverValues(*notification.track, *this, true);
        return;
    }
    const std::shared_ptr<Database> database = m_database.lock();
    if (!database)
        return;
    const std::shared_ptr<Track> fresh = database->getTrackByUniversalId(notification.universalId);
    if (fresh && fresh.get() != this)
        takeOverValues(*fresh, *this, true);
}

void Track::onRemoved(const TrackNotification::Removed& notification)
{
    const long long universalId = getUniversalId();
    if (std::find(notification.universalIds.begin(), notification.universalIds.end(),
                  universalId) != notification.universalIds.end())
        m_current.store(false);
}

void Track::onUniversalIdChanged(const TrackNotification::UniversalIdChanged& notification)
{
    if (notification.oldUniversalId == getUniversalId())
        m_current.store(false);
}

void Track::registerForNotifications(const std::shared_ptr<Librarian>& librarian)
{
    if (!librarian || !librarian->getNotifier())
        return;
    const std::shared_ptr<zul::Notifier>& notifier = librarian->getNotifier();
    notifier->subscribe(this, &Track::onChanged);
    notifier->subscribe(this, &Track::onRemoved);
    notifier->subscribe(this, &Track::onUniversalIdChanged);
}

int Track::deleteInFolder(DatabaseConnectionInterface& connection, const std::string& folder)
{
    std::string prefix = folder;
    if (prefix.empty() || prefix.back() != '/')
        prefix += "/";
    // A plain prefix comparison: the folder's text is a value, never a pattern, and letter case
    // counts, so no other folder's tracks can match.
    const std::string sql = "DELETE FROM " + kTableName + " WHERE substr(" +
                            connection.getOpeningBracket() + kPath +
                            connection.getClosingBracket() + ", 1, length(?)) = ?";
    std::shared_ptr<StatementInterface> statement;
    int rc = connection.createStatement(sql, statement);
    if (rc != Success)
        return rc;
    if (!statement)
        return NoConnection;
    std::unique_lock<StatementInterface> lock(*statement);
    rc = statement->bindValues({ValueVariant(prefix), ValueVariant(prefix)});
    if (rc != Success)
        return rc;
    return statement->execute();
}

int Track::deleteTracks(DatabaseConnectionInterface& connection, const std::vector<long long>& ids)
{
    const Track prototype;
    int rc = deleteWhereIn(connection, prototype.id, ids);
    if (rc != Success)
        return rc;
    std::shared_ptr<StatementInterface> statement =
        connection.getCachedStatement(AlbumArt::kTableName, kPurgeAlbumArtId);
    if (!statement) {
        const std::string& art = AlbumArt::kTableName;
        const std::string& artId = AlbumArt::kId;
        const std::string sql = "DELETE FROM " + art + " WHERE " + art + "." + artId + " IN " +
                                "(SELECT " + art + "." + artId + " FROM " + art + " LEFT JOIN " +
                                kTableName + " ON " + kTableName + "." + kIdAlbumArt + "=" + art +
                                "." + artId + " WHERE " + kTableName + "." + kId + " IS NULL);";
        rc = connection.createStatement(sql, statement);
        if (rc != Success)
            return rc;
        if (!statement)
            return NoConnection;
        connection.cacheStatement(AlbumArt::kTableName, kPurgeAlbumArtId, statement);
    }
    std::unique_lock<StatementInterface> lock(*statement);
    return statement->execute();
}

int deleteWhereIn(DatabaseConnectionInterface& connection, const ValueBase& column,
                  const std::vector<long long>& ids)
{
    if (ids.empty())
        return Success;
    std::string list;
    for (long long value : ids)
        list += (list.empty() ? "" : ", ") + std::to_string(value);
    const std::string sql = "DELETE FROM " + column.tableName() + " WHERE " + column.columnName() +
                            " IN (" + list + ")";
    std::shared_ptr<StatementInterface> statement;
    int rc = connection.createStatement(sql, statement);
    if (rc != Success)
        return rc;
    if (!statement)
        return NoConnection;
    std::unique_lock<StatementInterface> lock(*statement);
    return statement->execute();
}

} // namespace librarian
