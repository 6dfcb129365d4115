#pragma once

// An HTTPS server on 127.0.0.1 (a loopback server behind a TLS front) for
// the tests that post: it keeps every request it gets and answers each as
// the test's function says. Trust TlsFront::caFile() to reach it.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "loopback_server.h"
#include "tls_front.h"

namespace ktest {

class RecordingServer {
public:
    struct Request {
        std::string Method; // "POST"
        std::string Path; // "/1/submit-listens"
        std::string Head; // the request line and the headers
        std::string Body;
        // The value of a header (any letter case of its name); empty when absent.
        std::string Header(const std::string& name) const;
    };
    struct Answer {
        int Status = 200;
        std::string Body = R"({"status":"ok"})";
    };
    using Respond = std::function<Answer(const Request&)>;

    // Answers 200 with {"status":"ok"} when respond is empty. Respond runs on
    // the connection's thread.
    explicit RecordingServer(Respond respond = {});
    std::string url(const std::string& path) const { return front_.url(path); }
    std::vector<Request> requests() const;

private:
    void serve(int socket, const std::string& head, const std::atomic<bool>& stopping);

    Respond respond_;
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    LoopbackServer server_;
    TlsFront front_; // last: it relays to the server
};

} // namespace ktest
