#include "SqliteShell.h"

#include <QtCore/QElapsedTimer>

namespace qbtest {

namespace {
const QByteArray kMarker = "--qbtest-shell-done--";
} // namespace

SqliteShell::SqliteShell(int timeoutMs) : m_timeoutMs(timeoutMs)
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

SqliteShell::~SqliteShell()
{
    stop();
}

bool SqliteShell::start(const QString& databasePath)
{
    m_process.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), databasePath});
    if (!m_process.waitForStarted(m_timeoutMs))
        return false;
    return !run(QStringLiteral(".timeout 0")).isNull();
}

QString SqliteShell::run(const QString& sql)
{
    if (m_process.state() != QProcess::Running)
        return QString();
    m_process.write(sql.toUtf8() + "\n.print " + kMarker + "\n");
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const int end = m_output.indexOf(kMarker);
        if (end >= 0) {
            const QByteArray answer = m_output.left(end);
            m_output.remove(0, end + kMarker.size());
            if (m_output.startsWith('\n'))
                m_output.remove(0, 1);
            const QString text = QString::fromUtf8(answer).trimmed();
            return text.isNull() ? QStringLiteral("") : text;
        }
        const qint64 left = m_timeoutMs - clock.elapsed();
        if (left <= 0 || m_process.state() != QProcess::Running)
            return QString();
        if (m_process.waitForReadyRead(int(left)))
            m_output += m_process.readAll();
    }
}

void SqliteShell::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(m_timeoutMs)) {
        m_process.kill();
        m_process.waitForFinished(m_timeoutMs);
    }
}

} // namespace qbtest
