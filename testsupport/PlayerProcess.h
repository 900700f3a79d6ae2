// The built QB24 program as a child process driven through its property console (standard
// input, QB24_PROPERTY_CONSOLE=stdin): starts it, sends "get"/"set" commands and reads their
// answers, waits for log lines and property values, and ends it (a kill when the test fails
// before the program quits). Lives on the test's thread.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace qbtest {

class PlayerProcess
{
public:
    explicit PlayerProcess(int timeoutMs = 60000);
    ~PlayerProcess();
    PlayerProcess(const PlayerProcess&) = delete;
    PlayerProcess& operator=(const PlayerProcess&) = delete;

    // The environment a test starts the program with: the data root, a unique single-instance
    // key, the property console, an off-screen software-rendered window, informational log
    // lines of the application, and the JACK server to use.
    static QProcessEnvironment environment(const QString& dataRoot, const QString& jackServer);

    bool start(const QString& program, const QProcessEnvironment& env);
    // The same with command-line arguments.
    bool start(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& env);
    // Waits until the log (standard error) holds `text`; false when the program ends first or
    // the time is up.
    bool waitForLog(const QString& text);
    // Sends one console command and returns its answer line (empty when the program ended or
    // did not answer in time).
    QString command(const QString& line);
    // "set <path> <json>"; true when the console answered "ok".
    bool set(const QString& path, const QString& json);
    // The JSON of "get <path>" (empty when the path is unknown or the program did not answer).
    QString get(const QString& path);
    // Asks for `path` until its JSON contains `fragment`; false when the time is up, or at once
    // when `failurePath` (when given) reads {"state":true}.
    bool waitForValue(const QString& path, const QString& fragment,
                      const QString& failurePath = QString());
    // Asks the program to quit through "/Client/Quit" and waits for it to end; false when it
    // did not end in time (it is then killed).
    bool quit();
    // Standard error so far.
    QString log();
    QProcess& process() { return m_process; }

private:
    int m_timeoutMs;
    QProcess m_process;
    QByteArray m_output;
    QString m_log;
};

} // namespace qbtest
