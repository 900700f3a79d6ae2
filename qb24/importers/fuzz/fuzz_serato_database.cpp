// Fuzz target: a Serato "database V2" and crate files read through the library scan.
#include "importers/fuzz/FuzzInput.h"
#include "importers/serato/LibraryScan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput database(data, size, QStringLiteral("_Serato_/database V2"));
    FuzzInput crate(data, size, QStringLiteral("_Serato_/Subcrates/A.crate"));
    const QDir root(FuzzInput::driveRoot());
    const ForeignPath paths({root.path()});
    const SeratoDB::LibraryScan::Result result = SeratoDB::LibraryScan::read(
        {{QDir(root.filePath(QStringLiteral("_Serato_"))), root}}, paths);
    SeratoDB::CrateTrackIterator tracks = SeratoDB::Database::readCrateFile(crate.path(), root);
    for (bool more = tracks.isValid(); more; more = tracks.next()) {
    }
    return 0;
}
