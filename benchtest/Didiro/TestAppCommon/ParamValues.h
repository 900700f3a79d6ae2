// ParamValues: a packed list of qualified parameter values ([value, ID, qualifier] triples) in
// one Variant. Its entry access, lookup and update come with the parameter containers; here it is
// the Variant it is built on, so that it can already travel wrapped in LWrapper.
#pragma once

#include "Utilities/Storage/Variant.h"

namespace NX {

class ParamValues : public Variant
{
public:
    ParamValues() = default;
    ParamValues(const ParamValues& other) = default;
    ParamValues& operator=(const ParamValues& other) = default;
    ~ParamValues() override = default;
};

} // namespace NX
