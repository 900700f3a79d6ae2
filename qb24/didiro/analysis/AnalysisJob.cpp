#include "didiro/analysis/AnalysisJob.h"

#include "didiro/analysis/zulOfflineAnalysisProtocol.h"
#include "tables/LoggingCategories.h"

#include <QDebug>
#include <QLocalSocket>

#include <cmath>
#include <cstring>

namespace P = zulOfflineAnalysisProtocol;

AnalysisJob::AnalysisJob(const QString& path, const AnalysisOptions& options)
    : QObject(nullptr), m_path(path), m_options(options), m_answerTimer(this)
{
    m_answerTimer.setSingleShot(true);
    connect(&m_answerTimer, &QTimer::timeout, this, &AnalysisJob::onAnswerTimeout);
}

AnalysisJob::~AnalysisJob()
{
    detachSocket();
}

QByteArray AnalysisJob::startPayload() const
{
    return m_options.toBytes() + m_path.toUtf8();
}

void AnalysisJob::start()
{
    if (m_started || m_sentStart || !m_socket)
        return;
    m_sentStart = true;
    connect(m_socket.data(), &QLocalSocket::readyRead, this, &AnalysisJob::onReadyRead);
    connect(m_socket.data(), &QLocalSocket::errorOccurred, this,
            &AnalysisJob::onSocketErrorOrDisconnect);
    connect(m_socket.data(), &QLocalSocket::disconnected, this,
            &AnalysisJob::onSocketErrorOrDisconnect);
    P::sendMessage(m_socket.data(), 0, P::StartAnalysis, startPayload());
    if (m_answerTimeoutMs > 0)
        m_answerTimer.start(m_answerTimeoutMs);
    // Answers that arrived with the connection are already waiting.
    if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &AnalysisJob::onReadyRead, Qt::QueuedConnection);
}

void AnalysisJob::stop()
{
    if (m_stopRequested)
        return;
    m_stopRequested = true;
    P::sendMessage(m_socket.data(), 0, P::StopAnalysis, QByteArray());
}

void AnalysisJob::detachSocket()
{
    m_answerTimer.stop();
    if (m_socket)
        disconnect(m_socket.data(), nullptr, this, nullptr);
}

void AnalysisJob::failConnection()
{
    if (m_ended)
        return;
    m_ended = true;
    detachSocket();
    emit error(ConnectionError);
}

void AnalysisJob::onSocketErrorOrDisconnect()
{
    failConnection();
}

void AnalysisJob::onAnswerTimeout()
{
    if (m_ended)
        return;
    qCWarning(lcBrellixAnalysis).nospace() << "AnalysisJob: no answer from the analyzer within "
                                           << m_answerTimeoutMs << " ms, giving up on " << m_path;
    m_timedOut = true;
    failConnection();
}

void AnalysisJob::onReadyRead()
{
    if (m_ended || !m_socket)
        return;
    for (;;) {
        P::Command command = P::nextCommand(m_socket.data());
        if (command.commandId == P::None)
            return;
        if (m_answerTimeoutMs > 0)
            m_answerTimer.start(m_answerTimeoutMs);
        if (command.commandId == P::DamagedMessage)
            continue; // dropped; the messages behind it are intact
        if (command.commandId == P::ProtocolError) {
            // The stream cannot be followed any further: the analyzer is broken.
            if (m_socket)
                m_socket->abort();
            failConnection();
            return;
        }
        if (command.commandId == P::Started) {
            m_started = true;
            emit started();
            continue;
        }
        // Everything else counts only for a started analysis.
        if (!m_started)
            continue;
        const QByteArray& payload = command.payload;
        switch (command.commandId) {
        case P::Progress: {
            if (payload.size() < int(sizeof(float)))
                break;
            float value = 0.0f;
            std::memcpy(&value, payload.constData(), sizeof(float));
            if (std::isfinite(value))
                emit progress(double(value));
            break;
        }
        case P::BeatData: emit beatDataChunkReceived(payload); break;
        case P::TrackData: emit trackDataChunkReceived(payload); break;
        case P::OverviewWave: emit overviewWaveChunkReceived(payload); break;
        case P::HighResolutionWave: emit highResolutionWaveChunkReceived(payload); break;
        case P::Stopped:
            m_ended = true;
            detachSocket();
            emit stopped();
            return;
        case P::Finished: {
            double bpm = 0.0;
            if (payload.size() >= int(sizeof(double)))
                std::memcpy(&bpm, payload.constData(), sizeof(double));
            if (!std::isfinite(bpm)) {
                qCWarning(lcBrellixAnalysis) << "AnalysisJob: the analyzer finished" << m_path
                                             << "with a tempo that is not a number";
                bpm = 0.0;
            }
            m_ended = true;
            detachSocket();
            emit finished(bpm);
            return;
        }
        case P::Error:
            m_ended = true;
            detachSocket();
            emit error(AnalyzerError);
            return;
        default: break;
        }
    }
}
