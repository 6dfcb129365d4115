#pragma once

// HTTPS on 127.0.0.1 for the tests that download: a TLS front that decrypts
// each connection with a certificate of a test CA and hands it, byte for
// byte both ways, to a plain loopback server behind it. The certificates are
// made once per test program with the openssl command.

#include <filesystem>
#include <memory>
#include <string>

#include "loopback_listener.h"

namespace ktest {

class LoopbackServer;

class TlsFront {
public:
    // `behind` must outlive the front.
    explicit TlsFront(const LoopbackServer& behind);
    // https://127.0.0.1:port/path
    std::string url(const std::string& path) const;

    // The test CA's certificate (PEM): trust it, and the front is trusted.
    // Empty when the certificates could not be made.
    static std::filesystem::path caFile();

private:
    void relay(int client);
    int behindPort_;
    std::shared_ptr<void> context_; // SSL_CTX; none when the certificates are missing
    LoopbackListener listener_; // last: its connections use the context
};

} // namespace ktest
