/*
 * Queues HTTP requests for one worker thread, which runs each through HttpTransfer and posts the
 * result back to the context's thread. A shared generation counter marks each job and each posted
 * delivery with the cancelAll round it belongs to. cancelAll and the destructor raise it and set
 * the shared Cancellation, so the transfer under way ends and older results are dropped.
 */
#include "http/fetcher.h"

#include "post/post.h"

namespace kolvarin::http {

Fetcher::Fetcher(QObject* context) : context_(context), generation_(std::make_shared<std::atomic<std::uint64_t>>(0))
{
    worker_ = std::thread([this] { run(); });
}

Fetcher::~Fetcher()
{
    {
        MutexLock lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    ++*generation_;
    cancel_.Cancel();
    wake_.notify_all();
    worker_.join();
}

void Fetcher::send(HttpRequest request, Done done)
{
    request.cancel = &cancel_;
    ++pending_;
    MutexLock lock(mutex_);
    jobs_.push_back(Job{std::move(request), std::move(done), generation_->load()});
    wake_.notify_all();
}

void Fetcher::cancelAll()
{
    MutexLock lock(mutex_);
    jobs_.clear();
    pending_ = 0;
    // Results already under way or queued for delivery carry the old
    // generation and are dropped on arrival.
    ++*generation_;
    cancel_.Cancel();
}

void Fetcher::run()
{
    for (;;) {
        Job job;
        {
            MutexLock lock(mutex_);
            lock.Wait(wake_, [this]() REQUIRES(mutex_) { return stopping_ || !jobs_.empty(); });
            if (stopping_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            // A job of the current generation clears the flag so its transfer can run. One from an
            // older generation leaves it set, so its transfer ends at once as cancelled.
            if (job.generation == generation_->load())
                cancel_.Reset();
        }
        HttpResult result = HttpTransfer(job.request);
        MutexLock lock(mutex_);
        if (stopping_)
            return;
        // The generation is compared when the queued call runs on the context's thread, so a
        // cancelAll made after the transfer ended still drops this result.
        auto deliver = [this, generations = generation_, wanted = job.generation, done = std::move(job.done),
                        result = std::move(result)]() mutable {
            if (generations->load() != wanted)
                return; // cancelled, and pending_ was settled then
            --pending_;
            done(std::move(result));
        };
        post::PostCall(context_, std::move(deliver));
    }
}

} // namespace kolvarin::http
