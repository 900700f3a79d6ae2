// Pinning the calling thread to one CPU. Called from the bodies of worker threads that must run
// on one CPU, on their own thread.
#pragma once

namespace zul {

// Pins the calling thread to the CPU cpu modulo the number of CPUs online. A failure (a CPU the
// thread may not use, missing permission) is logged in "zul.thread" and otherwise ignored; the
// result tells whether the thread is now pinned to that CPU.
bool setCpuAffinity(int cpu);

} // namespace zul
