#include "didiro/analysis/AnalysisManager.h"

#include "didiro/analysis/zulOfflineAnalysisProtocol.h"
#include "tables/LoggingCategories.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QThread>
#include <QUuid>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace P = zulOfflineAnalysisProtocol;

namespace {

// Bytes of randomness in an analyzer's one-time token.
constexpr int kTokenBytes = 32;

QString makeToken()
{
    QByteArray bytes(kTokenBytes, '\0');
    QRandomGenerator* random = QRandomGenerator::system();
    for (int i = 0; i < kTokenBytes; ++i)
        bytes[i] = char(random->bounded(256));
    return QString::fromLatin1(bytes.toHex());
}

void registerMetaTypes()
{
    static const bool registered = [] {
        qRegisterMetaType<QPointer<AnalysisJob>>("QPointer<AnalysisJob>");
        qRegisterMetaType<AnalysisJob::Error>("AnalysisJob::Error");
        QMetaType::registerConverter<QPointer<AnalysisJob>, QObject*>(
            [](const QPointer<AnalysisJob>& job) -> QObject* { return job.data(); });
        return true;
    }();
    Q_UNUSED(registered);
}

// Lowers the priority of a started analyzer and keeps it on one CPU; failures only cost speed.
void pinProcess(qint64 pid, int cpu)
{
    if (pid <= 0)
        return;
    if (setpriority(PRIO_PROCESS, id_t(pid), 5) != 0)
        qCDebug(lcBrellixAnalysis) << "OfflineAnalyzer: could not lower the priority of" << pid;
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(online > 0 ? int(cpu % online) : 0, &set);
    if (sched_setaffinity(pid_t(pid), sizeof(set), &set) != 0)
        qCDebug(lcBrellixAnalysis) << "OfflineAnalyzer: could not pin" << pid << "to CPU" << cpu;
}

} // namespace

AnalysisManager::AnalysisManager(const Options& options, QObject* parent)
    : QObject(parent), m_analyzerCount(options.analyzerCount), m_server(new QLocalServer(this)),
      m_options(options)
{
    registerMetaTypes();
    const QMetaObject* meta = &AnalysisManager::staticMetaObject;
    m_addJobMethod = meta->method(meta->indexOfSlot(
        QMetaObject::normalizedSignature("addJobToQueue(QPointer<AnalysisJob>)").constData()));

    connect(&m_timer, &QTimer::timeout, this, &AnalysisManager::process);
    m_timer.start(500);

    m_server->setObjectName(QUuid::createUuid().toString());
    // Only this user may connect; the token decides which of this user's processes may stay.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &AnalysisManager::onNewConnection);
    const QString name =
        QStringLiteral("qb24-analysis-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!m_server->listen(name))
        qCCritical(lcBrellixAnalysis)
            << "AnalysisManager failed to bind analysis port" << m_server->errorString();

    m_analyzerPath = resolveAnalyzerPath(options.analyzerPath);
    qCDebug(lcBrellixAnalysis) << "_analyzerApplicationPath" << m_analyzerPath;

    connect(this, &AnalysisManager::stopAnalysisDeferred, this,
            &AnalysisManager::onStopAnalysisDeferred);

    if (options.onlyOneAnalyzer)
        m_analyzerCount = 1;
    if (m_server->isListening()) {
        for (int i = 0; i < m_analyzerCount; ++i)
            startAnalyzer();
    }
}

AnalysisManager::~AnalysisManager()
{
    m_timer.stop();
    for (QLocalSocket* socket : m_pending) {
        disconnect(socket, nullptr, this, nullptr);
        socket->abort();
        delete socket;
    }
    m_pending.clear();
    for (QLocalSocket* socket : m_idleConnections) {
        disconnect(socket, nullptr, this, nullptr);
        if (socket->state() == QLocalSocket::ConnectedState)
            sendQuit(socket);
        delete socket;
    }
    m_idleConnections.clear();
    for (Running& entry : m_running) {
        if (entry.job)
            disconnect(entry.job.data(), nullptr, this, nullptr);
        if (entry.socket) {
            disconnect(entry.socket.data(), nullptr, this, nullptr);
            if (entry.job)
                disconnect(entry.socket.data(), nullptr, entry.job.data(), nullptr);
            if (entry.socket->state() == QLocalSocket::ConnectedState)
                sendQuit(entry.socket.data());
            delete entry.socket.data();
        }
        if (entry.job)
            entry.job->deleteLater();
    }
    m_running.clear();
    for (const QPointer<QProcess>& process : m_processes) {
        if (process && process->state() != QProcess::NotRunning)
            process->waitForFinished(3000);
    }
    for (const QPointer<QProcess>& process : m_processes) {
        if (process && process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
    for (const QPointer<QProcess>& process : m_processes) {
        if (process)
            disconnect(process.data(), nullptr, this, nullptr);
    }
}

void AnalysisManager::sendQuit(QLocalSocket* socket)
{
    P::sendMessage(socket, m_reserved, P::Quit, QByteArray());
    socket->flush();
    if (socket->bytesToWrite() > 0)
        socket->waitForBytesWritten(P::SendTimeoutMs);
    socket->disconnectFromServer();
}

QString AnalysisManager::resolveAnalyzerPath(const QString& given) const
{
    if (!given.isEmpty())
        return given;
    QString name = QStringLiteral("OfflineAnalyzer");
    if (QCoreApplication* app = QCoreApplication::instance()) {
        const QVariant property = app->property("OfflineAnalyzer");
        if (property.isValid() && !property.toString().isEmpty())
            name = property.toString();
    }
    const QString appDir = QCoreApplication::applicationDirPath();
    QString path = appDir + QDir::separator() + name;
    if (!QFileInfo::exists(path)) {
        qCDebug(lcBrellixAnalysis) << "OfflineAnalyzer not found: " << path;
        path = appDir + QStringLiteral("/Libraries/private/Brellix/OfflineAnalyzer/") + name;
        if (!QFileInfo::exists(path))
            qCWarning(lcBrellixAnalysis) << "OfflineAnalyzer not available! " << path;
    }
    return path;
}

bool AnalysisManager::isListening() const
{
    return m_server->isListening();
}

QString AnalysisManager::serverName() const
{
    return m_server->fullServerName();
}

int AnalysisManager::liveProcessCount() const
{
    int n = 0;
    for (const QPointer<QProcess>& process : m_processes) {
        if (process && process->state() != QProcess::NotRunning)
            ++n;
    }
    return n;
}

QList<qint64> AnalysisManager::liveProcessIds() const
{
    QList<qint64> ids;
    for (const QPointer<QProcess>& process : m_processes) {
        if (process && process->state() == QProcess::Running)
            ids << process->processId();
    }
    return ids;
}

int AnalysisManager::nextReplacementDelayMs() const
{
    if (m_failuresInARow < 1)
        return 0;
    qint64 delay = qMax(0, m_options.replacementBackoffMs);
    for (int i = 1; i < m_failuresInARow && delay < MaximumReplacementDelayMs; ++i)
        delay *= 2;
    return int(qMin<qint64>(delay, MaximumReplacementDelayMs));
}

void AnalysisManager::replaceAnalyzer()
{
    const int delay = nextReplacementDelayMs();
    ++m_failuresInARow;
    if (delay <= 0) {
        startAnalyzer();
        return;
    }
    qCWarning(lcBrellixAnalysis) << "AnalysisManager:" << m_failuresInARow
                                 << "analyzers failed in a row; the next one starts in" << delay
                                 << "ms";
    QTimer::singleShot(delay, this, &AnalysisManager::startAnalyzer);
}

void AnalysisManager::enqueue(AnalysisJob* job)
{
    if (!job)
        return;
    if (job->thread() != thread())
        job->moveToThread(thread());
    m_addJobMethod.invoke(this, Qt::QueuedConnection,
                          Q_ARG(QPointer<AnalysisJob>, QPointer<AnalysisJob>(job)));
}

void AnalysisManager::addJobToQueue(QPointer<AnalysisJob> job)
{
    m_queue.append(job);
}

void AnalysisManager::startAnalyzer()
{
    auto* process = new QProcess(this);
    process->setWorkingDirectory(QCoreApplication::applicationDirPath());
    process->setObjectName(QUuid::createUuid().toString());
    connect(process, &QProcess::errorOccurred, process, &QObject::deleteLater);
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process,
            &QObject::deleteLater);
    if (!m_options.noAnalyzerOutput) {
        connect(process, &QProcess::readyReadStandardError, this,
                &AnalysisManager::onProcessOutputReadyRead);
        connect(process, &QProcess::readyReadStandardOutput, this,
                &AnalysisManager::onProcessOutputReadyRead);
        process->setProcessChannelMode(QProcess::SeparateChannels);
    } else {
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
    }
    const QString token = makeToken();
    QStringList arguments{m_server->fullServerName(), QStringLiteral("-token"), token};
    if (!m_options.discoPort.isEmpty())
        arguments << QStringLiteral("-discoPort") << m_options.discoPort;
    arguments << m_options.extraArguments;
    m_tokens.insert(token, QPointer<QProcess>(process));
    const int cpu = cpuForAnalyzer(m_processes.size());
    m_processes.append(QPointer<QProcess>(process));
    process->start(m_analyzerPath, arguments, QIODevice::ReadWrite);
    if (m_options.pinProcesses)
        pinProcess(process->processId(), cpu);
}

void AnalysisManager::onNewConnection()
{
    while (m_server->hasPendingConnections()) {
        QLocalSocket* socket = m_server->nextPendingConnection();
        if (!socket)
            return;
        socket->setParent(nullptr);
        m_pending.append(socket);
        connect(socket, &QLocalSocket::readyRead, this,
                [this, socket]() { onPendingReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket]() {
            if (m_pending.removeAll(socket) > 0)
                socket->deleteLater();
        });
        QTimer::singleShot(m_options.handshakeTimeoutMs, socket, [this, socket]() {
            if (m_pending.contains(socket))
                refuse(socket, "no token in time");
        });
        if (socket->bytesAvailable() > 0)
            onPendingReadyRead(socket);
    }
}

void AnalysisManager::refuse(QLocalSocket* socket, const char* reason)
{
    ++m_refusedConnections;
    qCWarning(lcBrellixAnalysis) << "AnalysisManager: analyzer connection refused:" << reason;
    m_pending.removeAll(socket);
    disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
}

void AnalysisManager::onPendingReadyRead(QLocalSocket* socket)
{
    if (!m_pending.contains(socket))
        return;
    const P::Command command = P::nextCommand(socket);
    if (command.commandId == P::None)
        return; // the token is still on its way
    if (command.commandId != P::Hello) {
        refuse(socket, "no token");
        return;
    }
    const QString token = QString::fromUtf8(command.payload);
    const auto found = m_tokens.find(token);
    if (found == m_tokens.end() || !found.value()) {
        refuse(socket, "unknown token");
        return;
    }
    // Each token admits one connection.
    const QPointer<QProcess> process = found.value();
    m_tokens.erase(found);
    m_pending.removeAll(socket);
    disconnect(socket, nullptr, this, nullptr);
    m_processOfSocket.insert(socket, process);
    connect(socket, &QLocalSocket::disconnected, this, &AnalysisManager::onSocketDisconnectOrError);
    connect(socket, &QLocalSocket::errorOccurred, this,
            &AnalysisManager::onSocketDisconnectOrError);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::errorOccurred, socket, &QObject::deleteLater);
    connect(socket, &QObject::destroyed, this, [this, socket]() {
        m_processOfSocket.remove(socket);
        m_idleConnections.removeAll(socket);
    });
    m_idleConnections.append(socket);
}

void AnalysisManager::onSocketDisconnectOrError()
{
    auto* socket = qobject_cast<QLocalSocket*>(sender());
    if (!socket || m_idleConnections.removeAll(socket) == 0)
        return;
    // An idle analyzer went away: its process is not trusted any more; start another one.
    if (QPointer<QProcess> process = m_processOfSocket.value(socket)) {
        if (process->state() != QProcess::NotRunning)
            process->kill();
    }
    replaceAnalyzer();
}

void AnalysisManager::onJobError(AnalysisJob::Error error)
{
    auto* job = qobject_cast<AnalysisJob*>(sender());
    for (int i = 0; i < m_running.size(); ++i) {
        if (m_running[i].job.data() != job)
            continue;
        QPointer<QLocalSocket> socket = m_running[i].socket;
        m_running.removeAt(i);
        if (error == AnalysisJob::AnalyzerError) {
            // The analyzer works: it refused this file and serves the next.
            m_failuresInARow = 0;
            if (socket)
                m_idleConnections.append(socket.data());
        } else {
            // The analyzer crashed, hung or broke the protocol: it gets no further job.
            QPointer<QProcess> process = socket ? m_processOfSocket.value(socket.data()) : nullptr;
            if (socket)
                socket->abort();
            if (process && process->state() != QProcess::NotRunning) {
                qCWarning(lcBrellixAnalysis) << "AnalysisManager: stopping an analyzer that failed"
                                             << (job ? job->path() : QString());
                process->kill();
            } else {
                qCWarning(lcBrellixAnalysis) << "AnalysisManager: an analyzer ended during"
                                             << (job ? job->path() : QString());
            }
            // Whether it crashed, hung or broke the protocol, its slot of the pool gets a fresh
            // analyzer.
            replaceAnalyzer();
        }
        break;
    }
    if (job)
        job->deleteLater();
}

void AnalysisManager::onJobStoppedOrFinished()
{
    auto* job = qobject_cast<AnalysisJob*>(sender());
    for (int i = 0; i < m_running.size(); ++i) {
        if (m_running[i].job.data() != job)
            continue;
        QPointer<QLocalSocket> socket = m_running[i].socket;
        m_running.removeAt(i);
        m_failuresInARow = 0;
        if (socket && socket->state() == QLocalSocket::ConnectedState)
            m_idleConnections.append(socket.data());
        break;
    }
    if (job)
        job->deleteLater();
}

void AnalysisManager::process()
{
    while (!m_idleConnections.isEmpty() && !m_queue.isEmpty()) {
        QPointer<AnalysisJob> job = m_queue.takeFirst();
        if (!job)
            continue;
        connect(job.data(), &AnalysisJob::error, this, &AnalysisManager::onJobError);
        connect(job.data(), &AnalysisJob::stopped, this, &AnalysisManager::onJobStoppedOrFinished);
        connect(job.data(), &AnalysisJob::finished, this, &AnalysisManager::onJobStoppedOrFinished);
        QLocalSocket* socket = m_idleConnections.takeFirst();
        m_running.append(Running{job, QPointer<QLocalSocket>(socket)});
        job->setSocket(socket);
        job->setAnswerTimeout(m_options.answerTimeoutMs);
        if (!job->isStarted())
            job->start();
    }
}

void AnalysisManager::onStopAnalysis()
{
    auto* job = qobject_cast<AnalysisJob*>(sender());
    if (!job)
        return;
    const QString path = job->path();
    if (QThread::currentThread() == thread())
        onStopAnalysisDeferred(path);
    else
        emit stopAnalysisDeferred(path);
}

void AnalysisManager::onStopAnalysisDeferred(QString path)
{
    for (int i = 0; i < m_queue.size(); ++i) {
        AnalysisJob* job = m_queue[i].data();
        if (!job || job->path() != path)
            continue;
        m_queue.removeAt(i);
        emit job->stopped();
        job->deleteLater();
        return;
    }
    for (Running& entry : m_running) {
        if (!entry.job || entry.job->path() != path || entry.job->isStopRequested())
            continue;
        entry.job->setStopRequested(true);
        P::sendMessage(entry.socket.data(), 0, P::StopAnalysis, QByteArray());
        return;
    }
}

void AnalysisManager::onProcessOutputReadyRead()
{
    auto* process = qobject_cast<QProcess*>(sender());
    if (!process)
        return;
    const int index = m_processes.indexOf(QPointer<QProcess>(process));
    const QString text =
        QString::fromLocal8Bit(process->readAllStandardOutput() + process->readAllStandardError());
    const QString name = QFileInfo(m_analyzerPath).fileName();
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        qCDebug(lcBrellixAnalysis).noquote()
            << QStringLiteral("%1 (%2): %3").arg(name).arg(index).arg(line.trimmed());
}
