// A small HTTP/1.0 server on loopback for tests of web clients: each path answers a body the
// test gave it, whole or in pieces at a pace, optionally holding after some bytes until the test
// lets it go; other paths answer 404. Every connection has a thread of its own; stop() (also by
// the destructor) ends them all. Configure on the test's thread; serving runs on its threads.
#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qbtest {

class LocalHttpServer
{
public:
    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // Listens on 127.0.0.1 at a free port; false when that fails.
    bool start();
    void stop();
    // "http://127.0.0.1:<port>" followed by path.
    QString url(const QString& path) const;

    // What `path` answers: `body` with its Content-Length; in pieces of chunkBytes every
    // intervalMs when chunkBytes > 0; with holdAfter >= 0 it sends that many bytes of the body
    // and then waits for release().
    void serve(const std::string& path, std::string body, int chunkBytes = 0, int intervalMs = 0,
               long holdAfter = -1);
    // Lets held answers go on (for good: later answers do not hold either).
    void release();
    // The requests seen for the path.
    int requestCount(const std::string& path) const;
    // Whether a held answer is waiting now.
    bool isHolding() const { return m_holding.load() > 0; }

private:
    struct Route
    {
        std::string body;
        int chunkBytes = 0;
        int intervalMs = 0;
        long holdAfter = -1;
    };

    void acceptLoop();
    void answer(int socket);
    // Sends all bytes; false when the client went away.
    static bool sendAll(int socket, const char* data, size_t size);

    int m_listenSocket = -1;
    int m_port = 0;
    std::thread m_acceptThread;
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_stopping = false;
    bool m_released = false;
    std::map<std::string, Route> m_routes;
    std::map<std::string, int> m_requests;
    std::vector<std::thread> m_connections;
    std::vector<int> m_openSockets;
    std::atomic<int> m_holding{0};
};

} // namespace qbtest
