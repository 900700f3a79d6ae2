// librarian::MetaDataBase<T>: the common interface of the two side tables of a track's
// properties (MetaData and MetaDataInteger); it carries no data. Used with its row class.
#pragma once

namespace librarian {

template <class T>
class MetaDataBase
{
public:
    virtual ~MetaDataBase() = default;
};

} // namespace librarian
