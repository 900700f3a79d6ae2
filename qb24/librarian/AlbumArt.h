// librarian::AlbumArt: the row class of table AlbumArt, which keeps each distinct cover picture
// of a library database once (tracks point to it through their idAlbumArt column). Columns, in
// column-table order: id (generated key), hash (indexed, not unique) and albumArt (the encoded
// picture). A plain object owned by whoever made it; used by one thread at a time.
#pragma once

#include "librarian/MappingClass.h"
#include "librarian/Value.h"
#include "librarian/ValuePrimaryKey.h"

#include <cstddef>
#include <string>
#include <vector>

namespace librarian {

class AlbumArt : public MappingClass<AlbumArt>
{
public:
    static const std::string kTableName;
    static const std::string kId;
    static const std::string kHash;
    static const std::string kAlbumArt;
    // Statement cache id of the lookup by hash.
    static constexpr int kFindByHashId = 25;

    // id NULL and marked for generation, empty hash and picture; nothing marked changed.
    AlbumArt();
    AlbumArt(const AlbumArt& other) = default;
    AlbumArt& operator=(const AlbumArt& other) = default;
    ~AlbumArt() override;

    static const ColumnTable& columnTable();

    // The id of the first row whose hash is `hash`: 0 with the id, 9 when no row has it, or the
    // failure of preparing, binding, stepping or reading (the id is written only on 0).
    static int findIdByHash(const std::string& hash, DatabaseConnectionInterface& connection,
                            long long& id);

    ValuePrimaryKey<long long> id;
    Value<std::string> hash;
    Value<std::vector<unsigned char>> albumArt;
};

// The album-art hash of a picture's bytes, as library files store it: the SHA-1 digest's five
// 32-bit words in order, each in lower-case hexadecimal of at least two digits, without
// separators. No bytes give the empty text.
std::string albumArtHash(const unsigned char* bytes, std::size_t length);

} // namespace librarian
