#include "app/FrameIntervalHook.h"

#include <atomic>

namespace {
std::atomic<int> g_frameInterval{-1};
} // namespace

void qsgSetFrameInterval(int interval)
{
    g_frameInterval.store(interval);
}

int qsgFrameInterval()
{
    return g_frameInterval.load();
}
