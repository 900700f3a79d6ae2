// AnalysisJob: one analysis of one audio file by an offline analyzer process. The analysis
// manager gives it the connection of an idle analyzer; the job sends the start request, reads the
// analyzer's answers as they arrive and turns them into Qt signals (progress, result chunks,
// started, stopped, finished, error), which the track data connects to. A job that hears nothing
// from its analyzer for its answer time-out fails with a connection error. Created on any thread,
// moved to the manager's thread before it is queued; every slot runs there.
#pragma once

#include "didiro/trackdata/AnalysisOptions.h"

#include <QByteArray>
#include <QLocalSocket>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class AnalysisJob : public QObject
{
    Q_OBJECT

public:
    enum Error : int {
        ConnectionError = 0, // the connection to the analyzer failed, closed or went silent
        AnalyzerError = 1,   // the analyzer reported a failure
    };
    Q_ENUM(Error)

    // The default answer time-out (ms): the longest silence of a started analysis. A working
    // analyzer reports progress at least every second.
    static constexpr int DefaultAnswerTimeoutMs = 30000;

    AnalysisJob(const QString& path, const AnalysisOptions& options);
    ~AnalysisJob() override;

    const QString& path() const { return m_path; }
    const AnalysisOptions& options() const { return m_options; }
    bool isStarted() const { return m_started; }
    bool isStopRequested() const { return m_stopRequested; }
    // The job failed because its analyzer went silent for the answer time-out.
    bool hasTimedOut() const { return m_timedOut; }
    void setStopRequested(bool requested) { m_stopRequested = requested; }
    QLocalSocket* socket() const { return m_socket; }
    // Given by the manager when the job gets an analyzer.
    void setSocket(QLocalSocket* socket) { m_socket = socket; }
    // The longest time the job waits for the next message of its analyzer (0: forever).
    void setAnswerTimeout(int milliseconds) { m_answerTimeoutMs = milliseconds; }
    int answerTimeout() const { return m_answerTimeoutMs; }
    // The start request's payload: the 12 option bytes and the path in UTF-8.
    QByteArray startPayload() const;

signals:
    void started();
    void stopped();
    void finished(double bpm);
    void error(AnalysisJob::Error error);
    void progress(double progress);
    void beatDataChunkReceived(QByteArray beatDataChunk);
    void trackDataChunkReceived(QByteArray trackDataChunk);
    void overviewWaveChunkReceived(QByteArray overviewWaveChunk);
    void highResolutionWaveChunkReceived(QByteArray highResolutionWaveChunk);

public slots:
    // Connects the socket and sends the start request (once).
    void start();
    // Sends the stop request once.
    void stop();
    void onReadyRead();
    void onSocketErrorOrDisconnect();

private:
    void onAnswerTimeout();
    // Ends the job's use of the socket: no more of its signals reach the job.
    void detachSocket();
    void failConnection();

    QString m_path;
    bool m_started = false;
    bool m_stopRequested = false;
    bool m_sentStart = false;
    bool m_ended = false;
    bool m_timedOut = false;
    AnalysisOptions m_options;
    QPointer<QLocalSocket> m_socket;
    QTimer m_answerTimer;
    int m_answerTimeoutMs = DefaultAnswerTimeoutMs;
};

Q_DECLARE_METATYPE(AnalysisJob::Error)
Q_DECLARE_METATYPE(QPointer<AnalysisJob>)
