// Fixed texts and addresses of the application shell: the keys and the message of the
// single-instance guard, the quit-reason file read by the unit's start scripts, the network
// services that every unit offers and the view shown in place of a QML view that fails to load.
// Read-only; usable from any thread.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace tables {

// Environment variable that replaces the base key of the single-instance guard, so that
// separate copies of the program (parallel tests) do not exclude each other.
constexpr const char kInstanceKeyVariable[] = "QB24_INSTANCE_KEY";
// Base key of the single-instance guard when the variable is not set.
constexpr const char kDefaultInstanceKeyBase[] = "Zul.Brellix";
// Suffixes from which the guard derives the keys of its semaphore and its shared memory.
constexpr const char kInstanceSemaphoreKeySuffix[] = "_memLockKey";
constexpr const char kInstanceSharedMemoryKeySuffix[] = "_sharedmemKey";
// Warning logged by a second start while another instance holds the guard.
constexpr const char kSecondInstanceMessage[] = "A version of Tarnvale is already running";

// The unit's path of the quit-reason file: the reason's name in UTF-8, without a line end.
constexpr const char kQuitReasonFileUnitPath[] = "/tmp/korvel-quit-reason";

// The guard's base key: the value of kInstanceKeyVariable when set and not empty, else
// kDefaultInstanceKeyBase.
QString instanceKeyBase();

// The quit-reason file as a local file URL, under the platform root prefix when one is set
// ("file:///tmp/korvel-quit-reason" on the unit).
QUrl quitReasonFile();

// The services every unit offers, always first and in this order: "StateMap", "Broadcast".
const QStringList& baseNetworkServices();

// The view shown with the collected error messages when a QML view fails to load.
const QUrl& qmlErrorView();

} // namespace tables
