/*
 * Gives tests an HTTPS endpoint by terminating TLS in front of a plain LoopbackServer. The
 * certificates are made once, on first use, by running the openssl command in a folder named after
 * the process id. makeContext turns them into one server SSL_CTX that every connection shares. The
 * listener hands each accepted socket to relay, which completes the handshake, opens a plain
 * connection to the server behind and copies bytes both ways until either side closes or the
 * listener stops. Without certificates the context is null and relay returns before any handshake.
 */
#include "tls_front.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cstdlib>
#include <fstream>

#include "loopback_server.h"

namespace ktest {
namespace {

namespace fs = std::filesystem;

// A CA and a server certificate for 127.0.0.1 that it signed, in a folder
// removed at the end of the test program.
struct Certificates {
    fs::path folder;
    fs::path ca, serverCert, serverKey;
    Certificates()
    {
        // The pid in the name keeps test programs running at the same time from sharing a folder.
        folder = fs::temp_directory_path() / ("kolvarin-tls-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        std::ofstream(folder / "server.ext") << "subjectAltName=IP:127.0.0.1\n";
        const auto openssl = [&](const std::string& arguments) {
            // Each command runs inside the folder, so the relative file names resolve there. Its
            // output is discarded, and the lambda reports only the exit status.
            const std::string command = "cd '" + folder.string() + "' && openssl " + arguments + " >/dev/null 2>&1";
            return std::system(command.c_str()) == 0;
        };
        // The keys are P-256 and unencrypted (-nodes), so the server loads its key without a
        // passphrase.
        const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        // The && chain stops at the first failing command: make the CA, make the server request,
        // then sign it with the CA.
        const bool made =
            openssl("req -x509" + key + " -keyout ca.key -out ca.pem -days 3 -subj '/CN=Kolvarin test CA'") &&
            openssl("req" + key + " -keyout server.key -out server.csr -subj '/CN=127.0.0.1'") &&
            openssl("x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 3 "
                    "-extfile server.ext -out server.pem");
        // On failure the paths stay empty, which makeContext and caFile then report as no
        // certificates.
        if (made) {
            ca = folder / "ca.pem";
            serverCert = folder / "server.pem";
            serverKey = folder / "server.key";
        }
    }
    ~Certificates()
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

const Certificates& certificates()
{
    // A function-local static makes the certificates on first use, and its destructor removes them
    // when statics are destroyed at program exit.
    static const Certificates made;
    return made;
}

// Returns a socket connected to loopback on the port, or -1. A socket that fails to connect is
// closed before returning.
int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// An operation that only waited (the socket's short time-outs) is tried again.
bool retry(SSL* ssl, int result)
{
    const int error = SSL_get_error(ssl, result);
    return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE;
}

// The server side of the front's connections; none without certificates.
std::shared_ptr<void> makeContext()
{
    const Certificates& files = certificates();
    // An empty ca path means the certificates were not made, so no context is created.
    SSL_CTX* context = files.ca.empty() ? nullptr : SSL_CTX_new(TLS_server_method());
    if (!context)
        return nullptr;
    // The context is owned from here on, so the early return below frees it through the deleter.
    std::shared_ptr<void> owned(context, [](void* c) { SSL_CTX_free(static_cast<SSL_CTX*>(c)); });
    if (SSL_CTX_use_certificate_file(context, files.serverCert.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, files.serverKey.c_str(), SSL_FILETYPE_PEM) != 1)
        return nullptr;
    // Partial writes let SSL_write return after sending part of a buffer. The moving-buffer mode
    // lets relay retry with buffer + sent, an address different from the first attempt.
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    return owned;
}

} // namespace

TlsFront::TlsFront(const LoopbackServer& behind)
    : behindPort_(behind.port()), context_(makeContext()), listener_([this](int client) { relay(client); })
{}

std::string TlsFront::url(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(listener_.port()) + path;
}

fs::path TlsFront::caFile() { return certificates().ca; }

void TlsFront::relay(int client)
{
    if (!context_)
        return;
    // Short time-outs, so that a reader that stopped reading never holds the
    // front past its end.
    const timeval wait{0, 50000};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(context_.get()));
    SSL_set_fd(ssl, client);
    int result = 0;
    do {
        ERR_clear_error();
        // With the 50 ms receive time-out, a slow client makes SSL_accept report WANT_READ. The
        // loop tries again until the handshake succeeds, fails for another reason, or the listener
        // stops.
        result = SSL_accept(ssl);
    } while (result <= 0 && retry(ssl, result) && !listener_.stopping());
    // Only a completed handshake (result 1) connects to the server behind. Otherwise behind is -1
    // and the copy loop never runs.
    const int behind = result == 1 ? connectTo(behindPort_) : -1;
    char buffer[16384];
    bool open = behind >= 0;
    while (open && !listener_.stopping()) {
        pollfd p[2] = {{client, POLLIN, 0}, {behind, POLLIN, 0}};
        // Bytes already decrypted inside SSL are invisible to poll, so pending data skips the
        // wait. Otherwise a 20 ms poll keeps stopping() checked.
        if (SSL_pending(ssl) == 0 && ::poll(p, 2, 20) <= 0)
            continue;
        if (SSL_pending(ssl) > 0 || p[0].revents) {
            ERR_clear_error();
            // A read of 0 or less ends the relay unless it only timed out. A failed forward to the
            // server behind ends it too.
            const int n = SSL_read(ssl, buffer, sizeof buffer);
            if (n > 0)
                open = LoopbackServer::send(behind, std::string(buffer, static_cast<std::size_t>(n)));
            else
                open = retry(ssl, n);
        }
        if (open && p[1].revents) {
            // A recv result of 0 (the server behind closed) or -1 ends the relay, and the write
            // loop below is skipped.
            const ssize_t n = ::recv(behind, buffer, sizeof buffer, 0);
            open = n > 0;
            // Writes repeat until all n bytes are sent, because partial writes are enabled and
            // timed-out writes are retried.
            for (ssize_t sent = 0; open && sent < n && !listener_.stopping();) {
                ERR_clear_error();
                const int w = SSL_write(ssl, buffer + sent, static_cast<int>(n - sent));
                if (w > 0)
                    sent += w;
                else
                    open = retry(ssl, w);
            }
        }
    }
    // A shutdown alert is sent only on a connection whose handshake completed.
    if (result == 1)
        SSL_shutdown(ssl);
    // The socket BIO made by SSL_set_fd does not close its descriptor, so freeing leaves the
    // client socket open, and only behind, which relay opened, is closed here.
    SSL_free(ssl);
    if (behind >= 0)
        ::close(behind);
}

} // namespace ktest
