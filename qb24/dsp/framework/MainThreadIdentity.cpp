#include "dsp/framework/MainThreadIdentity.h"

namespace {

// Static initialisation runs on the thread that starts the program.
const std::thread::id s_mainThread = std::this_thread::get_id();

} // namespace

std::thread::id mainThreadIdentity()
{
    return s_mainThread;
}

bool isMainThread()
{
    return std::this_thread::get_id() == s_mainThread;
}
