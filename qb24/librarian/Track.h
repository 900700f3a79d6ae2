// librarian::Track: the row class of table Track, one row per audio file (or reference to a
// track of another database) known to a library database. Besides its eighteen own columns a
// row carries the track's descriptive properties, which live in the side tables MetaData and
// MetaDataInteger under category numbers (title, artist, key, rating, dates ...), and a few
// values outside the column table (list positions, packed mark, drive). Rows are shared by
// std::shared_ptr between jobs, models and decks and observe the librarian's track
// notifications; a row has no lock of its own and is written by one thread at a time.
#pragma once

#include "librarian/AlbumArt.h"
#include "librarian/MappingClass.h"
#include "librarian/MetaDataType.h"
#include "librarian/SearchableValue.h"
#include "librarian/TrackNotification.h"
#include "librarian/TrackOrder.h"
#include "librarian/Value.h"
#include "librarian/ValueDateReferenceWithCategory.h"
#include "librarian/ValueForeignKey.h"
#include "librarian/ValueNullable.h"
#include "librarian/ValuePrimaryKey.h"
#include "librarian/ValueReferenceWithCategory.h"
#include "librarian/ValueTimeReferenceWithCategory.h"
#include "statemap/base/Notifier.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace librarian {

class Database;
class Librarian;
class MultipleDatabaseConnectionInterface;
class StatementInterface;
class TrackCollection;

// A category value whose reference mark is set (the track's key).
template <class V>
class ReferenceMarkedValue : public V
{
public:
    ReferenceMarkedValue(std::string tableName, std::string columnName,
                         const Value<long long>* rowKey, const std::string* referenceTable,
                         const std::string* referenceKeyColumn, const std::string* categoryColumn,
                         const std::string* referenceValueColumn, typename V::CategoryType category)
        : V(std::move(tableName), std::move(columnName), rowKey, referenceTable, referenceKeyColumn,
            categoryColumn, referenceValueColumn, category)
    {
        this->m_referenceMarked = true;
    }
    using V::operator=;
};

class Track : public MappingClass<Track>,
              public zul::Notifier::Observer,
              public std::enable_shared_from_this<Track>
{
public:
    using TextCategory = ValueReferenceWithCategory<long long, MetaDataType, std::string>;
    using FlagCategory = ValueReferenceWithCategory<long long, MetaDataType, bool>;
    using IntegerCategory = ValueReferenceWithCategory<long long, MetaDataIntegerType, int>;
    using IntegerFlagCategory = ValueReferenceWithCategory<long long, MetaDataIntegerType, bool>;
    using Integer64Category = ValueReferenceWithCategory<long long, MetaDataIntegerType, long long>;
    using DateCategory = ValueDateReferenceWithCategory<MetaDataIntegerType>;
    using TimeCategory = ValueTimeReferenceWithCategory<MetaDataIntegerType>;
    using ListPosition = ValueReferenceWithCategory<long long, long long, int>;
    using PackedMark = ValueReferenceWithCategory<long long, long long, bool>;

    // Table and column names, and the names of the side tables the category values use.
    static const std::string kTableName;
    static const std::string kId;
    static const std::string kPlayOrder;
    static const std::string kLength;
    static const std::string kLengthCalculated;
    static const std::string kBpm;
    static const std::string kYear;
    static const std::string kPath;
    static const std::string kFilename;
    static const std::string kBitrate;
    static const std::string kBpmAnalyzed;
    static const std::string kTrackType;
    static const std::string kIsExternalTrack;
    static const std::string kUuidOfExternalDatabase;
    static const std::string kIdTrackInExternalDatabase;
    static const std::string kIdAlbumArt;
    static const std::string kFileBytes;
    static const std::string kPdbImportKey;
    static const std::string kUri;
    static const std::string kDrive;
    static const std::string kMetaDataTable;
    static const std::string kMetaDataIntegerTable;
    static const std::string kReferenceId;
    static const std::string kReferenceType;
    static const std::string kReferenceText;
    static const std::string kReferenceValue;
    static const std::string kListTrackListTable;
    static const std::string kListTrackListTrackId;
    static const std::string kListTrackListListId;
    static const std::string kListTrackListTrackNumber;
    static const std::string kCopiedTrackTable;
    static const std::string kCopiedTrackTrackId;
    // Statement cache id of the purge of unused album art.
    static constexpr int kPurgeAlbumArtId = 26;
    // Statement cache ids of the lookup by column values and of the row update.
    static constexpr int kFindByColumnValuesId = 24;
    static constexpr int kUpdateStatementId = 10;
    // Result codes of the record operations.
    static constexpr int kTrackDatabaseGone = 12; // the track's (or connection's) database
    static constexpr int kConnectionWithoutDatabase = 22;
    static constexpr int kNotCurrent = 38; // the row was removed or got a new id
    static constexpr int kDatabaseWithoutLibrarian = 44;
    static constexpr int kNoMetaDataConnection = 46;
    static constexpr int kNoSuchTrack = 59;
    static constexpr int kNoDeviceOfDatabase = 82;
    // Characters of a "net://" path that stay as they are when the path is normalised (the
    // scheme and the unit's address).
    static constexpr std::size_t kNetworkPrefixLength = 41;

    // A fresh row: id NULL and marked for generation, rating 0, key -1, trackType 1, file found,
    // idAlbumArt -1, flag 11 false, compatibility mark 2, universal id -1; nothing changed.
    Track();
    // A copy of the values (each marked changed where it differs from a fresh column), the
    // universal id, the database link, the picture and its hash; the path column of a copy is
    // not declared unique. The copy observes nothing.
    Track(const Track& other);
    // Takes over the other row's values as copyValuesTo does.
    Track& operator=(const Track& other);
    ~Track() override;

    static std::shared_ptr<Track> create();
    // A shared copy of source (copy construction) that follows the track notifications of the
    // source's librarian; a copy whose database or librarian is gone follows nothing.
    static std::shared_ptr<Track> makeSharedCopy(const Track& source);
    static const ColumnTable& columnTable();

    // The complete rows of the connection's table Track whose key columns hold the keys'
    // values (the conditions OR-ed; texts compared byte for byte with exactText, else without
    // regard to letter case), each with its category values, picture, packed mark and the root
    // path of its drive, read by one cached statement. New tracks, not bound to a database, are
    // appended to `found`. 0 at the end of the rows (also when none matched); 22 without the
    // connection's database, 44 without its librarian, 82 when no registered device holds it;
    // else the statement's failure (tracks found before it stay).
    static int findByColumnValues(const std::vector<ValueBase*>& keys, bool exactText,
                                  DatabaseConnectionInterface& connection,
                                  std::vector<std::shared_ptr<Track>>& found);

    // The row's own insert (insertWithConnection with notification).
    int insert(DatabaseConnectionInterface& connection) override;
    // A stored track is never replaced by a batch insert: list entries, metadata and copies
    // hang on it through cascading foreign keys.
    bool mayBeReplaced() const override { return false; }
    // What every insert does to a row before it is written into `database`: the stored path
    // form and folder value, the calculated length and its text, and a reference to itself
    // made a plain track.
    void prepareInsert(const Database& database);
    // Stores the pending picture in AlbumArt (found by its hash, or added) and sets idAlbumArt,
    // puts the path into the stored form, writes the calculated length and its text, drops a
    // reference to itself, inserts the row with its category values, and links the row to the
    // connection's database with its universal id; with notify posts TrackNotification::Changed.
    // 38 for a removed row, 22 when the connection has no database.
    int insertWithConnection(bool notify, DatabaseConnectionInterface& connection);
    // Writes the changed row through a meta-data lease of its database: 0 when nothing changed;
    // 38 for a removed row, 12 when its database is gone, 46 without a lease.
    int update(bool notify = true);
    // The same on a given connection: the row's own columns by one cached UPDATE, then every
    // category value; the live object is recorded with its database, and with notify
    // TrackNotification::Changed is posted. 12 when the connection has no database.
    int updateWithConnection(bool notify, DatabaseConnectionInterface& connection);
    // Loads the row with local id `localId` into `track` (its category values too), with no
    // changed marks, and links it to the connection's database with its universal id; 59 when
    // there is no such row.
    static int loadById(long long localId, DatabaseConnectionInterface& connection, Track& track);
    // The cached UPDATE of every own column of the row, keyed by `keys` (values bound in column
    // order, then the keys). Without keys the statement would rewrite every track: refused with
    // 49 and no statement.
    static int prepareUpdateStatement(DatabaseConnectionInterface& connection,
                                      const std::vector<const ValueBase*>& keys,
                                      std::shared_ptr<StatementInterface>& statement);
    // The values such an UPDATE binds: every own column in column order, then for each key the
    // value of the row's column of the key's name (a name the row lacks adds nothing).
    std::vector<ValueVariant> valuesForUpdate(const std::vector<const ValueBase*>& keys) const;

    // ---- Lookups and measures of one connection's table.
    // Whether a row has this path (an absolute path in the connection's database's stored
    // form; empty without database).
    static int existsWithPath(const std::string& path, DatabaseConnectionInterface& connection,
                              bool& exists);
    // The bytes the row's own and side-table values take (each NULL as 0); size 0 and 9 when
    // there is no such row, 0 on any failure.
    static int getMetaDataSize(long long trackId, DatabaseConnectionInterface& connection,
                               long long& size);
    // Every track of the attached databases (of the mask) in `sorting`, into result (its totals
    // computed): through the query builder when the connection's first database has a
    // librarian, else by a plain statement of its own. 0, 86 without result, or the failure.
    static int findAllWithOrderGetUniversalIds(
        MultipleDatabaseConnectionInterface& connection, const TrackOrdering& sorting,
        const std::vector<std::shared_ptr<DatabaseConnectionInterface>>& databases,
        const std::shared_ptr<TrackCollection>& result);
    static int findAllWithOrderGetUniversalIds(MultipleDatabaseConnectionInterface& connection,
                                               const TrackOrdering& sorting, int databaseMask,
                                               const std::shared_ptr<TrackCollection>& result);
    // Appends the universal ids of the connection's database's external-track entries that
    // stand for track trackId of the database with this uuid; nothing when the connection has
    // no database. 0 or the search's failure.
    static int findExternalReferencesToTrack(DatabaseConnectionInterface& connection,
                                             const std::string& databaseUuid, long long trackId,
                                             std::vector<long long>& universalIds);

    // The local id of every row of the connection's table Track, in the order the database
    // yields them: 0 (also for an empty table), else the failing read or step.
    static int getAllIds(DatabaseConnectionInterface& connection, std::vector<long long>& ids);
    // The universal id of a row of a query that combines the attached databases with UNION and
    // gives the number of the row's attached database in result column 1: that database's
    // universal id of trackId; -1 when the column cannot be read or names no attached database.
    static long long universalIdFromUnionRow(MultipleDatabaseConnectionInterface& connection,
                                             StatementInterface& row, long long trackId);
    // The tracks of the connection's database whose two packed-changed marks are set, as the
    // collection's ids (replacing them); untouched when the connection has no database.
    static int findModifiedTracks(DatabaseConnectionInterface& connection, TrackCollection& result);

    // Where the file lies: the stored path resolved against the track's database (the stored
    // path itself when the database is gone).
    std::string absolutePath() const;
    // The absolute path for `database`: an external-track entry gives the path of the track it
    // stands for; a relative stored path is joined to the database's root folder; the result is
    // normalised lexically (of a "net://" path only what follows its first 41 characters).
    std::string resolveAbsolutePath(const Database& database) const;
    // Puts path into the stored form of `database` (marked changed when that differs) and sets
    // the folder value (MetaData 14) to the absolute path's folder.
    void prepareStoredPath(const Database& database);
    // The track this external-track entry stands for, loaded from the database registered under
    // its uuid; null when it is no such entry or cannot be resolved.
    std::shared_ptr<Track> getExternalTrack(Librarian& librarian) const;
    // An external-track entry that names its own row of its own database.
    bool refersToItself() const;
    // Makes the row an ordinary track: isExternalTrack false, both external columns NULL.
    void clearExternalReference();

    // Copies every column-table value, drive and the plain members into target; values that
    // differ are marked changed there.
    void copyValuesTo(Track& target) const;
    // Takes over the values of source (the same song in another database) but the identity
    // columns (id, path, the external-track values, idAlbumArt, the analysed flag, the packed
    // marks), marking what differs changed, and its album art: the next save stores the
    // picture in this track's database and points idAlbumArt at it. Nothing for the same
    // track (equal universal ids).
    void copyValuesFrom(const Track& source);
    // A plain track (no reference) of a main database.
    bool isInMainDatabase() const;
    // Whether the row belongs to the library proper: a reference to another database's track,
    // or a track of a main database; false when its database is gone.
    bool isInLibrarianDatabase() const;
    // The same, keeping target's unsaved changes (changed columns and drive) with keepUnsaved.
    static void takeOverValues(const Track& source, Track& target, bool keepUnsaved);
    // Marks every value unchanged: the column table's and those outside it (drive, packed mark,
    // folder, list positions).
    void clearModifiedFlags();
    // Sets length, lengthCalculated (at least 1) and the length text.
    void setLength(int seconds);

    // The column value of a track column number (ETrackColumn): 0 title, 1 artist, 2 album,
    // 3 length, 4 key, 5 rating, 6 comment, 7 bpm, 8 bpmAnalyzed, 9 analysed, 10 file found,
    // 11 playOrder, 12 genre, 13 year, 14 label, 15 composer, 16 remixer, 17 filename, 18 last
    // played, 19 folder, 20 played, 21 track type text, 22 date created, 23 date added, 24 and
    // 25 the list positions, 26 id, 27 packed, 28 and 29 the packed-changed marks, 30 drive,
    // 31 controller compatibility, 32 fileBytes; any other number gives id.
    ValueBase& valueForColumn(int column);

    // Reactions to the librarian's track notifications.
    void onChanged(const TrackNotification::Changed& notification);
    void onRemoved(const TrackNotification::Removed& notification);
    void onUniversalIdChanged(const TrackNotification::UniversalIdChanged& notification);
    // Subscribes the three reactions on the librarian's notifier (once each).
    void registerForNotifications(const std::shared_ptr<Librarian>& librarian);
    void registerForNotifications(Librarian& librarian);

    // Deletes the tracks whose stored path lies in `folder` (an exact, case-sensitive prefix
    // match of folder + "/"; characters of the folder have no pattern meaning).
    static int deleteInFolder(DatabaseConnectionInterface& connection, const std::string& folder);
    // Deletes the tracks with these local ids, then every AlbumArt row no track uses any more.
    static int deleteTracks(DatabaseConnectionInterface& connection,
                            const std::vector<long long>& ids);
    // Stores the pending picture of each track (see insert) and sets its idAlbumArt: 0, or the
    // first failing lookup's status.
    static int storeAlbumArtOfTracks(DatabaseConnectionInterface& connection,
                                     const std::vector<std::shared_ptr<Track>>& tracks);
    // Points idAlbumArt at the AlbumArt row of the track's picture (found by hash, or added) in
    // the connection's database: 0 or the failure (idAlbumArt unchanged then).
    int storeAlbumArt(DatabaseConnectionInterface& connection);
    // The same through a meta-data lease of the track's database: 12 when it is gone, 46
    // without a lease.
    int storeAlbumArt();

    // The universal id while the row is current; -1 once a notification removed it or moved it
    // to another id (the stored id then follows the move).
    long long getUniversalId() const
    {
        return m_hasUniversalId && m_current.load() ? m_universalId : -1;
    }
    void setUniversalId(long long universalId);
    std::shared_ptr<Database> getDatabase() const { return m_database.lock(); }
    void setDatabase(const std::shared_ptr<Database>& database) { m_database = database; }
    // False once a notification removed the track or moved it to another universal id.
    bool isCurrent() const { return m_current.load(); }
    const std::vector<unsigned char>& getAlbumArtImage() const { return m_albumArtImage; }
    const std::string& getAlbumArtHash() const { return m_albumArtHash; }
    void setAlbumArt(std::vector<unsigned char> image, std::string hash);

    // Columns, in declaration order (the column table has its own order).
    ValuePrimaryKey<long long> id;
    SearchableValue<ValueNullable<int>> playOrder;
    SearchableValue<ValueNullable<int>> length;
    SearchableValue<ValueNullable<int>> bpm;
    SearchableValue<ValueNullable<int>> year;
    Value<std::string> path;
    SearchableValue<Value<std::string>> filename;
    ValueNullable<int> bitrate;
    SearchableValue<ValueNullable<double>> bpmAnalyzed;
    Value<int> trackType;
    Value<bool> isExternalTrack;
    ValueNullable<std::string> uuidOfExternalDatabase;
    ValueNullable<long long> idTrackInExternalDatabase;
    ValueForeignKey<long long, AlbumArt> idAlbumArt;
    ValueNullable<long long> fileBytes;
    SearchableValue<ValueNullable<std::string>> uri;
    SearchableValue<TextCategory> title;
    SearchableValue<TextCategory> artist;
    SearchableValue<TextCategory> album;
    SearchableValue<TextCategory> genre;
    SearchableValue<TextCategory> comment;
    SearchableValue<TextCategory> label;
    SearchableValue<TextCategory> composer;
    SearchableValue<TextCategory> remixer;
    ReferenceMarkedValue<SearchableValue<IntegerCategory>> key;
    SearchableValue<IntegerCategory> rating;
    TextCategory albumArtAddress;
    SearchableValue<TimeCategory> lastPlayed;
    SearchableValue<FlagCategory> played;
    SearchableValue<TextCategory> trackTypeText;
    SearchableValue<TextCategory> furtherText17;
    SearchableValue<FlagCategory> analyzed;
    SearchableValue<DateCategory> dateCreated;
    SearchableValue<DateCategory> dateAdded;
    SearchableValue<FlagCategory> fileFound;
    SearchableValue<IntegerFlagCategory> packedMetaDataChanged;
    SearchableValue<IntegerFlagCategory> packedPerformanceDataChanged;
    TimeCategory furtherTime7;
    TimeCategory furtherTime9;
    Integer64Category playedIndicator;
    IntegerFlagCategory addedByBrowser;
    // Outside the column table: the track's number in a list (category: the list id), twice.
    SearchableValue<ListPosition> listTrackNumber;
    SearchableValue<ListPosition> secondListTrackNumber;
    // Outside the column table: the track has a CopiedTrack row.
    SearchableValue<PackedMark> packed;
    // Outside the column table: the root of the file system that holds the file.
    SearchableValue<Value<std::string>> drive;
    SearchableValue<IntegerCategory> controllerCompatibility;
    ValueNullable<int> pdbImportKey;
    // Outside the column table.
    SearchableValue<TextCategory> furtherText14;
    ValueNullable<int> lengthCalculated;
    TextCategory lengthText;

private:
    friend int updateTracks(DatabaseConnectionInterface& connection,
                            const std::vector<std::shared_ptr<Track>>& tracks);
    explicit Track(bool uniquePath);
    static void assignFrom(ValueBase& target, const ValueBase& source);
    // External entries that name each other are followed this deep at most.
    static constexpr int kMaxExternalDepth = 8;
    std::string resolveAbsolutePath(const Database& database, int depth) const;
    std::string absolutePath(int depth) const;
    std::shared_ptr<Track> getExternalTrack(Librarian& librarian, int depth) const;
    // The row's own columns and the key, as the UPDATE binds them.
    std::vector<ValueVariant> updateValues() const;
    // Writes every category value of the column table; the first failure.
    int saveCategoryValues(DatabaseConnectionInterface& connection, bool changedOnly);
    void writeLengthValues();

    long long m_universalId = -1;
    bool m_hasUniversalId = true;
    // The picture was taken over from another track: the next save stores it.
    bool m_albumArtPending = false;
    std::atomic<bool> m_current{true};
    std::weak_ptr<Database> m_database;
    std::vector<unsigned char> m_albumArtImage;
    std::string m_albumArtHash;
};

// Puts each track's path into the connection's database's stored form and stores its pending
// picture (found by hash, or added; an add that fails gives the id -1), setting idAlbumArt. The
// first failing lookup's status ends it.
int resolveAlbumArtIds(DatabaseConnectionInterface& connection,
                       const std::vector<std::shared_ptr<Track>>& tracks);
// Writes the changed tracks in one transaction of the connection (or, inside an open one, one
// savepoint): one UPDATE prepared once, then the changed category values. Any failure rolls the
// whole batch back and leaves the tracks' changed marks set; no notification is posted.
int updateTracks(DatabaseConnectionInterface& connection,
                 const std::vector<std::shared_ptr<Track>>& tracks);

// The id of the AlbumArt row of the hash in the connection's database, added (with the image)
// when there is none: 0 with the id, else the failure with id -1.
int storeAlbumArt(DatabaseConnectionInterface& connection, const std::string& hash,
                  const std::vector<unsigned char>& image, long long& id);

// Deletes the rows of `column`'s table whose `column` value is one of `ids` (written into the
// statement as decimal numbers). No ids: 0, nothing run.
int deleteWhereIn(DatabaseConnectionInterface& connection, const ValueBase& column,
                  const std::vector<long long>& ids);

} // namespace librarian
