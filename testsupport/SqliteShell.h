// The sqlite3 command-line shell as a second program on a database, for tests of what another
// SQLite program sees of the player's locks and writes (and the player of its). Each run() sends
// SQL (or dot-commands) and returns what the shell printed for it, errors included, so a test
// can hold a transaction open in the shell while the player works. Lives on the test's thread.
#pragma once

#include <QtCore/QProcess>
#include <QtCore/QString>

namespace qbtest {

class SqliteShell
{
public:
    explicit SqliteShell(int timeoutMs = 20000);
    ~SqliteShell();
    SqliteShell(const SqliteShell&) = delete;
    SqliteShell& operator=(const SqliteShell&) = delete;

    // Starts "sqlite3" on the database file (created by the shell when missing); the shell waits
    // for no lock (busy timeout 0) unless the test sets one.
    bool start(const QString& databasePath);
    // Runs the text and returns the shell's output for it (standard output and errors, trimmed);
    // a null string when the shell ended or did not answer in time.
    QString run(const QString& sql);
    // Ends the shell (an open transaction is rolled back by SQLite when the process goes).
    void stop();

private:
    int m_timeoutMs;
    QProcess m_process;
    QByteArray m_output;
};

} // namespace qbtest
