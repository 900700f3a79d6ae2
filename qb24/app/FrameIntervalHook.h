// The scene graph's minimum interval between frames, as the unit's Qt Quick build takes it through
// its hook qsgSetFrameInterval (ms; -1 restores the default). The Qt Quick of a desktop has no such
// hook: here the call only records the interval, which the main window's eco mode sets and tests
// read. Any thread.
#pragma once

void qsgSetFrameInterval(int interval);
// The interval last set (-1 before any call).
int qsgFrameInterval();
