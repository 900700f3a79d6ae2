// The process-wide exit code that controller scripts may set while the player runs (0 until one
// does). main() uses it when the main loop ended with 0. Any thread.
#pragma once

int processExitCode();
void setProcessExitCode(int exitCode);
