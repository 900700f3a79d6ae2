// librarian::EErrorCode: the library's result codes. Every storage operation returns an int,
// 0 for success; librarian::exception carries codes of the same number space. Only the codes of
// the connection, statement, pool and transaction layer are named here; the row and table
// layers add theirs.
#pragma once

namespace librarian {

enum EErrorCode : int {
    Success = 0,               // success; for a step: a row is available
    WrongAlternative = 2,      // a typed column reader found another alternative
    PrepareFailed = 3,         // a statement could not be prepared (or any exception doing so)
    StepFailed = 4,            // a step failed with an SQLite error not listed here
    UnknownBindKind = 5,       // a bind variant of an unknown alternative
    UnsupportedColumnKind = 6, // a column read under an unsupported kind
    BindFailed = 7,            // SQLite refused a bind
    NoMoreRows = 9,            // a step finished without a row; no current row
    IndexCreationFailed = 10,  // an index could not be created
    ReadOnlyDatabase = 16,     // a step answered SQLITE_READONLY
    MainConnectionFailed = 17, // a multi-database connection could not open its main database
    NoDatabaseGiven = 19,      // attaching without a database
    NoConnection = 24,         // the statement has no connection or no statement handle
    DatabaseBusy = 25,         // the database stayed busy
    AlreadyAttached = 28,      // the database is attached already
    Interrupted = 29,          // interrupted through sqlite3_interrupt
    MetaDataSchemaMismatch =
        46, // attach: connection of another schema to a meta-data multi-connection
    PerformanceSchemaMismatch = 47, // attach: the same for a performance-data multi-connection
    DatabaseGone = 51,              // the database went away while it was being registered
    UnsupportedSchemaKind = 81,     // the connection's schema type has no such operation
    ValueIsNull = 87,               // a typed column reader met NULL
    ConstraintViolated = 92, // a step answered SQLITE_CONSTRAINT; unresolved foreign keys at commit
    IntegrityCheckFailed = 97,            // PRAGMA integrity_check found damage
    OpenFailed = 98,                      // a database could not be opened
    CloseFailed = 99,                     // closing the connection failed
    NotOpen = 100,                        // the connection is not open
    DirectoryCreationFailed = 109,        // the database's folder could not be created
    NoLibrarian = 110,                    // the database has no librarian
    UnsupportedDatabaseType = 111,        // a pool of an unknown EDatabaseType
    UnsupportedSchemaType = 112,          // a pool of an unknown schema type
    NoConnectionsInMultiConnection = 113, // a statement on a multi-connection without connections
    LeaseFailed = 114,                    // no connection could be leased
    BackendMismatch = 118,   // a database of another backend for the multi-connection pool
    AlreadyRegistered = 119, // the database is registered with the multi-connection pool
    ListPathInvalid = 115,   // a list path text or name that cannot be joined or split
    LibrarianGone = 117,     // the notifying librarian is gone
    NotSharedObject = 127,   // a row or the librarian is not held by a shared pointer
};

} // namespace librarian
