// librarian::EDatabaseType: the kind of a library database, one flag each; masks combine them.
// Each kind has a meta-data file and a performance-data file in its database's root folder.
#pragma once

namespace librarian {

enum EDatabaseType : int {
    MainDatabase = 1,       // main library of a drive: "m.db" / "p.db"
    FileSystemDatabase = 2, // file-system browsing: "fsm.db" / "fsp.db"
    ITunesDatabase = 4,     // "itm.db" / "itp.db"
    SeratoDatabase = 8,     // one per device: "sm.db" / "sp.db"
    TraktorDatabase = 16,   // "trm.db" / "trp.db"
    StreamingDatabase = 32, // "stm.db" / "stp.db"
    RekordboxDatabase = 64, // "rbm.db" / "rbp.db"
    AllButStreaming = 95,
};

// Schema types of connections and pools.
enum ESchemaType : int {
    MetaDataSchema = 0,
    PerformanceDataSchema = 1,
};

// The file name of a database kind for a schema type; null for an unknown kind or schema type.
inline const char* databaseFileName(int type, int schemaType)
{
    const char* meta = nullptr;
    const char* performance = nullptr;
    switch (type) {
    case MainDatabase:
        meta = "m.db";
        performance = "p.db";
        break;
    case FileSystemDatabase:
        meta = "fsm.db";
        performance = "fsp.db";
        break;
    case ITunesDatabase:
        meta = "itm.db";
        performance = "itp.db";
        break;
    case SeratoDatabase:
        meta = "sm.db";
        performance = "sp.db";
        break;
    case TraktorDatabase:
        meta = "trm.db";
        performance = "trp.db";
        break;
    case StreamingDatabase:
        meta = "stm.db";
        performance = "stp.db";
        break;
    case RekordboxDatabase:
        meta = "rbm.db";
        performance = "rbp.db";
        break;
    default: return nullptr;
    }
    if (schemaType == MetaDataSchema)
        return meta;
    if (schemaType == PerformanceDataSchema)
        return performance;
    return nullptr;
}

} // namespace librarian
