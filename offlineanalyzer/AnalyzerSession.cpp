#include "AnalyzerSession.h"

#include "didiro/analysis/zulOfflineAnalysisProtocol.h"
#include "network/files/zulFileFactory.h"

#include <cstdio>
#include <cstring>

namespace P = zulOfflineAnalysisProtocol;

AnalyzerSession::AnalyzerSession(const QString& serverName, const QString& token)
    : m_serverName(serverName), m_token(token), m_files(std::make_unique<zulFileFactory>())
{}

AnalyzerSession::~AnalyzerSession() = default;

void AnalyzerSession::send(int32_t command, const QByteArray& payload)
{
    if (m_lost)
        return;
    P::sendMessage(&m_socket, 0, command, payload);
    m_socket.flush();
}

bool AnalyzerSession::readCommands(int waitMs)
{
    if (m_socket.state() != QLocalSocket::ConnectedState) {
        m_lost = true;
        return false;
    }
    if (m_socket.bytesAvailable() < P::HeaderSize)
        m_socket.waitForReadyRead(waitMs);
    for (;;) {
        P::Command command = P::nextCommand(&m_socket);
        if (command.commandId == P::None)
            break;
        if (command.commandId == P::DamagedMessage)
            continue;
        if (command.commandId == P::ProtocolError) {
            std::fprintf(stderr, "OfflineAnalyzer: the player's stream cannot be read\n");
            m_socket.abort();
            m_lost = true;
            return false;
        }
        m_inbox.append(Command{command.commandId, command.payload});
    }
    if (m_socket.state() != QLocalSocket::ConnectedState && m_inbox.isEmpty()) {
        m_lost = true;
        return false;
    }
    return true;
}

bool AnalyzerSession::stopRequested()
{
    if (m_stop || m_quit || m_lost)
        return true;
    readCommands(0);
    for (int i = 0; i < m_inbox.size(); ++i) {
        const int32_t id = m_inbox.at(i).id;
        if (id == P::StopAnalysis || id == P::Quit) {
            m_stop = true;
            m_quit = m_quit || id == P::Quit;
            m_inbox.removeAt(i);
            break;
        }
    }
    return m_stop || m_quit || m_lost;
}

void AnalyzerSession::progress(float fraction)
{
    QByteArray bytes(sizeof fraction, '\0');
    std::memcpy(bytes.data(), &fraction, sizeof fraction);
    send(P::Progress, bytes);
}

void AnalyzerSession::beatData(const QByteArray& chunk)
{
    send(P::BeatData, chunk);
}

void AnalyzerSession::trackData(const QByteArray& chunk)
{
    send(P::TrackData, chunk);
}

void AnalyzerSession::overviewWave(const QByteArray& chunk)
{
    send(P::OverviewWave, chunk);
}

void AnalyzerSession::highResolutionWave(const QByteArray& chunk)
{
    send(P::HighResolutionWave, chunk);
}

void AnalyzerSession::analyse(const QByteArray& startPayload)
{
    m_stop = false;
    send(P::Started);
    AnalysisRequest request;
    QString reason;
    if (!AnalysisRequest::parse(startPayload, request, &reason)) {
        std::fprintf(stderr, "OfflineAnalyzer: refused start command: %s\n", qPrintable(reason));
        send(P::Error);
        return;
    }
    TrackAnalysis analysis(request, *m_files);
    TrackAnalysis::Outcome outcome = TrackAnalysis::Failed;
    try {
        outcome = analysis.run(*this);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "OfflineAnalyzer: %s failed: %s\n", qPrintable(request.path),
                     e.what());
        send(P::Error);
        return;
    }
    switch (outcome) {
    case TrackAnalysis::Finished: {
        const double bpm = analysis.bpm();
        QByteArray bytes(sizeof bpm, '\0');
        std::memcpy(bytes.data(), &bpm, sizeof bpm);
        std::printf("analysed %s: %.3f BPM, key %d, %.2f LUFS\n", qPrintable(request.path), bpm,
                    analysis.key(), analysis.loudness());
        std::fflush(stdout);
        send(P::Finished, bytes);
        break;
    }
    case TrackAnalysis::Stopped: send(P::Stopped); break;
    case TrackAnalysis::Failed:
        std::fprintf(stderr, "OfflineAnalyzer: %s\n", qPrintable(analysis.error()));
        send(P::Error);
        break;
    }
    m_stop = false;
}

int AnalyzerSession::run()
{
    m_socket.connectToServer(m_serverName);
    if (!m_socket.waitForConnected(5000)) {
        std::fprintf(stderr, "OfflineAnalyzer: cannot connect to %s: %s\n",
                     qPrintable(m_serverName), qPrintable(m_socket.errorString()));
        return 3;
    }
    send(P::Hello, m_token.toUtf8());
    while (!m_quit) {
        if (m_inbox.isEmpty() && !readCommands(1000))
            return m_quit ? 0 : 1;
        while (!m_inbox.isEmpty() && !m_quit) {
            const Command command = m_inbox.takeFirst();
            if (command.id == P::Quit)
                m_quit = true;
            else if (command.id == P::StartAnalysis)
                analyse(command.payload);
            // A stop with no analysis running has nothing to stop.
        }
        if (m_lost)
            return 1;
    }
    m_socket.disconnectFromServer();
    return 0;
}
