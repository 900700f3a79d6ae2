// A scripted stand-in for the offline analyzer program, used by the analysis tests. It connects
// to the manager's local socket, presents its token and answers each start request as its script
// says (good, split, badcrc, crash, error, slow, hang, oversize, early, dieidle, badtoken,
// notoken). With "-record <file>" it appends every command it receives to the file, one line
// each: the command id and the payload in hex.
#include "didiro/analysis/zulOfflineAnalysisProtocol.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QStringList>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace P = zulOfflineAnalysisProtocol;

namespace {

QByteArray floatBytes(float v)
{
    QByteArray b(sizeof v, '\0');
    std::memcpy(b.data(), &v, sizeof v);
    return b;
}

QByteArray doubleBytes(double v)
{
    QByteArray b(sizeof v, '\0');
    std::memcpy(b.data(), &v, sizeof v);
    return b;
}

QByteArray results(double bpm)
{
    return P::frame(0, P::Started, QByteArray()) + P::frame(0, P::Progress, floatBytes(0.5f)) +
           P::frame(0, P::BeatData, "beat-chunk") + P::frame(0, P::TrackData, "track-chunk") +
           P::frame(0, P::OverviewWave, "overview-chunk") +
           P::frame(0, P::HighResolutionWave, "highres-chunk") +
           P::frame(0, P::Finished, doubleBytes(bpm));
}

void send(QLocalSocket& socket, const QByteArray& bytes)
{
    socket.write(bytes);
    socket.flush();
    socket.waitForBytesWritten(5000);
}

// Writes the bytes in pieces that arrive one by one.
void sendInPieces(QLocalSocket& socket, const QByteArray& bytes)
{
    const int firstPieces[] = {10, 14};
    int at = 0;
    for (int n : firstPieces) {
        send(socket, bytes.mid(at, n));
        at += n;
        QThread::msleep(40);
    }
    while (at < bytes.size()) {
        send(socket, bytes.mid(at, 7));
        at += 7;
        QThread::msleep(5);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    const QString server = args.at(1);
    const QString token = args.at(3);
    QString script = QStringLiteral("good");
    QString recordPath;
    for (int i = 4; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("-script"))
            script = args.at(i + 1);
        else if (args.at(i) == QLatin1String("-record"))
            recordPath = args.at(i + 1);
    }
    std::printf("test analyzer %s started\n", qPrintable(script));
    std::fflush(stdout);

    QFile record(recordPath);
    if (!recordPath.isEmpty())
        record.open(QIODevice::Append | QIODevice::Text);
    auto note = [&record](const QByteArray& line) {
        if (record.isOpen()) {
            record.write(line + '\n');
            record.flush();
        }
    };

    QLocalSocket socket;
    socket.connectToServer(server);
    if (!socket.waitForConnected(5000))
        return 3;
    if (script == QLatin1String("notoken"))
        send(socket, P::frame(0, P::Progress, floatBytes(0.0f)));
    else if (script == QLatin1String("badtoken"))
        send(socket, P::frame(0, P::Hello, QByteArray("not-the-token")));
    else
        send(socket, P::frame(0, P::Hello, token.toUtf8()));

    if (script == QLatin1String("dieidle")) {
        // The first analyzer of a test dies while idle; its replacement stays.
        QFile marker(recordPath + QStringLiteral(".died"));
        if (!marker.exists()) {
            marker.open(QIODevice::WriteOnly);
            marker.close();
            QThread::msleep(100);
            return 0;
        }
        script = QStringLiteral("good");
    }

    int starts = 0;
    for (;;) {
        if (socket.state() != QLocalSocket::ConnectedState)
            return 0;
        if (socket.bytesAvailable() < P::HeaderSize && !socket.waitForReadyRead(100))
            continue;
        for (;;) {
            const P::Command command = P::nextCommand(&socket);
            if (command.commandId == P::None)
                break;
            note(QByteArray::number(command.commandId) + ' ' + command.payload.toHex());
            if (command.commandId == P::Quit)
                return 0;
            if (command.commandId == P::StopAnalysis) {
                if (script == QLatin1String("slow"))
                    send(socket, P::frame(0, P::Stopped, QByteArray()));
                continue;
            }
            if (command.commandId != P::StartAnalysis)
                continue;
            ++starts;
            if (script == QLatin1String("good")) {
                send(socket, results(128.0));
            } else if (script == QLatin1String("split")) {
                sendInPieces(socket, results(128.0));
            } else if (script == QLatin1String("badcrc")) {
                QByteArray damaged = P::frame(0, P::Progress, floatBytes(0.75f));
                damaged[16] = char(damaged[16] ^ 0x5a); // the CRC no longer matches
                send(socket, P::frame(0, P::Started, QByteArray()) + damaged +
                                 P::frame(0, P::Progress, floatBytes(0.25f)) +
                                 P::frame(0, P::Finished, doubleBytes(100.0)));
            } else if (script == QLatin1String("crash")) {
                send(socket, P::frame(0, P::Started, QByteArray()));
                std::fflush(nullptr);
                _exit(3);
            } else if (script == QLatin1String("error")) {
                // The first analysis fails, the next ones succeed.
                if (starts == 1)
                    send(socket, P::frame(0, P::Started, QByteArray()) +
                                     P::frame(0, P::Error, QByteArray()));
                else
                    send(socket, results(90.0));
            } else if (script == QLatin1String("slow")) {
                send(socket, P::frame(0, P::Started, QByteArray()) +
                                 P::frame(0, P::Progress, floatBytes(0.1f)));
            } else if (script == QLatin1String("hang")) {
                send(socket, P::frame(0, P::Started, QByteArray()));
            } else if (script == QLatin1String("oversize")) {
                send(socket, P::frame(0, P::Started, QByteArray()) +
                                 P::makeHeader(0, P::BeatData, int64_t(1) << 40, 0));
            } else if (script == QLatin1String("early")) {
                send(socket, P::frame(0, P::BeatData, "too-early") +
                                 P::frame(0, P::Progress, floatBytes(0.9f)) +
                                 P::frame(0, P::Started, QByteArray()) +
                                 P::frame(0, P::Finished, doubleBytes(140.0)));
            } else if (script == QLatin1String("nan")) {
                send(socket, P::frame(0, P::Started, QByteArray()) +
                                 P::frame(0, P::Progress, floatBytes(std::nanf(""))) +
                                 P::frame(0, P::Finished, doubleBytes(std::nan(""))));
            }
        }
    }
}
