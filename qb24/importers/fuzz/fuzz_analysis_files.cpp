// Fuzz target: a Rekordbox analysis file pair. The first four bytes (big-endian) give the length
// of the ".DAT" file, which the following bytes hold; the rest is its ".EXT" twin.
#include "importers/fuzz/FuzzInput.h"
#include "importers/rekordbox/PDBReader.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const std::size_t declared = std::size_t{data[0]} << 24 | std::size_t{data[1]} << 16 |
                                 std::size_t{data[2]} << 8 | std::size_t{data[3]};
    const std::size_t datSize = std::min(declared, size - 4);
    FuzzInput dat(data + 4, datSize, QStringLiteral("PIONEER/USBANLZ/P001/ANLZ0000.DAT"));
    FuzzInput ext(data + 4 + datSize, size - 4 - datSize,
                  QStringLiteral("PIONEER/USBANLZ/P001/ANLZ0000.EXT"));
    PDBReader reader(FuzzInput::driveRoot());
    std::vector<AnalysisCue> cues;
    reader.readAnalysisCues(cues, QStringLiteral("/PIONEER/USBANLZ/P001/ANLZ0000.DAT"));
    std::sort(cues.begin(), cues.end(), compareAnalysisCues);
    return 0;
}
