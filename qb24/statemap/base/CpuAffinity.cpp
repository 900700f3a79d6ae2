#include "statemap/base/CpuAffinity.h"

#include "statemap/base/StateMapLogging.h"

#include <QDebug>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace zul {

bool setCpuAffinity(int cpu)
{
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    if (online < 1)
        online = 1;
    const int target = int(((long(cpu) % online) + online) % online);

    cpu_set_t set;
    CPU_ZERO(&set);
    if (target < CPU_SETSIZE)
        CPU_SET(target, &set);
    const pthread_t self = pthread_self();
    if (pthread_setaffinity_np(self, sizeof(set), &set) != 0) {
        qCWarning(lcThread()) << "Failed setting CPU Affinity" << target;
        return false;
    }
    cpu_set_t check;
    CPU_ZERO(&check);
    if (pthread_getaffinity_np(self, sizeof(check), &check) != 0) {
        qCWarning(lcThread()) << "Failed retrieving CPU Affinity";
        return false;
    }
    qCDebug(lcThread()) << "CPU Affinity set to:" << target;
    return CPU_ISSET(target, &check) && CPU_COUNT(&check) == 1;
}

} // namespace zul
