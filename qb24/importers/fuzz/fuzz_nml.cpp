// Fuzz target: a Traktor collection file.
#include "importers/fuzz/FuzzInput.h"
#include "importers/traktor/NmlReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size, QStringLiteral("collection.nml"));
    TraktorCollection collection;
    QString error;
    NmlReader::read(input.path(), QLatin1String(NmlReader::kDefaultCompany),
                    ForeignPath({FuzzInput::driveRoot()}), collection, error);
    return 0;
}
