#include "app/ProcessAffinity.h"

#include "tables/LoggingCategories.h"

#include <cerrno>
#include <cstring>

#include <sched.h>

bool restrictProcessToCpu(int cpu)
{
    if (cpu < 0 || cpu >= CPU_SETSIZE) {
        qCWarning(lcThread) << "Failed to set process affinity!"
                            << "no CPU" << cpu;
        return false;
    }
    cpu_set_t mask;
    CPU_ZERO(&mask);
    CPU_SET(cpu, &mask);
    if (sched_setaffinity(0, sizeof(mask), &mask) != 0) {
        qCWarning(lcThread) << "Failed to set process affinity!" << std::strerror(errno);
        return false;
    }
    qCDebug(lcThread).noquote()
        << QStringLiteral("Successfully set process affinity to CPU %1.").arg(cpu);
    return true;
}
