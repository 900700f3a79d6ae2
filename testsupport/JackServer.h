// A JACK server with the dummy driver under a private name, for tests that need a real audio
// device without a sound card. Clients in the same process reach it after start() through the
// JACK_DEFAULT_SERVER variable, which start() sets. Created and destroyed on the test's thread.
// JACK keeps its sockets and segments in /dev/shm under names that do not all say which server
// they belong to, so servers of parallel test processes sharing /dev/shm would meet there. Tests
// run with a private /dev/shm where the machine allows it (testsupport/with-private-shm.sh);
// elsewhere a server holds a lock file shared by all test processes from start() to stop(), so
// only one runs at a time.
#pragma once

#include <QProcess>
#include <QString>

namespace qbtest {

class JackServer
{
public:
    JackServer();
    ~JackServer();
    // Starts "jackd --no-realtime -n <name> -d dummy" and waits until it accepts clients.
    bool start(int sampleRate = 48000, int periodFrames = 256, int playbackChannels = 4,
               int captureChannels = 2);
    void stop();
    QString name() const { return m_name; }

private:
    QProcess m_process;
    QString m_name;
    int m_lockFile = -1;
};

} // namespace qbtest
