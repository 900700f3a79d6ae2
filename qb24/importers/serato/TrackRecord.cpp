#include "importers/serato/TrackRecord.h"

#include <cstring>

namespace SeratoDB {

QString* TrackRecord::textField(const char* tag)
{
    static const struct
    {
        const char* tag;
        QString TrackRecord::*field;
    } kFields[] = {
        {"pfil", &TrackRecord::path},    {"tsng", &TrackRecord::title},
        {"tart", &TrackRecord::artist},  {"talb", &TrackRecord::album},
        {"tgen", &TrackRecord::genre},   {"tcom", &TrackRecord::comment},
        {"tlbl", &TrackRecord::label},   {"tcmp", &TrackRecord::composer},
        {"trmx", &TrackRecord::remixer}, {"tkey", &TrackRecord::key},
        {"tbpm", &TrackRecord::bpm},     {"tbit", &TrackRecord::bitrate},
        {"tlen", &TrackRecord::length},
    };
    for (const auto& entry : kFields) {
        if (std::memcmp(entry.tag, tag, 4) == 0)
            return &(this->*entry.field);
    }
    return nullptr;
}

} // namespace SeratoDB
