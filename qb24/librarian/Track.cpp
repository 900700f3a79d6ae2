#include "librarian/Track.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/DisplayFormatting.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/StatementCache.h"
#include "librarian/StatementInterface.h"
#include "librarian/ValueVariantAccess.h"

#include "librarian/Device.h"
#include "librarian/EDatabaseType.h"
#include "librarian/LibrarianOperations.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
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

std::shared_ptr<Track> Track::makeSharedCopy(const Track& source)
{
    auto copy = std::make_shared<Track>(source);
    if (const std::shared_ptr<Database> database = source.getDatabase()) {
        if (const std::shared_ptr<Librarian> librarian = database->getLibrarian())
            copy->registerForNotifications(*librarian);
    }
    return copy;
}

bool Track::isInMainDatabase() const
{
    if (isExternalTrack.getValue())
        return false;
    const std::shared_ptr<Database> database = m_database.lock();
    return database && database->getType() == MainDatabase;
}

bool Track::isInLibrarianDatabase() const
{
    const std::shared_ptr<Database> database = m_database.lock();
    return database && (isExternalTrack.getValue() || database->getType() == MainDatabase);
}

void Track::copyValuesFrom(const Track& source)
{
    if (&source == this || (getUniversalId() != -1 && getUniversalId() == source.getUniversalId()))
        return;
    // The columns that make this row this row, which another track's values never replace.
    const ValueBase* const identity[] = {&id,
                                         &path,
                                         &isExternalTrack,
                                         &uuidOfExternalDatabase,
                                         &idTrackInExternalDatabase,
                                         &idAlbumArt,
                                         &analyzed,
                                         &packedMetaDataChanged,
                                         &packedPerformanceDataChanged};
    const std::size_t count = columnTable().size();
    for (std::size_t i = 0; i < count; ++i) {
        ValueBase& to = *valueAt(i);
        if (std::find(std::begin(identity), std::end(identity), &to) != std::end(identity))
            continue;
        const ValueBase& from = *source.valueAt(i);
        if (!(to.getVariant() == from.getVariant()))
            assignFrom(to, from);
    }
    if (m_albumArtHash != source.m_albumArtHash) {
        m_albumArtHash = source.m_albumArtHash;
        m_albumArtImage = source.m_albumArtImage;
        m_albumArtPending = true;
    }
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

void Track::clearModifiedFlags()
{
    MappingClassBase::clearModifiedFlags();
    drive.setChanged(false);
    packed.setChanged(false);
    furtherText14.setChanged(false);
    listTrackNumber.setChanged(false);
    secondListTrackNumber.setChanged(false);
}

ValueBase& Track::valueForColumn(int column)
{
    switch (column) {
    case 0: return title;
    case 1: return artist;
    case 2: return album;
    case 3: return length;
    case 4: return key;
    case 5: return rating;
    case 6: return comment;
    case 7: return bpm;
    case 8: return bpmAnalyzed;
    case 9: return analyzed;
    case 10: return fileFound;
    case 11: return playOrder;
    case 12: return genre;
    case 13: return year;
    case 14: return label;
    case 15: return composer;
    case 16: return remixer;
    case 17: return filename;
    case 18: return lastPlayed;
    case 19: return furtherText14;
    case 20: return played;
    case 21: return trackTypeText;
    case 22: return dateCreated;
    case 23: return dateAdded;
    case 24: return listTrackNumber;
    case 25: return secondListTrackNumber;
    case 27: return packed;
    case 28: return packedMetaDataChanged;
    case 29: return packedPerformanceDataChanged;
    case 30: return drive;
    case 31: return controllerCompatibility;
    case 32: return fileBytes;
    default: return id;
    }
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

int storeAlbumArt(DatabaseConnectionInterface& connection, const std::string& hash,
                  const std::vector<unsigned char>& image, long long& id)
{
    id = -1;
    long long found = -1;
    int rc = AlbumArt::findIdByHash(hash, connection, found);
    if (rc == Success) {
        id = found;
        return Success;
    }
    if (rc != NoMoreRows)
        return rc;
    AlbumArt art;
    art.hash.setValue(hash);
    if (art.albumArt.getValue() != image)
        art.albumArt.setValue(image);
    rc = art.insert(connection);
    if (rc != Success)
        return rc;
    id = art.id.getValue();
    return Success;
}

int Track::storeAlbumArt(DatabaseConnectionInterface& connection)
{
    long long found = -1;
    const int rc = librarian::storeAlbumArt(connection, m_albumArtHash, m_albumArtImage, found);
    if (rc != Success)
        return rc;
    if (idAlbumArt.getValue() != found)
        idAlbumArt.setValue(found);
    m_albumArtPending = false;
    return Success;
}

int Track::storeAlbumArt()
{
    const std::shared_ptr<Database> database = m_database.lock();
    if (!database)
        return kTrackDatabaseGone;
    const std::shared_ptr<DatabaseConnectionInterface> lease = database->getMetaDataConnection();
    if (!lease)
        return kNoMetaDataConnection;
    return storeAlbumArt(*lease);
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
    return insertWithConnection(true, connection);
}

void Track::prepareInsert(const Database& database)
{
    prepareStoredPath(database);
    writeLengthValues();
    if (refersToItself())
        clearExternalReference();
}

void Track::writeLengthValues()
{
    const int calculated = std::max(length.isNull() ? 0 : length.getValue(), 1);
    lengthCalculated.setValue(calculated);
    lengthText.setValue(formatDurationSeconds(calculated).toStdString());
}

void Track::clearExternalReference()
{
    isExternalTrack.setValue(false);
    if (!uuidOfExternalDatabase.isNull()) {
        uuidOfExternalDatabase.setFromVariant(ValueVariant(NullValue()));
        uuidOfExternalDatabase.setChanged(true);
    }
    if (!idTrackInExternalDatabase.isNull()) {
        idTrackInExternalDatabase.setFromVariant(ValueVariant(NullValue()));
        idTrackInExternalDatabase.setChanged(true);
    }
}

bool Track::refersToItself() const
{
    if (!isExternalTrack.getValue() || idTrackInExternalDatabase.isNull() || id.isNull())
        return false;
    if (idTrackInExternalDatabase.getValue() != id.getValue())
        return false;
    const std::shared_ptr<Database> database = m_database.lock();
    if (!database)
        return false;
    const std::string uuid = database->getUuid();
    return !uuid.empty() && uuid == uuidOfExternalDatabase.getValue();
}

namespace {

// Posts a change of `track` on the librarian's notifier; inside a transaction of the database
// it is held back until the transaction commits.
void postChanged(DatabaseConnectionInterface& connection, Database& database,
                 const std::shared_ptr<Track>& track, long long universalId)
{
    const std::shared_ptr<Librarian> librarian = database.getLibrarian();
    if (!librarian || !librarian->getNotifier())
        return;
    const TrackNotification::Changed notification{track, false, universalId};
    if (database.isTransactionConnection(&connection))
        librarian->getNotifier()->notifyDeferred(Database::Transaction::identifierOf(&connection),
                                                 notification);
    else
        librarian->getNotifier()->notify(notification);
}

} // namespace

int Track::insertWithConnection(bool notify, DatabaseConnectionInterface& connection)
{
    if (!isCurrent())
        return kNotCurrent;
    int rc = storeAlbumArt(connection);
    if (rc != Success)
        return rc;
    const std::shared_ptr<Database> database = connection.getDatabase();
    if (!database)
        return kConnectionWithoutDatabase;
    m_database = database;
    prepareInsert(*database);
    rc = insertRow(connection);
    if (rc != Success)
        return rc;
    setUniversalId(database->getUniversalTrackId(id.getValue()));
    if (notify)
        postChanged(connection, *database, weak_from_this().lock(), getUniversalId());
    clearModifiedFlags();
    return Success;
}

int Track::update(bool notify)
{
    if (!isCurrent())
        return kNotCurrent;
    const std::shared_ptr<Database> database = m_database.lock();
    if (!database)
        return kTrackDatabaseGone;
    const std::shared_ptr<DatabaseConnectionInterface> lease = database->getMetaDataConnection();
    if (!lease)
        return kNoMetaDataConnection;
    return updateWithConnection(notify, *lease);
}

int Track::prepareUpdateStatement(DatabaseConnectionInterface& connection,
                                  const std::vector<const ValueBase*>& keys,
                                  std::shared_ptr<StatementInterface>& statement)
{
    std::string key = kTableName;
    for (const ValueBase* column : keys)
        key += column->tableName() + column->columnName();
    statement.reset();
    // An UPDATE without a key would rewrite every track of the table.
    if (keys.empty())
        return kKeyNotUsable;
    statement = connection.getCachedStatement(key, kUpdateStatementId);
    if (statement)
        return Success;
    const Track prototype;
    std::string sql = "UPDATE " + kTableName + " SET ";
    bool first = true;
    for (const ValueBase* column : prototype.getColumns()) {
        if (column->isReference())
            continue;
        sql += (first ? "" : ", ") + column->columnName() + " = ? ";
        first = false;
    }
    for (std::size_t i = 0; i < keys.size(); ++i)
        sql += (i ? " AND " : " WHERE ") + keys[i]->columnName() + " = ?";
    const int rc = connection.createStatement(sql, statement);
    if (rc != Success)
        return rc;
    if (!statement)
        return NoConnection;
    connection.cacheStatement(key, kUpdateStatementId, statement);
    return Success;
}

std::vector<ValueVariant> Track::valuesForUpdate(const std::vector<const ValueBase*>& keys) const
{
    const std::vector<const ValueBase*> columns = getColumns();
    std::vector<ValueVariant> values;
    values.reserve(columns.size() + keys.size());
    for (const ValueBase* column : columns) {
        if (!column->isReference())
            values.push_back(column->getVariant());
    }
    for (const ValueBase* key : keys) {
        for (const ValueBase* column : columns) {
            if (key && column->columnName() == key->columnName()) {
                values.push_back(column->getVariant());
                break;
            }
        }
    }
    return values;
}

std::vector<ValueVariant> Track::updateValues() const
{
    return valuesForUpdate({&id});
}

int Track::saveCategoryValues(DatabaseConnectionInterface& connection, bool changedOnly)
{
    for (ValueBase* column : getColumns()) {
        if (!column->isReference() || (changedOnly && !column->isChanged()))
            continue;
        const int rc = column->save(connection);
        if (rc != Success)
            return rc;
    }
    return Success;
}

int Track::updateWithConnection(bool notify, DatabaseConnectionInterface& connection)
{
    if (!hasModifiedValues() && !m_albumArtPending)
        return Success;
    if (!isCurrent())
        return kNotCurrent;
    if (refersToItself())
        clearExternalReference();
    const std::shared_ptr<Database> database = connection.getDatabase();
    if (!database)
        return kTrackDatabaseGone;
    prepareStoredPath(*database);
    int rc = Success;
    // A picture taken over from another track is stored in this track's database first.
    if (m_albumArtPending) {
        rc = storeAlbumArt(connection);
        if (rc != Success)
            return rc;
    }
    std::shared_ptr<StatementInterface> statement;
    rc = prepareUpdateStatement(connection, {&id}, statement);
    if (rc != Success)
        return rc;
    {
        std::unique_lock<StatementInterface> lock(*statement);
        rc = statement->bindValues(updateValues());
        if (rc == Success)
            rc = statement->execute();
    }
    if (rc != Success)
        return rc;
    // The category values are written before the changed marks go, so that a failure leaves the
    // row marked for the next attempt.
    rc = saveCategoryValues(connection, false);
    if (rc != Success)
        return rc;
    clearModifiedFlags();
    const std::shared_ptr<Track> self = weak_from_this().lock();
    if (self && getUniversalId() != -1)
        database->storeInTrackCache(self);
    if (notify)
        postChanged(connection, *database, self, getUniversalId());
    return Success;
}

int resolveAlbumArtIds(DatabaseConnectionInterface& connection,
                       const std::vector<std::shared_ptr<Track>>& tracks)
{
    const std::shared_ptr<Database> database = connection.getDatabase();
    for (const std::shared_ptr<Track>& track : tracks) {
        if (!track)
            continue;
        if (database)
            track->prepareStoredPath(*database);
        const int rc = track->storeAlbumArt(connection);
        if (rc != Success)
            return rc;
    }
    return Success;
}

namespace {

const char* const kUpdateTracksSavepoint = "librarianUpdateTracks";

// Ends the batch's own transaction (or savepoint) by rolling it back.
void rollBackBatch(DatabaseConnectionInterface& connection, bool ownTransaction)
{
    if (ownTransaction) {
        connection.rollbackTransaction();
        return;
    }
    connection.execute(std::string("ROLLBACK TO SAVEPOINT ") + kUpdateTracksSavepoint, {});
    connection.execute(std::string("RELEASE SAVEPOINT ") + kUpdateTracksSavepoint, {});
}

} // namespace

int updateTracks(DatabaseConnectionInterface& connection,
                 const std::vector<std::shared_ptr<Track>>& given)
{
    std::vector<std::shared_ptr<Track>> tracks;
    for (const std::shared_ptr<Track>& track : given) {
        if (track)
            tracks.push_back(track);
    }
    if (tracks.empty())
        return Success;
    // Inside a transaction that is already open (a Database::Transaction of this thread) the
    // batch is a savepoint, so that its failure leaves the earlier writes of that transaction.
    const bool ownTransaction = !connection.isInTransaction();
    int rc = ownTransaction
                 ? connection.beginTransaction()
                 : connection.execute(std::string("SAVEPOINT ") + kUpdateTracksSavepoint, {});
    if (rc != Success)
        return rc;
    // The picture rows are written inside the batch too, so that a failure leaves no trace.
    rc = resolveAlbumArtIds(connection, tracks);
    if (rc != Success) {
        rollBackBatch(connection, ownTransaction);
        return rc;
    }
    for (const std::shared_ptr<Track>& track : tracks) {
        if (track->refersToItself())
            track->clearExternalReference();
    }
    std::shared_ptr<StatementInterface> statement;
    rc = Track::prepareUpdateStatement(connection, {&tracks.front()->id}, statement);
    if (rc != Success) {
        rollBackBatch(connection, ownTransaction);
        return rc;
    }
    {
        std::unique_lock<StatementInterface> lock(*statement);
        for (const std::shared_ptr<Track>& track : tracks) {
            rc = statement->rebind(track->updateValues());
            if (rc != Success)
                break;
        }
    }
    for (std::size_t i = 0; rc == Success && i < tracks.size(); ++i)
        rc = tracks[i]->saveCategoryValues(connection, true);
    if (rc == Success) {
        if (ownTransaction) {
            rc = connection.prepareCommit();
            if (rc == Success)
                rc = connection.endTransaction();
        } else {
            rc = connection.execute(std::string("RELEASE SAVEPOINT ") + kUpdateTracksSavepoint, {});
        }
    }
    if (rc != Success) {
        rollBackBatch(connection, ownTransaction);
        return rc;
    }
    for (const std::shared_ptr<Track>& track : tracks)
        track->clearModifiedFlags();
    return Success;
}

std::string Track::absolutePath() const
{
    return absolutePath(0);
}

std::string Track::absolutePath(int depth) const
{
    const std::shared_ptr<Database> database = m_database.lock();
    if (!database)
        return path.getValue();
    return resolveAbsolutePath(*database, depth);
}

std::string Track::resolveAbsolutePath(const Database& database) const
{
    return resolveAbsolutePath(database, 0);
}

std::string Track::resolveAbsolutePath(const Database& database, int depth) const
{
    if (isExternalTrack.getValue()) {
        if (const std::shared_ptr<Librarian> librarian = database.getLibrarian()) {
            if (const std::shared_ptr<Track> external = getExternalTrack(*librarian, depth))
                return external->absolutePath(depth + 1);
        }
    }
    std::string candidate = path.getValue();
    if (!database.storesAbsolutePaths())
        candidate = (std::filesystem::path(database.getRootPath()) / candidate).generic_string();
    if (startsWithNetScheme(candidate)) {
        // Shorter network paths have no address part to keep apart; they stay as they are.
        if (candidate.size() <= kNetworkPrefixLength)
            return candidate;
        return candidate.substr(0, kNetworkPrefixLength) +
               std::filesystem::path(candidate.substr(kNetworkPrefixLength))
                   .lexically_normal()
                   .generic_string();
    }
    return std::filesystem::path(candidate).lexically_normal().generic_string();
}

void Track::prepareStoredPath(const Database& database)
{
    path.setValue(database.toStoredPath(path.getValue()));
    const std::string absolute = resolveAbsolutePath(database);
    const std::size_t slash = absolute.rfind('/');
    furtherText14.setValue(slash == std::string::npos ? absolute : absolute.substr(0, slash));
}

std::shared_ptr<Track> Track::getExternalTrack(Librarian& librarian) const
{
    return getExternalTrack(librarian, 0);
}

std::shared_ptr<Track> Track::getExternalTrack(Librarian& librarian, int depth) const
{
    // Entries that name each other in a circle are not followed for ever.
    if (!isExternalTrack.getValue() || depth >= kMaxExternalDepth)
        return nullptr;
    const std::shared_ptr<Database> database =
        librarian.getDatabaseForUuid(uuidOfExternalDatabase.getValue());
    if (!database)
        return nullptr;
    const std::shared_ptr<Track> track = Track::create();
    const std::shared_ptr<DatabaseConnectionInterface> lease = database->getMetaDataConnection();
    if (!lease || loadById(idTrackInExternalDatabase.getValue(), *lease, *track) != Success)
        return nullptr;
    track->setUniversalId(database->getUniversalTrackId(track->id.getValue()));
    if (track->refersToItself())
        track->clearExternalReference();
    return track;
}

namespace {

// The category number of a category value as an integer; -1 for a null category, 0 for one of
// another kind (both reported).
long long categoryNumber(const ValueBase& column)
{
    const ValueVariant category = column.categoryVariant();
    if (const int* value = std::get_if<int>(&category))
        return *value;
    if (const long long* value = std::get_if<long long>(&category))
        return *value;
    std::cerr << "Failed to retrieve category of reference of: " << column.referenceTable() << "."
              << column.referenceKeyColumn() << std::endl;
    return isNull(category) ? -1 : 0;
}

// An SQL text literal: in single quotes, every single quote inside doubled (SQLite's quoting).
std::string textLiteral(const std::string& text)
{
    std::string literal = "'";
    for (char c : text) {
        if (c == '\'')
            literal += '\'';
        literal += c;
    }
    return literal + "'";
}

// Reads one result row into a new track; a column that cannot be read ends the row (the rest
// keep their defaults and changed marks).
void readFoundRow(StatementInterface& statement, Track& track)
{
    int index = 0;
    for (ValueBase* column : track.getColumns()) {
        if (column->isReference() && (column->isDate() || column->isTime())) {
            if (readColumnInto(statement, KindInt64, index, *column) != Success)
                return;
            ValueVariant text;
            if (statement.getColumnValue(KindText, index + 1, text) != Success)
                return;
            column->setTextFromVariant(text);
            index += 2;
            continue;
        }
        const int rc = readColumnInto(statement, column->typeCode(), index++, *column);
        // A NULL in a column that cannot hold one keeps the column's default.
        if (rc != Success && rc != ValueIsNull)
            return;
    }
    std::string hash;
    if (statement.getColumnString(index++, hash) != Success)
        return;
    ValueVariant image;
    if (statement.getColumnValue(KindBlob, index++, image) != Success)
        return;
    Blob* bytes = std::get_if<Blob>(&image);
    track.setAlbumArt(bytes ? std::move(*bytes) : Blob(), std::move(hash));
    if (readColumnInto(statement, KindBool, index++, track.packed) != Success)
        return;
    if (readColumnInto(statement, KindText, index++, track.drive) != Success)
        return;
    track.clearModifiedFlags();
}

} // namespace

int Track::findByColumnValues(const std::vector<ValueBase*>& keys, bool exactText,
                              DatabaseConnectionInterface& connection,
                              std::vector<std::shared_ptr<Track>>& found)
{
    std::string cacheKey = kTableName;
    for (const ValueBase* key : keys)
        cacheKey += key->tableName() + key->columnName();
    cacheKey += exactText ? "1" : "0";
    std::shared_ptr<StatementInterface> statement =
        connection.getCachedStatement(cacheKey, kFindByColumnValuesId);
    if (!statement) {
        const std::shared_ptr<Database> database = connection.getDatabase();
        if (!database) {
            std::cerr << "Failed to retrieve database of database connection" << std::endl;
            return kConnectionWithoutDatabase;
        }
        const std::shared_ptr<Librarian> librarian = database->getLibrarian();
        if (!librarian) {
            std::cerr << "Failed to retrieve Librarian of database" << std::endl;
            return kDatabaseWithoutLibrarian;
        }
        const std::shared_ptr<Device> device = librarian->getDeviceOfDatabase(*database);
        if (!device) {
            std::cerr << "Unable to find device of database " << database->getRootPath()
                      << std::endl;
            return kNoDeviceOfDatabase;
        }
        const Track prototype;
        std::string items;
        std::string joins;
        int k = 0;
        for (const ValueBase* column : prototype.getColumns()) {
            if (!items.empty())
                items += ", ";
            if (!column->isReference()) {
                items += "t." + column->columnName();
                continue;
            }
            const std::string value =
                "r" + std::to_string(k) + "." + column->referenceValueColumn();
            items += value;
            if (column->isDate())
                items += ", " + connection.getDateDisplayExpression(value);
            else if (column->isTime())
                items += ", " + connection.getDateTimeDisplayExpression(value);
            const std::string alias = "r" + std::to_string(k);
            joins += " LEFT JOIN " + column->referenceTable() + " AS " + alias + " ON t." +
                     column->columnName() + " = " + alias + "." + column->referenceKeyColumn() +
                     " AND " + alias + "." + column->categoryColumn() + " = " +
                     std::to_string(categoryNumber(*column));
            ++k;
        }
        std::string sql = "SELECT " + items +
                          ", aa.hash, aa.albumArt, (ct.trackId IS NOT NULL) AS isPacked, " +
                          textLiteral(device->rootPath()) + " FROM " + kTableName +
                          " AS t INNER JOIN AlbumArt AS aa ON aa.id = t.idAlbumArt LEFT JOIN "
                          "CopiedTrack AS ct ON t.id = ct.trackId" +
                          joins;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            sql += i ? " OR " : " WHERE ";
            if (keys[i]->typeCode() == KindText && !exactText)
                sql += "UPPER( t." + keys[i]->columnName() + " ) = UPPER( ? )";
            else
                sql += "t." + keys[i]->columnName() + " = ?";
        }
        const int rc = connection.createStatement(sql, statement);
        if (rc != Success)
            return rc;
        if (!statement)
            return NoConnection;
        connection.cacheStatement(cacheKey, kFindByColumnValuesId, statement);
    }

    std::unique_lock<StatementInterface> lock(*statement);
    std::vector<ValueVariant> values;
    values.reserve(keys.size());
    for (const ValueBase* key : keys)
        values.push_back(key->getVariant());
    int rc = statement->bindValues(values);
    if (rc != Success)
        return rc;
    for (;;) {
        rc = statement->executeForNextResult();
        if (rc == NoMoreRows)
            return Success;
        if (rc != Success)
            return rc;
        auto track = std::make_shared<Track>();
        readFoundRow(*statement, *track);
        found.push_back(std::move(track));
    }
}

int Track::loadById(long long localId, DatabaseConnectionInterface& connection, Track& track)
{
    track.id.setValue(localId);
    std::vector<std::shared_ptr<Track>> found;
    int rc = findByColumnValues({&track.id}, true, connection, found);
    if (rc == kNoDeviceOfDatabase) {
        // A database that no registered device holds (a stand-alone file): its row is read
        // column by column, without the drive's root path.
        rc = track.loadByPrimaryKey(connection);
        if (rc == NoMoreRows)
            return kNoSuchTrack;
        if (rc != Success)
            return rc;
    } else {
        if (rc != Success)
            return rc;
        if (found.empty())
            return kNoSuchTrack;
        if (found.front().get() != &track)
            found.front()->copyValuesTo(track);
    }
    const std::shared_ptr<Database> database = connection.getDatabase();
    track.m_database = database;
    if (database) {
        track.setUniversalId(database->getUniversalTrackId(localId));
        constexpr int kNormalisedDriveKinds =
            FileSystemDatabase | ITunesDatabase | TraktorDatabase | RekordboxDatabase;
        const std::shared_ptr<Librarian> librarian = database->getLibrarian();
        if ((database->getType() & kNormalisedDriveKinds) != 0 && librarian)
            track.drive.setValue(librarian->normalizePath(track.absolutePath()));
    }
    // Values read from the file are not changes.
    track.clearModifiedFlags();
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
    if (!m_hasUniversalId || m_universalId == -1)
        return;
    if (std::find(notification.universalIds.begin(), notification.universalIds.end(),
                  m_universalId) != notification.universalIds.end())
        m_current.store(false);
}

void Track::onUniversalIdChanged(const TrackNotification::UniversalIdChanged& notification)
{
    // Compared with the stored id whether or not the row is still current, so that a row
    // follows a chain of moves.
    if (!m_hasUniversalId || m_universalId == -1 || notification.oldUniversalId != m_universalId)
        return;
    m_universalId = notification.newUniversalId;
    m_current.store(false);
}

void Track::registerForNotifications(const std::shared_ptr<Librarian>& librarian)
{
    if (librarian)
        registerForNotifications(*librarian);
}

void Track::registerForNotifications(Librarian& librarian)
{
    if (!librarian.getNotifier())
        return;
    const std::shared_ptr<zul::Notifier>& notifier = librarian.getNotifier();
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
    const std::string condition = " WHERE substr(" + connection.getOpeningBracket() + kPath +
                                  connection.getClosingBracket() + ", 1, length(?)) = ?";
    std::vector<long long> ids;
    int rc = selectIds(connection, "SELECT " + kId + " FROM " + kTableName + condition,
                       {ValueVariant(prefix), ValueVariant(prefix)}, ids);
    if (rc != Success)
        return rc;
    std::shared_ptr<StatementInterface> statement;
    rc = connection.createStatement("DELETE FROM " + kTableName + condition, statement);
    if (rc != Success)
        return rc;
    if (!statement)
        return NoConnection;
    {
        std::unique_lock<StatementInterface> lock(*statement);
        rc = statement->bindValues({ValueVariant(prefix), ValueVariant(prefix)});
        if (rc == Success)
            rc = statement->execute();
    }
    if (rc == Success) {
        if (const std::shared_ptr<Database> database = connection.getDatabase())
            database->forgetTrackIds(ids);
    }
    return rc;
}

int Track::deleteTracks(DatabaseConnectionInterface& connection, const std::vector<long long>& ids)
{
    const Track prototype;
    int rc = deleteWhereIn(connection, prototype.id, ids);
    if (rc != Success)
        return rc;
    // A reused local id must never answer to the universal id of a deleted track.
    if (const std::shared_ptr<Database> database = connection.getDatabase())
        database->forgetTrackIds(ids);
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
