// SeratoDB::TrackIterator: walks the "otrk" records of a Serato "database V2" and yields those
// with a path, one TrackRecord at a time. Owns its stream reader; an iterator whose file held no
// record with a path ("Database has no valid tracks") is not valid. Used on the importer job's
// thread.
#pragma once

#include "importers/serato/StreamReader.h"
#include "importers/serato/TrackRecord.h"

#include <memory>

namespace SeratoDB {

class TrackIterator
{
public:
    // Skips the fields before the first record and reads it; a null reader gives an invalid
    // iterator.
    explicit TrackIterator(std::unique_ptr<StreamReader> reader);

    bool isValid() const { return m_reader != nullptr; }
    // Reads the next record with a path; false at the end of the file (the current record keeps
    // the last one read).
    bool next();
    const TrackRecord& current() const { return m_current; }

private:
    // Reads the 4-byte file size of "ufsb" and the header after it.
    void readFileSize(TrackRecord& record, FieldHeader& header);

    std::unique_ptr<StreamReader> m_reader;
    TrackRecord m_current;
};

} // namespace SeratoDB
