// The resources compiled into the application library: the default skin ":/Skins/QB21/...", the
// splash screen ":/SplashScreen.qml" and the error page ":/QmlError.qml". Any thread.
#pragma once

// Makes the resources available (once per process; later calls do nothing).
void registerAppResources();
