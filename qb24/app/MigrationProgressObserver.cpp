#include "app/MigrationProgressObserver.h"

#include "app/IProgressInterface.h"
#include "librarian/DatabaseMigrationNotification.h"

#include <QMetaObject>
#include <QString>
#include <QThread>

const char* const MigrationProgressObserver::kStatusMessage =
    "Migrating Database to latest version";

MigrationProgressObserver::MigrationProgressObserver(const std::shared_ptr<zul::Notifier>& notifier,
                                                     IProgressInterface* sink)
    : m_sink(sink)
{
    if (notifier && sink)
        notifier->subscribe(this, &MigrationProgressObserver::onProgress);
}

MigrationProgressObserver::~MigrationProgressObserver()
{
    unsubscribeFromAll();
}

void MigrationProgressObserver::onProgress(
    const librarian::DatabaseMigrationNotification::Progress& /*notification*/)
{
    if (QThread::currentThread() == thread())
        showStatus();
    else
        QMetaObject::invokeMethod(
            this, [this] { showStatus(); }, Qt::QueuedConnection);
}

void MigrationProgressObserver::showStatus()
{
    // The sink shows a text once; repeating it changes nothing.
    if (m_sink)
        m_sink->setStatusMsg(QString::fromLatin1(kStatusMessage));
}
