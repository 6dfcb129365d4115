#pragma once

// A list of listeners for one kind of event, without Qt: the play system
// tells what changed to everyone who connected. Main thread only: listeners
// run on the thread that emits, in the order they connected.
//
// Connect returns a TKConnection, which the listener keeps for as long as it
// listens: dropping it (or Disconnect) ends the listening. A connection may
// outlive its signal (it then does nothing), and a listener may connect or
// disconnect listeners, itself included, while it runs: one that was
// disconnected before its turn is not called, one connected during an
// emission first hears the next one.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kolvarin {

class TKConnection {
public:
    TKConnection() = default;
    explicit TKConnection(std::function<void()> disconnect) : disconnect_(std::move(disconnect)) {}
    TKConnection(TKConnection&& other) noexcept : disconnect_(std::exchange(other.disconnect_, nullptr)) {}
    TKConnection& operator=(TKConnection&& other) noexcept
    {
        if (this != &other) {
            Disconnect();
            disconnect_ = std::exchange(other.disconnect_, nullptr);
        }
        return *this;
    }
    TKConnection(const TKConnection&) = delete;
    TKConnection& operator=(const TKConnection&) = delete;
    ~TKConnection() { Disconnect(); }

    void Disconnect()
    {
        if (auto disconnect = std::exchange(disconnect_, nullptr))
            disconnect();
    }

private:
    std::function<void()> disconnect_;
};

template <class... Args>
class TKSignal {
public:
    using Listener = std::function<void(Args...)>;

    [[nodiscard]] TKConnection Connect(Listener listener)
    {
        const uint64_t id = list_->Next++;
        list_->Listeners.push_back({id, std::move(listener)});
        return TKConnection([weak = std::weak_ptr<List>(list_), id] {
            if (const std::shared_ptr<List> list = weak.lock())
                std::erase_if(list->Listeners, [id](const Entry& e) { return e.Id == id; });
        });
    }

    void Emit(Args... args) const
    {
        // A listener may change the list (or end the signal's owner): walk
        // the ids connected now, and call each one still there.
        const std::shared_ptr<List> list = list_;
        std::vector<uint64_t> ids;
        ids.reserve(list->Listeners.size());
        for (const Entry& e : list->Listeners)
            ids.push_back(e.Id);
        for (const uint64_t id : ids) {
            Listener call;
            for (const Entry& e : list->Listeners)
                if (e.Id == id)
                    call = e.Call;
            if (call)
                call(args...);
        }
    }

    size_t ListenerCount() const { return list_->Listeners.size(); }

private:
    struct Entry {
        uint64_t Id;
        Listener Call;
    };
    struct List {
        std::vector<Entry> Listeners;
        uint64_t Next = 1;
    };
    std::shared_ptr<List> list_ = std::make_shared<List>();
};

} // namespace kolvarin
