#include "loopback_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ktest {

LoopbackServer::LoopbackServer(Handler handler)
    : handler_(std::move(handler)), listener_([this](int socket) { serve(socket); })
{}

std::string LoopbackServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port()) + path;
}

bool LoopbackServer::send(int socket, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

void LoopbackServer::serve(int socket)
{
    const std::atomic<bool>& stopping = listener_.stopping();
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && !stopping) {
        pollfd q{socket, POLLIN, 0};
        if (::poll(&q, 1, 20) <= 0)
            continue;
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    if (!stopping)
        handler_(socket, request, stopping);
}

int closedPort()
{
    int port = 0;
    const int fd = listenOnLoopback(port);
    ::close(fd);
    return port;
}

} // namespace ktest
