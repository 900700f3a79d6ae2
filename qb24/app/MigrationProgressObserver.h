// MigrationProgressObserver: while the client starts, shows "Migrating Database to latest version"
// on the start-up progress sink whenever a library database reports migration progress. Made on
// the main thread by the client's initialisation and kept until it ends; the notifications come
// on the migrating thread and reach the sink on the main thread (one dropped when the observer
// is gone by then).
#pragma once

#include "statemap/base/Notifier.h"

#include <QObject>

#include <memory>

class IProgressInterface;

namespace librarian {
namespace DatabaseMigrationNotification {
struct Progress;
}
} // namespace librarian

class MigrationProgressObserver : public QObject, public zul::Notifier::Observer
{
    Q_OBJECT

public:
    static const char* const kStatusMessage;

    // Subscribes to the notifier (once); a null notifier or sink makes an observer that does
    // nothing.
    MigrationProgressObserver(const std::shared_ptr<zul::Notifier>& notifier,
                              IProgressInterface* sink);
    ~MigrationProgressObserver() override;

    void onProgress(const librarian::DatabaseMigrationNotification::Progress& notification);

private:
    void showStatus();

    IProgressInterface* m_sink;
};
