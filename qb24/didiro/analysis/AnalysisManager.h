// AnalysisManager: runs a small pool of offline analyzer processes and hands queued analysis jobs
// to idle analyzers one at a time. It listens on a local socket that only the current user may
// open; each analyzer it starts gets the socket's name and a one-time token on its command line
// and must send that token as its first message, otherwise the connection is closed. An analyzer
// that crashes, hangs, breaks the protocol or goes away while idle is replaced, so the pool keeps
// its size; when analyzers fail one after another without a working analysis in between, each
// further replacement waits longer (a program that always fails is not restarted in a tight loop).
// Requests from other threads arrive through addJobToQueue (queued) and stopAnalysisDeferred. The
// manager, its server, sockets, processes and jobs live on the thread that created it; every slot
// runs there.
#pragma once

#include "didiro/analysis/AnalysisJob.h"

#include <QHash>
#include <QLocalSocket>
#include <QList>
#include <QLocalServer>
#include <QMetaMethod>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

class QLocalSocket;

class AnalysisManager : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        // Analyzer processes to start (none below 1).
        int analyzerCount = 1;
        // The analyzer executable; empty: "OfflineAnalyzer" (the application object's dynamic
        // property of that name when set) in the application's folder, else in its
        // "Libraries/private/Brellix/OfflineAnalyzer/" folder.
        QString analyzerPath;
        // The command-line options of the player that concern the analyzers.
        bool onlyOneAnalyzer = false;
        bool noAnalyzerOutput = false;
        QString discoPort; // empty: not given
        // Further arguments for every analyzer (after the standard ones).
        QStringList extraArguments;
        // Longest silence of a running analysis before its job fails and its analyzer is killed
        // and replaced (ms, 0: none).
        int answerTimeoutMs = AnalysisJob::DefaultAnswerTimeoutMs;
        // Time a new connection has to present its token (ms).
        int handshakeTimeoutMs = 5000;
        // Pin each analyzer to one CPU and lower its priority.
        bool pinProcesses = true;
        // Wait before replacing the second analyzer that fails in a row (ms); it doubles with
        // every further failure in a row, up to MaximumReplacementDelayMs. The first failure
        // after a working analysis is replaced at once.
        int replacementBackoffMs = 500;
    };
    static constexpr int MaximumReplacementDelayMs = 30000;

    explicit AnalysisManager(const Options& options, QObject* parent = nullptr);
    // Sends Quit to every connected analyzer, waits up to 3000 ms for each process and kills
    // those still running.
    ~AnalysisManager() override;

    // The server is listening (false: no analyzer is started and jobs stay queued).
    bool isListening() const;
    QString serverName() const;
    QString analyzerPath() const { return m_analyzerPath; }
    // Moves the job to the manager's thread and queues it (any thread).
    void enqueue(AnalysisJob* job);

    int idleConnectionCount() const { return m_idleConnections.size(); }
    int queuedJobCount() const { return m_queue.size(); }
    int runningJobCount() const { return m_running.size(); }
    int startedProcessCount() const { return m_processes.size(); }
    // Processes started that are still running.
    int liveProcessCount() const;
    // The process ids of the analyzers still running.
    QList<qint64> liveProcessIds() const;
    // Analyzers that failed since the last working analysis, and how long the replacement of
    // the next one to fail would wait (ms).
    int failuresInARow() const { return m_failuresInARow; }
    int nextReplacementDelayMs() const;
    // Connections refused for a missing or wrong token.
    int refusedConnectionCount() const { return m_refusedConnections; }
    // CPU an analyzer started after `started` others is pinned to.
    static int cpuForAnalyzer(int started) { return (started + 2) % 4; }

signals:
    void stopAnalysisDeferred(QString path);

public slots:
    void onNewConnection();
    void onSocketDisconnectOrError();
    void onJobError(AnalysisJob::Error error);
    void onJobStoppedOrFinished();
    void process();
    void onProcessOutputReadyRead();
    void addJobToQueue(QPointer<AnalysisJob> job);
    void onStopAnalysis();
    void onStopAnalysisDeferred(QString path);

private:
    struct Running
    {
        QPointer<AnalysisJob> job;
        QPointer<QLocalSocket> socket;
    };

    void startAnalyzer();
    // Starts a replacement for an analyzer that failed, at once or after the back-off.
    void replaceAnalyzer();
    void onPendingReadyRead(QLocalSocket* socket);
    void refuse(QLocalSocket* socket, const char* reason);
    void sendQuit(QLocalSocket* socket);
    QString resolveAnalyzerPath(const QString& given) const;

    QMetaMethod m_addJobMethod;
    QTimer m_timer;
    int m_analyzerCount;
    QString m_analyzerPath;
    QLocalServer* m_server;
    QList<QLocalSocket*> m_idleConnections;
    QList<QPointer<AnalysisJob>> m_queue;
    QList<Running> m_running;
    QList<QPointer<QProcess>> m_processes;
    int m_reserved = 0;

    Options m_options;
    // Tokens handed to started analyzers and not presented yet.
    QHash<QString, QPointer<QProcess>> m_tokens;
    // Connections that have not presented their token yet.
    QList<QLocalSocket*> m_pending;
    // The process behind each accepted connection.
    QHash<QLocalSocket*, QPointer<QProcess>> m_processOfSocket;
    int m_refusedConnections = 0;
    int m_failuresInARow = 0;
};
