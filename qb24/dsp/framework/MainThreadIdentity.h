// The identity of the program's main thread, recorded by a static initialiser while the program
// starts (before any module exists). Any thread may read it.
#pragma once

#include <thread>

std::thread::id mainThreadIdentity();
// Whether the calling thread is the main thread.
bool isMainThread();
