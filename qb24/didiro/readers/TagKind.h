// Tells which of the three tag kinds that carry extended fields (ID3v2, MP4, Xiph comment) a
// TagLib tag is. Any thread.
#pragma once

#include <optional>
#include <variant>

namespace TagLib {
class Tag;
namespace ID3v2 {
class Tag;
}
namespace MP4 {
class Tag;
}
namespace Ogg {
class XiphComment;
}
} // namespace TagLib

// Index 0 ID3v2, 1 MP4, 2 Xiph comment.
using TagKind = std::variant<TagLib::ID3v2::Tag*, TagLib::MP4::Tag*, TagLib::Ogg::XiphComment*>;

// The tag as its concrete kind; empty for null or any other kind.
std::optional<TagKind> tagKindOf(TagLib::Tag* tag);
