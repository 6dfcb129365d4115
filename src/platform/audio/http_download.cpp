/*
 * Runs one libcurl transfer on its own thread and hands its audio bytes to a reader. start
 * launches run, whose lambda owns a shared_ptr, so the object lives until run returns. Inside
 * curl_multi_perform, onHeader collects header lines and decides at the blank line whether to go
 * on, and onBody strips ICY metadata and appends audio to buffer_, pausing curl once capacity
 * bytes are unread. read takes bytes from bufferHead_ on and wakes curl again once half is
 * drained; everything shared sits under mutex_, with changed_ waking waiters. finish records the
 * first error and marks the end.
 */
#include "audio/http_download.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <strings.h>

#include "lazyload/curlca.h"

namespace kolvarin::audio {
namespace {

// Built once as a function-local static in the constructor, so curl_global_init runs a single
// time, on first use.
struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// Time-outs and certificate failures keep their own codes; every other curl failure counts as no
// network.
int errorOf(CURLcode code)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return bass::kErrorTimeout;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS: return bass::kErrorCertificate;
    default: return bass::kErrorNoNet;
    }
}

// Strips only trailing CR, LF and spaces, which is how curl delivers each header line.
std::string trim(std::string text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace

HttpDownload::HttpDownload(DownloadOptions options) : options_(std::move(options))
{
    static CurlGlobal global;
    // May be null; run then ends at once with kErrorMemory.
    multi_ = curl_multi_init();
}

std::shared_ptr<HttpDownload> HttpDownload::start(DownloadOptions options)
{
    auto download = std::make_shared<HttpDownload>(std::move(options));
    // The lambda's copy of the pointer keeps the download alive while run works; if it is the last
    // owner, the destructor runs on this thread.
    download->thread_ = std::thread([self = download] { self->run(); });
    return download;
}

HttpDownload::~HttpDownload()
{
    // Either stop() joined the thread, or this runs on the thread at its end.
    if (thread_.joinable())
        thread_.detach();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void HttpDownload::stop()
{
    // Aborting first makes run's loop exit, so the join below cannot wait on an unending transfer.
    abort();
    std::lock_guard lock(threadMutex_);
    if (!thread_.joinable())
        return;
    // A thread cannot join itself (std::thread throws), so a call from the callback only detaches.
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();
    else
        thread_.join();
}

void HttpDownload::abort()
{
    aborted_ = true;
    // Breaks curl_multi_poll's wait so run sees aborted_ without waiting out its 100 ms.
    if (multi_)
        curl_multi_wakeup(static_cast<CURLM*>(multi_));
    changed_.notify_all();
}

void HttpDownload::setCapacity(std::size_t bytes)
{
    std::lock_guard lock(mutex_);
    // Never below 16384 bytes, so the half-capacity resume point stays at least 8192.
    options_.capacity = std::max<std::size_t>(bytes, 16384);
}

std::size_t HttpDownload::capacity() const
{
    std::lock_guard lock(mutex_);
    return options_.capacity;
}

int HttpDownload::waitForHeaders()
{
    std::unique_lock lock(mutex_);
    const bool done = changed_.wait_for(lock, std::chrono::milliseconds(options_.timeoutMs),
                                        [this] { return headersDone_ || finished_ || aborted_; });
    // A recorded error wins over the wait's outcome, so a bad status is reported even after
    // finished_.
    if (error_ != bass::kOk)
        return error_;
    // Headers never completed: kErrorNoNet if the transfer ended, otherwise kErrorTimeout, which
    // also covers an abort that came before finish.
    if (!done || !headersDone_)
        return finished_ ? bass::kErrorNoNet : bass::kErrorTimeout;
    return bass::kOk;
}

int HttpDownload::read(std::uint8_t* out, int size)
{
    std::unique_lock lock(mutex_);
    const bool ready = changed_.wait_for(lock, std::chrono::milliseconds(options_.timeoutMs),
                                         [this] { return buffer_.size() > bufferHead_ || finished_ || aborted_; });
    const std::size_t available = buffer_.size() - bufferHead_;
    // With nothing to hand out, -1 means time-out, abort or failure, and 0 only a download that
    // ended cleanly.
    if (available == 0)
        return !ready || aborted_ || error_ != bass::kOk ? -1 : 0;
    // A negative size counts as zero.
    const std::size_t n = std::min<std::size_t>(available, static_cast<std::size_t>(std::max(size, 0)));
    std::memcpy(out, buffer_.data() + bufferHead_, n);
    bufferHead_ += n;
    consumed_ += static_cast<std::int64_t>(n);
    // Read bytes are erased only once more than 1 MiB of them make up over half the buffer, e.g.
    // head 1.6 MiB of 3 MiB, so erasing stays rare.
    if (bufferHead_ > (1u << 20) && bufferHead_ * 2 > buffer_.size()) {
        buffer_.erase(0, bufferHead_);
        bufferHead_ = 0;
    }
    const bool wake = paused_ && drained();
    // The wake-up goes to curl after unlocking, as mutex_ is never held over a curl call.
    lock.unlock();
    if (wake && multi_)
        curl_multi_wakeup(static_cast<CURLM*>(multi_));
    return static_cast<int>(n);
}

// With the default 1 MiB capacity, a paused transfer resumes below 512 KiB unread.
bool HttpDownload::drained() const { return buffer_.size() - bufferHead_ < options_.capacity / 2; }

std::string HttpDownload::failure() const
{
    std::lock_guard lock(mutex_);
    return failure_;
}

std::string HttpDownload::headerList() const
{
    std::lock_guard lock(mutex_);
    std::string list;
    for (const std::string& h : headers_) {
        // The std::string's own terminator after the last NUL gives the empty entry that ends the
        // list.
        list += h;
        list += '\0';
    }
    return list;
}

bool HttpDownload::metadata(std::string& out) const
{
    std::lock_guard lock(mutex_);
    if (hasMeta_)
        out = meta_;
    return hasMeta_;
}

// curl calls this once per header line; any return other than size * count makes curl abort the
// transfer.
std::size_t HttpDownload::onHeader(char* data, std::size_t size, std::size_t count, void* opaque)
{
    auto* self = static_cast<HttpDownload*>(opaque);
    const std::string line = trim(std::string(data, size * count));
    std::lock_guard lock(self->mutex_);
    if (line.rfind("HTTP/", 0) == 0 || line.rfind("ICY ", 0) == 0) {
        // A new response (after a redirect) starts a new list.
        self->headers_.assign(1, line);
        self->headersDone_ = false;
        const std::size_t space = line.find(' ');
        // The status is the number after the first space: "HTTP/1.1 404 Not Found" gives 404; a
        // line without a space gives 0.
        self->status_ = space == std::string::npos ? 0 : std::atoi(line.c_str() + space + 1);
        return size * count;
    }
    if (line.empty()) {
        // The blank line ending a redirect's headers is ignored; the next response's status line
        // resets the list.
        if (self->status_ >= 300 && self->status_ < 400)
            return size * count; // curl follows the redirect
        if (self->status_ >= 400 || self->status_ == 0) {
            self->error_ = bass::kErrorNoNet;
            // The failure text is the status line, which heads the list.
            self->failure_ = self->headers_.empty() ? std::string() : self->headers_.front();
            return 0;
        }
        std::int64_t interval = 0;
        for (const std::string& h : self->headers_) {
            // interval is assigned only for an icy-metaint line; several such lines leave the last
            // value, and a bad one rejects the stream.
            if (strncasecmp(h.c_str(), "icy-metaint:", 12) == 0 && (interval = parseMetaInterval(h.substr(12))) < 0) {
                self->error_ = bass::kErrorFileForm;
                return 0;
            }
            if (strncasecmp(h.c_str(), "icy-br:", 7) == 0)
                self->icyBitrate_ = parseIcyBitrate(h.substr(7));
        }
        // An interval of 0 makes the parser pass the whole body through as audio.
        self->icy_ = std::make_unique<IcyParser>(interval);
        self->headersDone_ = true;
        self->changed_.notify_all();
        return size * count;
    }
    self->headers_.push_back(line);
    return size * count;
}

std::size_t HttpDownload::onBody(char* data, std::size_t size, std::size_t count, void* opaque)
{
    auto* self = static_cast<HttpDownload*>(opaque);
    const std::size_t bytes = size * count;
    std::string audio;
    std::vector<std::string> metadata;
    {
        std::lock_guard lock(self->mutex_);
        if (self->aborted_)
            return 0;
        // A body arriving without a completed header block is taken whole as audio.
        if (!self->icy_)
            self->icy_ = std::make_unique<IcyParser>(0);
        // The check comes before feeding, so a paused block is not parsed twice; the buffer can
        // still exceed capacity by one block.
        if (self->buffer_.size() - self->bufferHead_ >= self->options_.capacity) {
            self->paused_ = true;
            return CURL_WRITEFUNC_PAUSE; // curl hands the same block again after unpausing
        }
        self->icy_->feed(reinterpret_cast<const std::uint8_t*>(data), bytes, audio, metadata);
        self->buffer_ += audio;
        self->downloaded_ += static_cast<std::int64_t>(audio.size());
        if (!metadata.empty()) {
            self->meta_ = metadata.back();
            self->hasMeta_ = true;
        }
    }
    // Notifying and calling proc happen with mutex_ released, and proc gets only this block's
    // audio bytes.
    self->changed_.notify_all();
    if (self->options_.proc && !audio.empty())
        self->options_.proc(audio.data(), static_cast<DWORD>(audio.size()), self->options_.user);
    return bytes;
}

void HttpDownload::finish(int error, const std::string& failure)
{
    {
        std::lock_guard lock(mutex_);
        // Only the first error is kept, so one set by onHeader survives the curl write error that
        // its return of 0 causes.
        if (error_ == bass::kOk) {
            error_ = error;
            failure_ = failure;
        }
        finished_ = true;
    }
    changed_.notify_all();
}

void HttpDownload::run()
{
    CURL* easy = curl_easy_init();
    CURLM* multi = static_cast<CURLM*>(multi_);
    if (!easy || !multi) {
        finish(bass::kErrorMemory);
        return;
    }
    // Asks the server for interleaved metadata; the alias lets curl accept an "ICY 200 OK" status
    // line.
    curl_slist* request = curl_slist_append(nullptr, "Icy-MetaData: 1");
    curl_slist* aliases = curl_slist_append(nullptr, "ICY 200 OK");
    // At least 1 ms, as a zero connect time-out would leave curl's own default in force.
    const long timeout = std::max(options_.timeoutMs, 1);
    curl_easy_setopt(easy, CURLOPT_URL, options_.url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, request);
    curl_easy_setopt(easy, CURLOPT_HTTP200ALIASES, aliases);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeout);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // A stall counts from below 1 byte/s for the time-out in whole seconds, rounded up: 5000 ms
    // gives 5 s, 1 ms gives 1 s.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, std::max(1L, (timeout + 999) / 1000));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Kolvarin");
    // The buffer stays valid until curl_easy_cleanup below, the last point at which curl can write
    // to it.
    char curlError[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, curlError);
    lazyload::TrustEnvironmentCertificates(easy);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpDownload::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpDownload::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    if (options_.offset > 0)
        curl_easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(options_.offset));
    curl_multi_add_handle(multi, easy);
    int running = 1;
    int error = bass::kOk;
    std::string failure;
    while (running && !aborted_) {
        bool resume = false;
        {
            std::lock_guard lock(mutex_);
            // The pause state is read under the lock, but curl_easy_pause runs outside it because
            // unpausing can call onBody, which takes mutex_.
            resume = paused_ && drained();
            if (resume)
                paused_ = false;
        }
        if (resume)
            curl_easy_pause(easy, CURLPAUSE_CONT);
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            error = bass::kErrorNoNet;
            break;
        }
        curl_off_t length = -1;
        if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
            contentLength_ = length;
        int messages = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &messages))
            if (message->msg == CURLMSG_DONE && message->data.result != CURLE_OK) {
                error = errorOf(message->data.result);
                // curl's detailed message is preferred; without one, the generic text for the
                // code.
                failure = curlError[0] ? curlError : curl_easy_strerror(message->data.result);
            }
        if (running)
            curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_slist_free_all(request);
    curl_slist_free_all(aliases);
    const bool aborted = aborted_;
    // An abort ends with kErrorEnded unless an error was already recorded, and only a transfer
    // that was not aborted tells proc its end with a null block.
    finish(aborted ? bass::kErrorEnded : error, failure);
    if (!aborted && options_.proc)
        options_.proc(nullptr, 0, options_.user);
}

} // namespace kolvarin::audio
