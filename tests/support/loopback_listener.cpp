/*
 * Opens a listening socket on a kernel-chosen loopback port and runs an accept loop on its own
 * thread. For each connection that loop starts another thread, which runs the serve function and
 * then closes the socket. The destructor sets the stopping flag, which the loop polls, then joins
 * every thread.
 */
#include "loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ktest {

int listenOnLoopback(int& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0 from the zeroed address lets the kernel pick a free port; getsockname reads back
    // which one it chose.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

LoopbackListener::LoopbackListener(Serve serve) : serve_(std::move(serve))
{
    listener_ = listenOnLoopback(port_);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

LoopbackListener::~LoopbackListener()
{
    stopping_ = true;
    // The acceptor is joined first, so no thread can be added to connections_ while they are being
    // joined.
    acceptor_.join();
    for (std::thread& t : connections_)
        t.join();
    if (listener_ >= 0)
        ::close(listener_);
}

void LoopbackListener::acceptLoop()
{
    while (!stopping_ && listener_ >= 0) {
        pollfd p{listener_, POLLIN, 0};
        // The 20 ms timeout bounds how long a set stopping_ goes unnoticed.
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard lock(mutex_);
        connections_.emplace_back([this, fd] {
            serve_(fd);
            ::close(fd);
        });
    }
}

} // namespace ktest
