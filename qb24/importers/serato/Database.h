// SeratoDB::Database: the Serato library of one drive (its "_Serato_" folder): the track database
// "database V2" read through a TrackIterator and the crate tree from "neworder.pref" and the
// crate files of "Subcrates". Paths in the files are taken relative to the base directory (the
// drive root). Movable; used on the importer job's thread.
#pragma once

#include "importers/serato/CrateNode.h"
#include "importers/serato/TrackIterator.h"

#include <QtCore/QDir>

#include <memory>

namespace SeratoDB {

class Database
{
public:
    static constexpr const char* kFolderName = "_Serato_";
    static constexpr const char* kTracksFileName = "database V2";

    // A database of a Serato folder that does not exist has no tracks and no crates.
    Database(const QDir& seratoFolder, const QDir& baseDirectory);

    // The database of a Serato folder with its crate tree read, and whether its "database V2"
    // holds any track with a path.
    static Database open(const QDir& seratoFolder, const QDir& baseDirectory);

    // A new iterator over "database V2" (invalid when the file is missing, "Main tracks
    // collection doesn't exist", or holds no valid track).
    TrackIterator tracks() const;
    bool hasTracks() const { return m_hasTracks; }
    // Fills the crate tree from "neworder.pref": each "[crate]<name>" line whose crate file
    // exists, in file order.
    void readCrates();
    // The iterator over one crate file's tracks, its paths taken against `baseDirectory`.
    static CrateTrackIterator readCrateFile(const QString& crateFilePath,
                                            const QDir& baseDirectory);

    const QDir& seratoFolder() const { return m_seratoFolder; }
    const QDir& baseDirectory() const { return m_baseDirectory; }
    const CrateNode& crates() const { return *m_root; }

private:
    QDir m_seratoFolder;
    QDir m_baseDirectory;
    std::unique_ptr<CrateNode> m_root;
    bool m_hasTracks = false;
};

} // namespace SeratoDB
