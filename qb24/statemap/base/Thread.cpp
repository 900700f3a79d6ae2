#include "statemap/base/Thread.h"

#include "statemap/base/StateMapLogging.h"

#include <QDebug>

#include <algorithm>
#include <cerrno>
#include <cxxabi.h>
#include <cstdlib>
#include <sched.h>
#include <system_error>
#include <typeinfo>

namespace zul {

namespace {

std::mutex& initializerMutex()
{
    static std::mutex m;
    return m;
}

refptr<Thread::ThreadInitializer>& initializerSlot()
{
    static refptr<Thread::ThreadInitializer> slot;
    return slot;
}

QByteArray typeNameOf(const std::type_info& type)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QByteArray name = (status == 0 && demangled) ? QByteArray(demangled) : QByteArray(type.name());
    std::free(demangled);
    return name;
}

const char* priorityErrorText(int error)
{
    switch (error) {
    case ESRCH: return "No thread with the ID thread could be found.";
    case EINVAL:
        return "policy is not a recognized policy, or param does not make sense for the policy.";
    case EPERM:
        return "The caller does not have appropriate privileges to set the specified scheduling "
               "policy and parameters.";
    case EOPNOTSUPP:
        return "tempt was made to set the policy or scheduling parameters to an unsupported value";
    default: return "Failed to set thread priority";
    }
}

} // namespace

SchedulingParameters schedulingForLevel(int level, int fifoMin, int fifoMax)
{
    if (level <= 8)
        return {SCHED_BATCH, 0};
    const int m = std::min(fifoMax, 49);
    int priority = std::min(level * m / 11 + 1, m);
    priority = std::max(priority, fifoMin);
    return {SCHED_FIFO, priority};
}

SchedulingParameters schedulingForLevel(int level)
{
    return schedulingForLevel(level, sched_get_priority_min(SCHED_FIFO),
                              sched_get_priority_max(SCHED_FIFO));
}

bool setThreadPriority(pthread_t thread, int level)
{
    const SchedulingParameters p = schedulingForLevel(level);
    sched_param param{};
    param.sched_priority = p.priority;
    const int result = pthread_setschedparam(thread, p.policy, &param);
    if (result != 0) {
        // Real-time levels need privileges the program may not have; the thread then keeps
        // running with its current scheduling.
        qCWarning(lcThread()) << priorityErrorText(result) << "(priority level" << level << ")";
        return false;
    }
    return true;
}

void Thread::ThreadInitializer::threadStarted(int) {}
void Thread::ThreadInitializer::threadFinished(int) {}

Thread::Thread(int priorityLevel) : m_priorityLevel(priorityLevel) {}

Thread::~Thread()
{
    stop();
    std::unique_ptr<std::thread> t;
    {
        std::lock_guard<std::mutex> lock(m_nativeMutex);
        t = std::move(m_thread);
    }
    // A still joinable thread here (a thread destroying its own object) terminates the program,
    // as std::thread does.
    t.reset();
}

void Thread::start()
{
    stop();
    std::lock_guard<std::mutex> startLock(m_startMutex);
    m_state.store(Starting);
    m_stopRequested.store(false);
    std::unique_ptr<std::thread> t;
    try {
        t = std::make_unique<std::thread>(&Thread::threadMain, this);
    } catch (...) {
        m_state.store(Idle);
        throw;
    }
    {
        std::lock_guard<std::mutex> lock(m_nativeMutex);
        if (m_thread && m_thread->joinable())
            std::terminate();
        m_thread = std::move(t);
    }
    m_state.fetch_add(1);
}

bool Thread::stop()
{
    if (m_state.load() == Idle)
        return true;
    try {
        // Waits for a start() in progress on another thread.
        {
            std::lock_guard<std::mutex> startLock(m_startMutex);
        }

        std::unique_lock<std::mutex> nativeLock(m_nativeMutex);
        if (m_state.load() == Finished && (!m_thread || !m_thread->joinable()))
            return true;
        if (m_thread) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_stopRequested.store(true);
            }
            m_condition.notify_all();
            if (m_thread->get_id() == std::this_thread::get_id())
                throw std::system_error(EDEADLK, std::generic_category(),
                                        "boost thread: trying joining itself");
            std::unique_ptr<std::thread> t = std::move(m_thread);
            nativeLock.unlock();
            if (t->joinable())
                t->join();
        }
        m_state.store(Idle);
    } catch (const std::exception& e) {
        qWarning() << "caught exception stopping the thread"
                   << typeNameOf(typeid(*this)).constData() << e.what();
    } catch (...) {
        qWarning() << "caught exception stopping the thread"
                   << typeNameOf(typeid(*this)).constData();
    }
    return true;
}

bool Thread::isStopRequested() const
{
    return m_stopRequested.load();
}

void Thread::setPriority(int level)
{
    {
        std::lock_guard<std::mutex> lock(m_nativeMutex);
        if (m_thread && m_thread->joinable())
            setThreadPriority(m_thread->native_handle(), level);
    }
    m_priorityLevel.store(level);
}

bool Thread::isCurrentThread() const
{
    std::lock_guard<std::mutex> lock(m_nativeMutex);
    return m_thread && m_thread->get_id() == std::this_thread::get_id();
}

void Thread::setThreadInitializer(const refptr<ThreadInitializer>& initializer)
{
    refptr<ThreadInitializer> old;
    std::lock_guard<std::mutex> lock(initializerMutex());
    old = initializerSlot();
    initializerSlot() = initializer;
}

refptr<Thread::ThreadInitializer> Thread::threadInitializer()
{
    std::lock_guard<std::mutex> lock(initializerMutex());
    return initializerSlot();
}

void Thread::threadMain()
{
    // Wait until start() has stored the native thread object (start() holds the mutex until
    // then), so that stop() and setPriority() always find it.
    {
        std::lock_guard<std::mutex> startLock(m_startMutex);
    }
    setThreadPriority(pthread_self(), m_priorityLevel.load());

    const int tag = m_initializerTag.load();
    if (refptr<ThreadInitializer> init = threadInitializer())
        init->threadStarted(tag);

    try {
        run();
    } catch (...) {
        qWarning() << "general exception in _run()";
    }

    int started = Started;
    m_state.compare_exchange_strong(started, Finished);

    if (refptr<ThreadInitializer> init = threadInitializer())
        init->threadFinished(tag);
}

} // namespace zul
