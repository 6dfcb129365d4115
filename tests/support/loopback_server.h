#pragma once

// A small HTTP server on 127.0.0.1 for the tests that download: each
// connection runs the handler on its own thread with the request text; the
// handler writes whatever it likes and should return once stopping is set.

#include <atomic>
#include <functional>
#include <string>

#include "loopback_listener.h"

namespace ktest {

class LoopbackServer {
public:
    using Handler = std::function<void(int socket, const std::string& request, const std::atomic<bool>& stopping)>;
    explicit LoopbackServer(Handler handler);
    std::string url(const std::string& path) const;
    int port() const { return listener_.port(); }
    // Writes all bytes; false when the peer is gone.
    static bool send(int socket, const std::string& bytes);
    // The body of a request whose head the handler got: what came with the
    // head, and the rest its Content-Length says is still to come.
    static std::string readBody(int socket, const std::string& request, const std::atomic<bool>& stopping);

private:
    void serve(int socket);
    Handler handler_;
    LoopbackListener listener_; // last: its connections use the handler
};

// A port on 127.0.0.1 where nothing listens.
int closedPort();

} // namespace ktest
