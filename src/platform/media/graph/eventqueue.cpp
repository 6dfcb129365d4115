/*
 * Implements the graph's event queue and the helpers that allocate and free event parameters.
 * Strings and times travel as intptr_t values that point to heap copies. liveParams counts the
 * copies not yet freed, so LiveEventParams can report any left outstanding. Push stores an event
 * and posts a WindowMessageEvent to the receiver. Pop waits on the condition variable until an
 * event arrives, and FreeParams decides what to free from the event code alone.
 */
#include "media/graph/eventqueue.h"

#include <atomic>
#include <cstring>

#include <QCoreApplication>

#include "media/core/notify.h"
#include "post/post.h"

namespace kolvarin::media {
namespace {

std::atomic<int> liveParams{0};

} // namespace

QEvent::Type WindowMessageEvent::EventType()
{
    // Registered on the first call only, so every WindowMessageEvent shares one type.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

intptr_t AllocEventString(const std::u16string& text)
{
    // The terminator is copied too: u"abc" takes 4 char16_t, 8 bytes.
    auto* p = new char16_t[text.size() + 1];
    std::memcpy(p, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    ++liveParams;
    return reinterpret_cast<intptr_t>(p);
}

const char16_t* EventStringText(intptr_t param) { return reinterpret_cast<const char16_t*>(param); }

intptr_t AllocEventTime(int64_t time)
{
    ++liveParams;
    return reinterpret_cast<intptr_t>(new int64_t(time));
}

int LiveEventParams() { return liveParams; }

void FreeParams(int32_t code, intptr_t param1, intptr_t param2)
{
    // EC_OLE_EVENT owns both parameters as strings, and EC_END_OF_SEGMENT owns its first as a
    // time. Parameters of any other code are left alone, and null ones are skipped.
    if (code == EC_OLE_EVENT) {
        for (intptr_t p : {param1, param2})
            if (p) {
                delete[] reinterpret_cast<char16_t*>(p);
                --liveParams;
            }
    } else if (code == EC_END_OF_SEGMENT && param1) {
        delete reinterpret_cast<int64_t*>(param1);
        --liveParams;
    }
}

void EventQueue::SetReceiver(QObject* receiver, int32_t message, intptr_t instance)
{
    MutexLock lock(lock_);
    receiver_ = receiver;
    message_ = message;
    instance_ = instance;
}

void EventQueue::SetFlags(int32_t flags)
{
    MutexLock lock(lock_);
    flags_ = flags;
}

int32_t EventQueue::Flags() const
{
    MutexLock lock(lock_);
    return flags_;
}

void EventQueue::Push(int32_t code, intptr_t param1, intptr_t param2)
{
    {
        MutexLock lock(lock_);
        // With flag bit 1 set the event is dropped at once, its parameters are freed and nothing
        // is posted.
        if (flags_ & 1) {
            FreeParams(code, param1, param2);
            return;
        }
        events_.push_back({code, param1, param2});
        // The QPointer turns null once the receiver is destroyed, which stops the posting. The
        // posted event carries only the message and instance, so the receiver must still take the
        // event out with Pop.
        if (receiver_)
            post::PostEvent(receiver_.data(), new WindowMessageEvent(message_, 0, instance_));
    }
    // The notification is sent after the lock is released, so a woken waiter can take the lock at
    // once.
    queued_.notify_all();
}

bool EventQueue::Pop(int32_t& code, intptr_t& param1, intptr_t& param2, int32_t msTimeout)
{
    MutexLock lock(lock_);
    auto ready = [&]() REQUIRES(lock_) { return !events_.empty(); };
    // A negative timeout waits forever; 0 only checks whether an event is queued.
    if (msTimeout < 0)
        lock.Wait(queued_, ready);
    else if (!lock.WaitFor(queued_, std::chrono::milliseconds(msTimeout), ready))
        return false;
    // From here on the caller owns the event's parameters and frees them through FreeParams.
    const Event e = events_.front();
    events_.pop_front();
    code = e.code;
    param1 = e.param1;
    param2 = e.param2;
    return true;
}

void EventQueue::Clear()
{
    MutexLock lock(lock_);
    for (const auto& e : events_)
        FreeParams(e.code, e.param1, e.param2);
    events_.clear();
}

} // namespace kolvarin::media
