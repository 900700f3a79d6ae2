// AnalyzerSession: the analyzer program's side of its connection to the player. It connects to
// the player's local socket, presents its one-time token (Hello), then serves start commands one
// at a time: started, progress and chunks while the track is analysed, and finished, stopped or
// error at the end. A stop command is noticed between two decoded blocks; a shut-down command
// or a closed connection ends the session. Runs on the program's main thread with blocking
// socket calls (no event loop).
#pragma once

#include "TrackAnalysis.h"

#include <QByteArray>
#include <QList>
#include <QLocalSocket>
#include <QString>

#include <memory>

class AnalyzerSession : public TrackAnalysisSink
{
public:
    AnalyzerSession(const QString& serverName, const QString& token);
    ~AnalyzerSession() override;

    // Serves the connection until the player shuts it down (0) or it is lost (1); 3 when the
    // player cannot be reached.
    int run();

    void progress(float fraction) override;
    void beatData(const QByteArray& chunk) override;
    void trackData(const QByteArray& chunk) override;
    void overviewWave(const QByteArray& chunk) override;
    void highResolutionWave(const QByteArray& chunk) override;
    bool stopRequested() override;

private:
    struct Command
    {
        int32_t id = 0;
        QByteArray payload;
    };

    void send(int32_t command, const QByteArray& payload = QByteArray());
    // Moves every complete command that has arrived into m_inbox; false once the connection is
    // gone or broken.
    bool readCommands(int waitMs);
    void analyse(const QByteArray& startPayload);

    QString m_serverName;
    QString m_token;
    QLocalSocket m_socket;
    std::unique_ptr<zulFileFactory> m_files;
    QList<Command> m_inbox;
    bool m_stop = false;
    bool m_quit = false;
    bool m_lost = false;
};
