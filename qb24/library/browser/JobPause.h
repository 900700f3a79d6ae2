// pauseUnlessAborted: the pause of a drive job between two attempts, cut short when the job is
// asked to abort. On the job's worker thread.
#pragma once

#include "library/jobs/Job.h"

#include <algorithm>
#include <chrono>
#include <thread>

// Sleeps for the time unless the job is asked to abort first; false when it was.
inline bool pauseUnlessAborted(const Job& job, std::chrono::milliseconds time)
{
    const auto end = std::chrono::steady_clock::now() + time;
    while (!job.abortFlag()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end)
            return true;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            end - now, std::chrono::milliseconds(10)));
    }
    return false;
}
