// Fuzz target: an iTunes library property list.
#include "importers/fuzz/FuzzInput.h"
#include "importers/itunes/ITunesLibraryReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size, QStringLiteral("iTunes Library.xml"));
    ITunesLibrary library;
    QString error;
    ITunesLibraryReader::read(input.path(), ForeignPath({FuzzInput::driveRoot()}),
                              {QStringLiteral(".mp3")}, library, error);
    return 0;
}
