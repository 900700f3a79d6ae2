// TestLogChangedPayload: the payload record of "NID_TEST_LOG_CHANGED" (made reference counted by
// LWrapper); a receiver that wants the log asks the test didiro for it.
#pragma once

#include "Utilities/Storage/StringT.h"

namespace NX {

struct TestLogChangedPayload
{
    String testId;
};

} // namespace NX
