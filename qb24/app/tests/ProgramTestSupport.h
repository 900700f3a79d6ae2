// What the tests that run the built program share: their time limit, the JACK dummy server's
// rate, the port list of a JACK server, other programs run to their end (the sqlite3 shell on a
// library), waiting on a running player, and the JSON of a file's URL. Test thread.
#pragma once

#include "testsupport/PlayerProcess.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

namespace programtest {

// Time limit of one step of a program test (start, answer, exit), in milliseconds.
constexpr int kTimeoutMs = 60000;
// The rate of the tests' JACK dummy servers.
constexpr int kRate = 48000;

// The ports and their connections of the JACK server `server` ("jack_lsp -c"); empty when it
// does not answer.
inline QString jackPorts(const QString& server)
{
    QProcess lsp;
    lsp.start(QStringLiteral("jack_lsp"), {QStringLiteral("-s"), server, QStringLiteral("-c")});
    if (!lsp.waitForFinished(kTimeoutMs))
        return QString();
    return QString::fromUtf8(lsp.readAllStandardOutput());
}

// Runs a program to its end; its standard output, or an empty array when it failed.
inline QByteArray run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(kTimeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return QByteArray();
    return process.readAllStandardOutput();
}

// One value of a library database, read by the sqlite3 shell (read-only).
inline QString query(const QString& database, const QString& sql)
{
    return QString::fromUtf8(
               run(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), database, sql}))
        .trimmed();
}

// Polls `done` while the player runs, up to the time limit.
template <typename Condition>
bool waitWhileRunning(qbtest::PlayerProcess& player, Condition done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (player.process().state() == QProcess::NotRunning || timer.elapsed() > kTimeoutMs)
            return false;
        player.process().waitForReadyRead(50);
    }
    return true;
}

// The JSON of a URL property's value naming a local file.
inline QString urlJson(const QString& file)
{
    return QStringLiteral("{\"url\":\"%1\"}").arg(QUrl::fromLocalFile(file).toString());
}

// A single-instance key no other run uses.
inline QString uniqueInstanceKey()
{
    return QStringLiteral("QB24.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace programtest
