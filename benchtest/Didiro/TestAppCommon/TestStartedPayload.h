// TestStartedPayload: the payload record of "NID_TEST_STARTED" (made reference counted by
// LWrapper).
#pragma once

#include "Utilities/Storage/StringT.h"

namespace NX {

struct TestStartedPayload
{
    String testId;
};

} // namespace NX
