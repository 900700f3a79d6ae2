#include "testsupport/PlayerProcess.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QUuid>

#include <csignal>

namespace qbtest {

PlayerProcess::PlayerProcess(int timeoutMs) : m_timeoutMs(timeoutMs) {}

PlayerProcess::~PlayerProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
        m_process.waitForFinished(m_timeoutMs);
    }
}

QProcessEnvironment PlayerProcess::environment(const QString& dataRoot, const QString& jackServer)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QB24_ROOT"), dataRoot);
    env.insert(QStringLiteral("QB24_INSTANCE_KEY"),
               QStringLiteral("QB24.test.") + QUuid::createUuid().toString(QUuid::Id128));
    env.insert(QStringLiteral("QB24_PROPERTY_CONSOLE"), QStringLiteral("stdin"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("zul.brellix.info=true"));
    env.insert(QStringLiteral("JACK_DEFAULT_SERVER"), jackServer);
    env.insert(QStringLiteral("QB24_NETWORK_OFF"), QStringLiteral("1"));
    env.remove(QStringLiteral("QB24_QUIT_AFTER_START"));
    env.remove(QStringLiteral("BRELLIX_GUI_SKINS_DIRECTORY"));
    return env;
}

bool PlayerProcess::start(const QString& program, const QProcessEnvironment& env)
{
    return start(program, QStringList(), env);
}

bool PlayerProcess::start(const QString& program, const QStringList& arguments,
                          const QProcessEnvironment& env)
{
    m_output.clear();
    m_log.clear();
    m_process.setProcessEnvironment(env);
    m_process.start(program, arguments);
    return m_process.waitForStarted(m_timeoutMs);
}

bool PlayerProcess::waitForLog(const QString& text)
{
    QElapsedTimer timer;
    timer.start();
    while (!log().contains(text)) {
        if (m_process.state() == QProcess::NotRunning || timer.elapsed() > m_timeoutMs)
            return false;
        m_process.waitForReadyRead(100);
    }
    return true;
}

QString PlayerProcess::command(const QString& line)
{
    m_process.write((line + QLatin1Char('\n')).toUtf8());
    QElapsedTimer timer;
    timer.start();
    while (!m_output.contains('\n')) {
        if (m_process.state() == QProcess::NotRunning || timer.elapsed() > m_timeoutMs)
            return QString();
        m_process.waitForReadyRead(100);
        m_output += m_process.readAllStandardOutput();
    }
    const int end = m_output.indexOf('\n');
    const QString answer = QString::fromUtf8(m_output.left(end));
    m_output.remove(0, end + 1);
    return answer;
}

bool PlayerProcess::set(const QString& path, const QString& json)
{
    return command(QStringLiteral("set ") + path + QLatin1Char(' ') + json)
        .startsWith(QStringLiteral("ok"));
}

QString PlayerProcess::get(const QString& path)
{
    const QString answer = command(QStringLiteral("get ") + path);
    const QString prefix = QStringLiteral("= ") + path + QLatin1Char(' ');
    return answer.startsWith(prefix) ? answer.mid(prefix.size()) : QString();
}

bool PlayerProcess::waitForValue(const QString& path, const QString& fragment,
                                 const QString& failurePath)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < m_timeoutMs) {
        const QString answer = command(QStringLiteral("get ") + path);
        if (answer.contains(fragment))
            return true;
        if (answer.isEmpty())
            return false;
        if (!failurePath.isEmpty() && command(QStringLiteral("get ") + failurePath)
                                          .contains(QStringLiteral("\"state\":true")))
            return false;
        m_process.waitForReadyRead(50);
    }
    return false;
}

bool PlayerProcess::quit()
{
    command(QStringLiteral("set /Client/Quit {\"state\":true}"));
    const bool finished = m_process.waitForFinished(m_timeoutMs);
    if (!finished) {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
        m_process.waitForFinished(m_timeoutMs);
    }
    log();
    return finished;
}

QString PlayerProcess::log()
{
    m_log += QString::fromUtf8(m_process.readAllStandardError());
    return m_log;
}

} // namespace qbtest
