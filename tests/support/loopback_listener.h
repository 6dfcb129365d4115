#pragma once

// Accepts connections on a free port of 127.0.0.1 and serves each on a
// thread of its own; the socket is closed after `serve` returns, which it
// should soon once stopping() is set. The destructor stops and joins.

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ktest {

class LoopbackListener {
public:
    using Serve = std::function<void(int socket)>;
    explicit LoopbackListener(Serve serve);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
    int port() const { return port_; }
    const std::atomic<bool>& stopping() const { return stopping_; }

private:
    void acceptLoop();
    Serve serve_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

// A socket listening on a free port of 127.0.0.1 (-1 on failure).
int listenOnLoopback(int& port);

} // namespace ktest
