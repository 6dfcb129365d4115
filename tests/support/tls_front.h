#pragma once

// HTTPS on 127.0.0.1 for the tests that download: a TLS front that decrypts
// each connection with a certificate of a test CA and hands it, byte for
// byte both ways, to a plain loopback server behind it. The certificates are
// made once per test program with the openssl command.

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ktest {

class LoopbackServer;

class TlsFront {
public:
    // `behind` must outlive the front.
    explicit TlsFront(const LoopbackServer& behind);
    ~TlsFront();
    TlsFront(const TlsFront&) = delete;
    TlsFront& operator=(const TlsFront&) = delete;
    // https://127.0.0.1:port/path
    std::string url(const std::string& path) const;

    // The test CA's certificate (PEM): trust it, and the front is trusted.
    // Empty when the certificates could not be made.
    static std::filesystem::path caFile();

private:
    void acceptLoop();
    void relay(int client);
    int behindPort_ = 0;
    void* context_ = nullptr; // SSL_CTX
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

} // namespace ktest
