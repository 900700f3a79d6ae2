#include "testsupport/DBusDaemon.h"

namespace qbtest {

DBusDaemon::DBusDaemon() = default;

DBusDaemon::~DBusDaemon()
{
    stop();
}

bool DBusDaemon::start()
{
    const QByteArray config =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n"
        "  <type>session</type>\n"
        "  <listen>unix:dir=" +
        m_dir.path().toUtf8() +
        "</listen>\n"
        "  <auth>EXTERNAL</auth>\n" +
        (m_serviceDirectory.isEmpty()
             ? QByteArray()
             : "  <servicedir>" + m_serviceDirectory.toUtf8() + "</servicedir>\n") +
        "  <policy context=\"default\">\n"
        "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
        "    <allow eavesdrop=\"true\"/>\n"
        "    <allow own=\"*\"/>\n"
        "  </policy>\n"
        "</busconfig>\n";
    if (!m_dir.writeFile(QStringLiteral("bus.conf"), config))
        return false;
    m_process.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--config-file=") + m_dir.filePath(QStringLiteral("bus.conf")),
                     QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!m_process.waitForStarted(10000))
        return false;
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(10000))
            return false;
    }
    m_address = QString::fromUtf8(m_process.readLine()).trimmed();
    return !m_address.isEmpty();
}

void DBusDaemon::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

} // namespace qbtest
