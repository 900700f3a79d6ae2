// Fuzz target: a Rekordbox XML library export.
#include "importers/fuzz/FuzzInput.h"
#include "importers/rekordbox/RekordboxXmlReader.h"
#include "importers/rekordbox/SupportedFileTypesPattern.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size, QStringLiteral("rekordbox.xml"));
    RekordboxXmlLibrary library;
    QString error;
    RekordboxXmlReader::read(input.path(), ForeignPath({FuzzInput::driveRoot()}),
                             SupportedFileTypesPattern::regExp({QStringLiteral("mp3")}), library,
                             error);
    return 0;
}
