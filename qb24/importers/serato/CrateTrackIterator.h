// SeratoDB::CrateTrackIterator: walks the "otrk" records of a Serato crate file and yields the
// track path ("ptrk", made absolute against the drive root) of each. Owns its stream reader; a
// crate file without any track path gives an invalid iterator. Used on the importer job's thread.
#pragma once

#include "importers/serato/StreamReader.h"

#include <memory>

namespace SeratoDB {

class CrateTrackIterator
{
public:
    explicit CrateTrackIterator(std::unique_ptr<StreamReader> reader);

    bool isValid() const { return m_reader != nullptr; }
    // Reads the next track path; false at the end of the file.
    bool next();
    const QString& current() const { return m_current; }

private:
    std::unique_ptr<StreamReader> m_reader;
    QString m_current;
};

} // namespace SeratoDB
