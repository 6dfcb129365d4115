/*
 * Runs one blocking HTTP transfer with libcurl. The easy handle is driven through a private multi
 * handle so that Cancellation::Cancel can wake the wait for the network through curl_multi_wakeup.
 * TransferWait publishes that multi handle to the Cancellation only while the loop runs. onBody
 * collects the body up to maxBytes, and outcome turns the curl code, the status and the size flag
 * into an HttpResult.
 */
#include "http/http.h"

#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <mutex>

#include "lazyload/curlca.h"

namespace kolvarin::http {

// Lets a Cancellation wake the transfer's multi handle while it runs.
class TransferWait {
public:
    // The handle is set and cleared under the cancellation's mutex, so Cancel either wakes a live
    // multi handle or finds null. It never finds one that has been cleaned up, because this
    // object's scope ends before the handle is removed and freed.
    TransferWait(Cancellation* cancel, CURLM* multi) : cancel_(cancel)
    {
        if (cancel_) {
            MutexLock lock(cancel_->mutex_);
            cancel_->waiting_ = multi;
        }
    }
    ~TransferWait()
    {
        if (cancel_) {
            MutexLock lock(cancel_->mutex_);
            cancel_->waiting_ = nullptr;
        }
    }
    TransferWait(const TransferWait&) = delete;
    TransferWait& operator=(const TransferWait&) = delete;

private:
    Cancellation* cancel_;
};

void Cancellation::Cancel()
{
    // The flag is set before the lock is taken, so a transfer loop that is not yet waiting still
    // sees it at its next check.
    cancelled_ = true;
    MutexLock lock(mutex_);
    if (waiting_)
        curl_multi_wakeup(static_cast<CURLM*>(waiting_));
}

namespace {

// The longest wait for the network between two looks at the time-outs.
constexpr int kPollMs = 1000;

struct Transfer {
    const HttpRequest& request;
    std::string body;
    bool tooLarge = false;
};

// libcurl may call this many times, each with size * count bytes. Returning fewer bytes than given
// stops the transfer. For example, with maxBytes 1000, 900 bytes kept and a 200-byte chunk, 1100 >
// 1000 sets tooLarge and appends nothing.
std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (transfer->body.size() + bytes > transfer->request.maxBytes) {
        transfer->tooLarge = true;
        return 0; // ends the transfer with CURLE_WRITE_ERROR
    }
    transfer->body.append(data, bytes);
    return bytes;
}

bool schemeAllowed(const std::string& url)
{
    auto startsWith = [&](const char* prefix) { return curl_strnequal(url.c_str(), prefix, std::strlen(prefix)); };
    return startsWith("http://") || startsWith("https://");
}

HttpResult failure(HttpStatus status, std::string text, long code = 0)
{
    HttpResult result;
    result.status = status;
    result.error = std::move(text);
    result.httpCode = code;
    return result;
}

// Runs the transfer to its end, or until it is cancelled (reported as
// aborted, as a callback that gave up would be).
CURLcode perform(CURL* easy, Cancellation* cancel)
{
    std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(), curl_multi_cleanup);
    if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK)
        return CURLE_FAILED_INIT;
    // Starts as aborted, so a flag already set before the loop, or set during it, is reported as
    // Cancelled by outcome.
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    {
        const TransferWait wait(cancel, multi.get());
        while (!cancel || !cancel->Cancelled()) {
            int running = 0;
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            // With a single easy handle, no running transfer means it has finished, and its done
            // message carries its own result code.
            if (running == 0) {
                int queued = 0;
                const CURLMsg* message = curl_multi_info_read(multi.get(), &queued);
                result = message && message->msg == CURLMSG_DONE ? message->data.result : CURLE_FAILED_INIT;
                break;
            }
            // Returns on socket activity, on curl_multi_wakeup from Cancel, or after kPollMs. The
            // loop then rechecks the flag and lets curl enforce its time-outs.
            if (curl_multi_poll(multi.get(), nullptr, 0, kPollMs, nullptr) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
        }
    }
    // The easy handle is detached before the multi handle is freed, so the caller can still query
    // it and clean it up.
    curl_multi_remove_handle(multi.get(), easy);
    return result;
}

HttpResult outcome(CURLcode code, long httpCode, bool tooLarge)
{
    // Checked first because an oversized body ends the transfer with a write error, which would
    // otherwise read as Failed.
    if (tooLarge)
        return failure(HttpStatus::TooLarge, "The answer is too large", httpCode);
    switch (code) {
    case CURLE_OK: break;
    case CURLE_OPERATION_TIMEDOUT: return failure(HttpStatus::Timeout, curl_easy_strerror(code), httpCode);
    case CURLE_ABORTED_BY_CALLBACK: return failure(HttpStatus::Cancelled, curl_easy_strerror(code), httpCode);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT: return failure(HttpStatus::ConnectFailed, curl_easy_strerror(code), httpCode);
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return failure(HttpStatus::BadUrl, curl_easy_strerror(code), httpCode);
    default: return failure(HttpStatus::Failed, curl_easy_strerror(code), httpCode);
    }
    // Reached only on CURLE_OK. For example, a 404 answer, or a 302 answer to a POST that follows
    // no redirect, becomes HttpError with that code.
    if (httpCode >= 300)
        return failure(HttpStatus::HttpError, "HTTP status " + std::to_string(httpCode), httpCode);
    HttpResult result;
    result.status = HttpStatus::Ok;
    result.httpCode = httpCode;
    return result;
}

} // namespace

HttpResult HttpTransfer(const HttpRequest& request)
{
    static std::once_flag initialised;
    // libcurl's global set-up must run once before any handle is made, even when several threads
    // call this at the same time.
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (!schemeAllowed(request.url))
        return failure(HttpStatus::BadUrl, "Not an http or https address");

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        return failure(HttpStatus::Failed, "Could not start a transfer");
    Transfer transfer{request, {}};
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
    // The list stays owned by the unique_ptr between appends, so it is freed on every return path.
    auto addHeader = [&](const std::string& line) {
        headers.reset(curl_slist_append(headers.release(), line.c_str()));
    };
    addHeader("Accept: " + request.accept);
    if (!request.contentType.empty())
        addHeader("Content-Type: " + request.contentType);
    for (const std::string& line : request.headers)
        addHeader(line);
    // The body goes at once, without waiting for a "100 Continue" first.
    if (request.postBody)
        addHeader("Expect:");

    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    // Restricting redirects to the same two schemes keeps a redirect from reaching a scheme that
    // schemeAllowed would have refused.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, request.postBody ? 0L : 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(request.connectTimeoutMs));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(request.totalTimeoutMs));
    // Keeps libcurl from using signals for time-outs, which is required when transfers run on
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    lazyload::TrustEnvironmentCertificates(c);
    // An empty file name turns on the cookie engine without reading any file, so cookies set
    // during redirects are sent back.
    curl_easy_setopt(c, CURLOPT_COOKIEFILE, ""); // cookies allowed within the transfer
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    if (request.postBody) {
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.postBody->size()));
        // libcurl does not copy this buffer. It stays valid because the request outlives this
        // whole call.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.postBody->data());
    }

    const CURLcode code = perform(c, request.cancel);
    long httpCode = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &httpCode);
    curl_off_t connectTime = 0;
    curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connectTime);
    HttpResult result = outcome(code, httpCode, transfer.tooLarge);
    // Counts as connected when a connection time was measured or any status line came back.
    result.connected = connectTime > 0 || httpCode > 0;
    // Keeping the body for HttpError lets callers read the server's error text. Every other
    // failure returns an empty body.
    if (result.ok() || result.status == HttpStatus::HttpError)
        result.body = std::move(transfer.body);
    return result;
}

} // namespace kolvarin::http
