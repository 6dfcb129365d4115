#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/threadsafety.h"

namespace kolvarin::http {

// Gives up a transfer from any thread. The transfer's wait for the network
// wakes at once: a request to a server that never answers ends without
// waiting for curl's next progress report (up to a second), which the
// program's exit would otherwise wait for.
class Cancellation {
public:
    void Cancel();
    // Clears the flag for the next transfer.
    void Reset() { cancelled_ = false; }
    bool Cancelled() const { return cancelled_; }

private:
    friend class TransferWait;
    std::atomic<bool> cancelled_{false};
    // Guards the running transfer's multi handle, woken by Cancel; taken last.
    Mutex mutex_;
    void* waiting_ GUARDED_BY(mutex_) = nullptr;
};

// What became of a request.
enum class HttpStatus {
    Ok, // a 2xx answer; the body is complete
    BadUrl, // not an http:// or https:// address
    ConnectFailed, // no such host, refused, no route
    Timeout, // the connect or total time-out passed
    HttpError, // the server answered with a status of 300 or more
    TooLarge, // the body passed maxBytes; nothing of it is kept
    Cancelled, // the cancel flag was set
    Failed, // any other transfer error
};

struct HttpRequest {
    std::string url; // http:// or https://; redirects are followed to those schemes only
    int connectTimeoutMs = 10000;
    int totalTimeoutMs = 30000; // the whole transfer, stalls included
    std::size_t maxBytes = std::size_t(16) << 20;
    std::string accept = "*/*";
    std::string contentType; // sent as Content-Type when not empty
    // Sent as a POST with this body when set, else the request is a GET. A
    // POST follows no redirect (it would turn into a GET or send the body
    // elsewhere): a redirect ends it as HttpError with the 3xx status.
    std::optional<std::string> postBody;
    // Further header lines ("Name: value"), e.g. credentials; never logged.
    std::vector<std::string> headers;
    // Cancelled from any thread to give up; outlives the transfer.
    Cancellation* cancel = nullptr;
};

struct HttpResult {
    HttpStatus status = HttpStatus::Failed;
    long httpCode = 0; // the last answer's status, 0 when none came
    // The whole body for Ok, and for HttpError what the server said with
    // its status (up to maxBytes); empty otherwise.
    std::string body;
    std::string error; // a short English description for anything but Ok
    bool connected = false; // a connection to the server was made
    bool ok() const { return status == HttpStatus::Ok; }
};

// A blocking GET (or POST, see postBody) with libcurl, cookies kept for the
// one transfer. Safe on any thread; never throws.
HttpResult HttpTransfer(const HttpRequest& request);

} // namespace kolvarin::http
