// Restricting the whole process to one CPU at start-up (threads created later inherit the mask
// unless they pin themselves). A failure is logged and the program goes on. Main thread, before
// other threads start.
#pragma once

// Sets the calling thread's CPU mask to `cpu` alone. On failure logs "Failed to set process
// affinity!" (category "zul.thread") and returns false.
bool restrictProcessToCpu(int cpu);
