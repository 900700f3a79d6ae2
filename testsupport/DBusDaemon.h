// A private D-Bus daemon for one test: started in its own temporary folder, stopped with the
// object. Tests point DBUS_SESSION_BUS_ADDRESS or DBUS_SYSTEM_BUS_ADDRESS at address() and
// register stand-in services on it. Created and destroyed on the test's thread.
#pragma once

#include "testsupport/TempDir.h"

#include <QProcess>
#include <QString>

namespace qbtest {

class DBusDaemon
{
public:
    DBusDaemon();
    ~DBusDaemon();
    // A folder of activation files ("<name>.service") through which the daemon starts services
    // on demand; set before start().
    void setServiceDirectory(const QString& folder) { m_serviceDirectory = folder; }
    // Starts the daemon and waits until it prints its address. False when it cannot start.
    bool start();
    void stop();
    QString address() const { return m_address; }

private:
    TempDir m_dir;
    QProcess m_process;
    QString m_address;
    QString m_serviceDirectory;
};

} // namespace qbtest
