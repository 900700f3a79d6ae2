#include "testsupport/JackServer.h"

#include <QCoreApplication>
#include <QUuid>

namespace qbtest {

JackServer::JackServer()
    : m_name(QStringLiteral("qbtest-") + QUuid::createUuid().toString(QUuid::Id128).left(12))
{}

JackServer::~JackServer()
{
    stop();
}

bool JackServer::start(int sampleRate, int periodFrames, int playbackChannels, int captureChannels)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("jackd"),
                    {QStringLiteral("--no-realtime"), QStringLiteral("-n"), m_name,
                     QStringLiteral("-d"), QStringLiteral("dummy"), QStringLiteral("-r"),
                     QString::number(sampleRate), QStringLiteral("-p"),
                     QString::number(periodFrames), QStringLiteral("-P"),
                     QString::number(playbackChannels), QStringLiteral("-C"),
                     QString::number(captureChannels)});
    if (!m_process.waitForStarted(10000))
        return false;
    // jack_wait blocks until the server accepts clients (or gives up after the timeout).
    QProcess wait;
    wait.start(QStringLiteral("jack_wait"), {QStringLiteral("-s"), m_name, QStringLiteral("-w"),
                                             QStringLiteral("-t"), QStringLiteral("15")});
    if (!wait.waitForFinished(20000) || wait.exitCode() != 0)
        return false;
    qputenv("JACK_DEFAULT_SERVER", m_name.toUtf8());
    return true;
}

void JackServer::stop()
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
