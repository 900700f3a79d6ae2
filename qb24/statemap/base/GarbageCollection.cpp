#include "statemap/base/GarbageCollection.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <cerrno>
#include <chrono>
#include <system_error>

namespace zul {

namespace {

std::atomic<GarbageCollection*> g_collector{nullptr};

// Destroys an object whose last reference is gone. Qt objects that live in another running
// thread are deleted by that thread's event loop. Under the shutdown rule, objects of the main
// thread are deleted on the calling thread since the main event loop no longer runs.
void destroyNow(Irefcounted* obj, bool stoppingRule)
{
    QObject* q = dynamic_cast<QObject*>(obj);
    if (!q) {
        delete obj;
        return;
    }
    QThread* t = q->thread();
    QCoreApplication* app = QCoreApplication::instance();
    const bool other = t && t != QThread::currentThread() && t->isRunning();
    const bool inMain = app && t == app->thread();
    const bool later = stoppingRule ? (other && app && !inMain) : other;
    if (later)
        q->deleteLater();
    else
        delete obj;
}

} // namespace

namespace detail {

void handOverLastReference(Irefcounted* obj, bool clearAlive) noexcept
{
    if (clearAlive) {
        refcounted* standard = obj->standardRefcounted();
        WeakReferenceHandle handle;
        WeakReferenceBlock* block = nullptr;
        if (standard) {
            block = standard->rawWeakReferenceBlock();
        } else {
            handle = obj->weakReferenceBlock();
            block = handle.block();
        }
        if (block) {
            // Weak pointers stop handing the object out, unless somebody took a new strong
            // reference meanwhile (the caller's own reference is still counted here).
            block->lockGuard();
            int32_t one = 1;
            if (block->alive.compare_exchange_strong(one, 0) && standard &&
                standard->refCount() > 1)
                block->alive.store(1);
            block->unlockGuard();
        }
    }
    refptr<Irefcounted> holder(obj, adoptRef);
    if (GarbageCollection* gc = GarbageCollection::instance())
        gc->collect(holder);
    else
        GarbageCollection::destroyObject(holder, true);
}

} // namespace detail

GarbageCollection::GarbageCollection(int periodMs) : Thread(0), m_period(periodMs) {}

GarbageCollection::~GarbageCollection()
{
    stop();
    GarbageCollection* self = this;
    g_collector.compare_exchange_strong(self, nullptr);
    drain(false, false);
}

GarbageCollection* GarbageCollection::instance()
{
    return g_collector.load();
}

void GarbageCollection::setInstance(GarbageCollection* collector)
{
    g_collector.store(collector);
}

void GarbageCollection::collect(refptr<Irefcounted>& holder)
{
    if (!holder)
        return;
    if (m_stopping.load()) {
        destroyObject(holder, true);
        return;
    }
    Entry* e = new Entry{holder.detach(), std::clock(), m_head.load()};
    while (!m_head.compare_exchange_weak(e->next, e)) {
    }
    if (m_pending.fetch_add(1) >= BacklogThreshold) {
        if (m_raised.exchange(1) == 0)
            setPriority(5);
    }
}

bool GarbageCollection::destroyObject(refptr<Irefcounted>& holder, bool immediate)
{
    Irefcounted* obj = holder.detach();
    if (!obj)
        return false;
    // The final decrement and the marking of the block happen inside the block's guard, so a
    // weak pointer either took its reference before (and the object lives on) or sees it dead.
    WeakReferenceHandle handle = obj->weakReferenceBlock();
    WeakReferenceBlock* block = handle.block();
    if (block)
        block->lockGuard();
    const int32_t before = obj->decrementRefCount();
    if (before == 1 && block) {
        block->alive.store(0);
        block->object.store(nullptr);
    }
    if (block)
        block->unlockGuard();
    handle.reset();
    if (before != 1)
        return false;
    destroyNow(obj, immediate);
    return true;
}

bool GarbageCollection::processPending(bool paced)
{
    return drain(paced, !paced);
}

bool GarbageCollection::drain(bool paced, bool stoppingRule)
{
    Entry* list = m_head.exchange(nullptr);
    // Newest first as taken; handle the oldest first.
    Entry* reversed = nullptr;
    while (list) {
        Entry* next = list->next;
        list->next = reversed;
        reversed = list;
        list = next;
    }
    int32_t processed = 0;
    while (reversed) {
        Entry* e = reversed;
        reversed = e->next;
        if (paced) {
            // An entry waits up to one period, less the processor time of the whole process
            // since it was released (a second of processor time or more: no pause).
            const std::clock_t now = std::clock();
            const double x = 1.0 - double(now - e->released) / double(CLOCKS_PER_SEC);
            if (x > 0 && !isStopRequested())
                pause(int(m_period * x));
        }
        refptr<Irefcounted> holder(e->object, adoptRef);
        destroyObject(holder, stoppingRule);
        delete e;
        ++processed;
    }
    if (m_raised.exchange(0) == 1)
        setPriority(0);
    m_pending.fetch_sub(processed);
    return processed > 0;
}

void GarbageCollection::pause(int ms)
{
    if (ms <= 0)
        return;
    std::unique_lock<std::mutex> lock(mutex());
    condition().wait_for(lock, std::chrono::milliseconds(ms), [this] { return isStopRequested(); });
}

bool GarbageCollection::stop()
{
    m_stopping.store(true);
    if (isCurrentThread())
        throw std::system_error(EDEADLK, std::generic_category(),
                                "boost thread: trying joining itself");
    Thread::stop();
    processPending(false);
    return true;
}

void GarbageCollection::run()
{
    QThread::currentThread()->setObjectName(QStringLiteral("Garbage"));
    for (;;) {
        if (isStopRequested())
            return;
        const bool processed = processPending(true);
        if (isStopRequested())
            return;
        if (processed)
            continue;
        pause(m_period);
    }
}

} // namespace zul
