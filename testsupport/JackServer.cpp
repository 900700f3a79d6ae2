#include "testsupport/JackServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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
    // Servers of tests that share /dev/shm take turns; a test with a private /dev/shm (see
    // with-private-shm.sh) needs no turn.
    if (m_lockFile < 0 && qgetenv("QB_PRIVATE_SHM") != "1") {
        const QByteArray lockPath =
            (QDir::tempPath() + QStringLiteral("/qbtest-jack.lock")).toLocal8Bit();
        m_lockFile = ::open(lockPath.constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
        if (m_lockFile >= 0)
            ::flock(m_lockFile, LOCK_EX);
    }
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
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    if (m_lockFile >= 0) {
        ::close(m_lockFile);
        m_lockFile = -1;
    }
}

} // namespace qbtest
