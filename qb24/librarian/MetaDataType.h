// The category numbers of a track's side-table properties: librarian::MetaDataType for the rows
// of table MetaData (texts and flags, value column "text") and librarian::MetaDataIntegerType
// for the rows of table MetaDataInteger (numbers, dates, times and flags, value column "value").
// The numbers are stored in the "type" column of those tables and must never change. Plain
// constants; any thread.
#pragma once

namespace librarian {

enum class MetaDataType : int {
    Title = 1,
    Artist = 2,
    Album = 3,
    Genre = 4,
    Comment = 5,
    Label = 6,
    Composer = 7,
    Remixer = 8,
    AlbumArtAddress = 9, // "image://brellix/..." address of the cover picture
    LengthText = 10,     // the length as display text, written together with the length
    Played = 12,         // boolean: the track has been played
    TrackTypeText = 13,  // the track type as text
    FurtherText14 = 14,
    Analyzed = 15,  // boolean: 0 or NULL means not analysed
    FileFound = 16, // boolean: false marks a missing file
    FurtherText17 = 17,
};

enum class MetaDataIntegerType : int {
    LastPlayed = 1,                   // time, seconds since 1970
    DateCreated = 2,                  // date, seconds since 1970
    DateAdded = 3,                    // date, seconds since 1970
    Key = 4,                          // musical key index, -1 none
    Rating = 5,                       // 0 to 100
    PackedMetaDataChanged = 6,        // boolean
    FurtherTime7 = 7,                 // time
    PackedPerformanceDataChanged = 8, // boolean
    FurtherTime9 = 9,                 // time
    PlayedIndicator = 10,             // 64-bit, compared with the database's current indicator
    AddedByBrowser = 11,              // boolean flag set by the browser controllers
    ControllerCompatibility = 12,     // 2 in a new track
};

} // namespace librarian
