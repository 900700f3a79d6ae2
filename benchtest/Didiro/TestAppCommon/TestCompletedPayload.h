// TestCompletedPayload: the payload record of "NID_TEST_COMPLETED" (made reference counted by
// LWrapper).
#pragma once

#include "Utilities/Storage/StringT.h"

#include <cstdint>

namespace NX {

// The result of a test run (its values come with the test didiro).
typedef int32_t TestDidiroResult;

struct TestCompletedPayload
{
    String testId;
    TestDidiroResult result = 0;
};

} // namespace NX
