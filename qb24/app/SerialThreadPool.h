// The process's serial thread pool: one worker, so that library tasks queued on it run strictly
// one after the other in the order queued. Any thread may ask for it; the application object
// shuts it down at exit.
#pragma once

class QThreadPool;

// The serial pool, created on first use (lock-free; when two threads race, one pool survives).
QThreadPool* serialThreadPool();

// When the pool exists: drops the tasks not yet started, waits for the running one and deletes
// the pool. A later serialThreadPool() creates a new one. Call from one thread at the end.
void shutdownSerialThreadPool();
