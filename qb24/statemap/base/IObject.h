// zul::IObject: root interface of the node object model (nodes and their attributes).
#pragma once

namespace zul {

class IObject
{
public:
    virtual ~IObject() = default;
};

} // namespace zul
