// Fuzz target: "Serato Markers2" data in its three forms (the first byte chooses the form).
#include "importers/serato/SeratoMarkersDecoder.h"

#include <QLoggingCategory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
        return true;
    }();
    (void)quiet;
    if (size == 0)
        return 0;
    const auto form = static_cast<SeratoMarkersForm>(data[0] % 3);
    readSeratoMarkers(form, reinterpret_cast<const char*>(data + 1), size - 1);
    return 0;
}
