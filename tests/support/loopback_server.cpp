/*
 * Reads each connection's request head, up to the blank line, and passes it to the handler on that
 * connection's thread. A handler can call readBody to pull in the rest by Content-Length, and send
 * to write a reply in full. Every read polls in 20 ms steps, so a set stopping flag ends it.
 */
#include "loopback_server.h"

#include <cctype>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ktest {

namespace {

// Appends what the peer sends until done() holds, the peer closes or the
// server stops.
void receive(int socket, std::string& into, const std::function<bool()>& done, const std::atomic<bool>& stopping)
{
    char buffer[4096];
    // done() is tested before each read, so a request that is already complete returns without
    // waiting.
    while (!done() && !stopping) {
        pollfd q{socket, POLLIN, 0};
        if (::poll(&q, 1, 20) <= 0)
            continue;
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        into.append(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace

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
        // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE; the loop covers
        // partial writes.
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
    receive(
        socket, request, [&] { return request.find("\r\n\r\n") != std::string::npos; }, stopping);
    // A head cut short by shutdown is not handed to the handler.
    if (!stopping)
        handler_(socket, request, stopping);
}

std::string LoopbackServer::readBody(int socket, const std::string& request, const std::atomic<bool>& stopping)
{
    const std::size_t head = request.find("\r\n\r\n");
    if (head == std::string::npos)
        return {};
    std::string body = request.substr(head + 4);
    std::size_t length = 0;
    for (std::size_t at = 0; at < head;) {
        const std::size_t end = request.find("\r\n", at);
        std::string line = request.substr(at, end - at);
        for (char& c : line)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (line.rfind("content-length:", 0) == 0)
            length = std::stoul(line.substr(15));
        at = end + 2;
    }
    // For example, Content-Length 25 with 10 bytes already after the head reads on until the body
    // holds at least 25 bytes.
    receive(
        socket, body, [&] { return body.size() >= length; }, stopping);
    return body;
}

int closedPort()
{
    int port = 0;
    // The kernel-chosen port is in use only while this socket is open; closing it leaves nothing
    // listening there.
    const int fd = listenOnLoopback(port);
    ::close(fd);
    return port;
}

} // namespace ktest
