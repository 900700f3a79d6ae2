#include "app/ProcessExitCode.h"

#include <atomic>

namespace {

std::atomic<int> g_exitCode{0};

} // namespace

int processExitCode()
{
    return g_exitCode.load();
}

void setProcessExitCode(int exitCode)
{
    g_exitCode.store(exitCode);
}
