// TerminationSignals: turns SIGINT and SIGTERM into a close request to the application object,
// which the player treats like a window close (it requests the quit property, so the player
// shuts down in order and saves its state). The signal handler only writes one byte to a pipe;
// the close request is posted from the main thread's event loop. Once the quit is under way (the
// event loop has ended, the state is being saved) a repeated signal only says so on standard
// error: the handlers stay until the object goes, after the state is saved. Install on the main
// thread.
#pragma once

#include <QObject>

class QSocketNotifier;

class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    // Installs the handlers; the previous ones come back when the object goes.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // From now on a signal only reports that the quit is under way.
    static void setQuitUnderWay();

private:
    void onSignal();

    QSocketNotifier* m_notifier = nullptr;
};
