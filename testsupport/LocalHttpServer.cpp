#include "LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace qbtest {

LocalHttpServer::LocalHttpServer() = default;

LocalHttpServer::~LocalHttpServer()
{
    stop();
}

bool LocalHttpServer::start()
{
    m_listenSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenSocket < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(m_listenSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(m_listenSocket, 16) != 0 ||
        ::getsockname(m_listenSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(m_listenSocket);
        m_listenSocket = -1;
        return false;
    }
    m_port = ntohs(address.sin_port);
    m_acceptThread = std::thread([this] { acceptLoop(); });
    return true;
}

void LocalHttpServer::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        for (int socket : m_openSockets)
            ::shutdown(socket, SHUT_RDWR);
    }
    m_condition.notify_all();
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        connections.swap(m_connections);
    }
    for (std::thread& connection : connections)
        connection.join();
    if (m_listenSocket >= 0)
        ::close(m_listenSocket);
    m_listenSocket = -1;
}

QString LocalHttpServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

void LocalHttpServer::serve(const std::string& path, std::string body, int chunkBytes,
                            int intervalMs, long holdAfter)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_routes[path] = Route{std::move(body), chunkBytes, intervalMs, holdAfter};
}

void LocalHttpServer::release()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
    }
    m_condition.notify_all();
}

int LocalHttpServer::requestCount(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_requests.find(path);
    return it == m_requests.end() ? 0 : it->second;
}

void LocalHttpServer::acceptLoop()
{
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopping)
                return;
        }
        pollfd entry{m_listenSocket, POLLIN, 0};
        if (::poll(&entry, 1, 50) <= 0)
            continue;
        const int socket = ::accept4(m_listenSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping) {
            ::close(socket);
            return;
        }
        m_openSockets.push_back(socket);
        m_connections.emplace_back([this, socket] { answer(socket); });
    }
}

bool LocalHttpServer::sendAll(int socket, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= size_t(sent);
    }
    return true;
}

void LocalHttpServer::answer(int socket)
{
    std::string request;
    char buffer[1024];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        const ssize_t received = ::recv(socket, buffer, sizeof(buffer), 0);
        if (received <= 0)
            break;
        request.append(buffer, size_t(received));
    }
    std::string path;
    const size_t firstSpace = request.find(' ');
    if (firstSpace != std::string::npos) {
        const size_t secondSpace = request.find(' ', firstSpace + 1);
        path = request.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    }

    Route route;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_requests[path];
        auto it = m_routes.find(path);
        if (it != m_routes.end()) {
            route = it->second;
            found = true;
        }
    }
    if (!found) {
        const std::string notFound = "HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n"
                                     "Connection: close\r\n\r\nNot found";
        sendAll(socket, notFound.data(), notFound.size());
    } else {
        const std::string header = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n"
                                   "Content-Length: " +
                                   std::to_string(route.body.size()) +
                                   "\r\nConnection: close\r\n\r\n";
        bool open = sendAll(socket, header.data(), header.size());
        size_t offset = 0;
        while (open && offset < route.body.size()) {
            if (route.holdAfter >= 0 && offset >= size_t(route.holdAfter)) {
                ++m_holding;
                std::unique_lock<std::mutex> lock(m_mutex);
                m_condition.wait(lock, [this] { return m_released || m_stopping; });
                --m_holding;
                if (m_stopping)
                    break;
                route.holdAfter = -1;
            }
            size_t piece = route.chunkBytes > 0 ? size_t(route.chunkBytes) : route.body.size();
            piece = std::min(piece, route.body.size() - offset);
            if (route.holdAfter >= 0)
                piece = std::min(piece, size_t(route.holdAfter) - offset);
            open = sendAll(socket, route.body.data() + offset, piece);
            offset += piece;
            if (open && route.intervalMs > 0 && offset < route.body.size()) {
                std::unique_lock<std::mutex> lock(m_mutex);
                if (m_condition.wait_for(lock, std::chrono::milliseconds(route.intervalMs),
                                         [this] { return m_stopping; }))
                    break;
            }
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_openSockets.erase(std::remove(m_openSockets.begin(), m_openSockets.end(), socket),
                            m_openSockets.end());
    }
    ::shutdown(socket, SHUT_WR);
    ::close(socket);
}

} // namespace qbtest
