#include "didiro/readers/TagKind.h"

#include <taglib/id3v2tag.h>
#include <taglib/mp4tag.h>
#include <taglib/xiphcomment.h>

std::optional<TagKind> tagKindOf(TagLib::Tag* tag)
{
    if (!tag)
        return std::nullopt;
    if (auto* id3 = dynamic_cast<TagLib::ID3v2::Tag*>(tag))
        return TagKind(id3);
    if (auto* mp4 = dynamic_cast<TagLib::MP4::Tag*>(tag))
        return TagKind(mp4);
    if (auto* xiph = dynamic_cast<TagLib::Ogg::XiphComment*>(tag))
        return TagKind(xiph);
    return std::nullopt;
}
