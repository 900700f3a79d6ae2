// What the tests that run the built program share: their time limit, the JACK dummy server's
// rate, and the port list of a JACK server. Test thread.
#pragma once

#include <QtCore/QProcess>
#include <QtCore/QString>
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

// A single-instance key no other run uses.
inline QString uniqueInstanceKey()
{
    return QStringLiteral("QB24.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace programtest
