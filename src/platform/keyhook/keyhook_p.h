#pragma once

// The pieces of the hook: key grabs on an X server and the media service on
// the session bus. Each exists only while the hook is enabled.

#include <memory>
#include <optional>
#include <vector>

#include <QDBusVirtualObject>
#include <QString>
#include <QTimer>

#include "keyhook/keyhook.h"
#include "keyhook/mpris.h"

class QSocketNotifier;

namespace kolvarin::keyhook {

// Grabs keys on the root window of the X server named by DISPLAY, on its own
// connection, and posts 2025 for each grabbed key, 2026 for a media key.
// Main thread.
class TX11KeyGrabber {
public:
    // Null when DISPLAY is unset or the server cannot be reached.
    static std::unique_ptr<TX11KeyGrabber> Open();
    ~TX11KeyGrabber();
    // Replaces the grabs, with the media keys when mediaKeys is set; keys
    // the server will not give (another program holds them, no key code)
    // are left out.
    void Grab(const std::vector<TGlobalKey>& keys, bool mediaKeys);

private:
    explicit TX11KeyGrabber(void* display);
    void Ungrab();
    void Drain();

    void* display_; // Display*
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<std::pair<int, unsigned>> grabbed_; // key code, modifier mask
};

// The application command (message 2026) of a media key's virtual key
// (next, previous, stop, play/pause); none for other keys.
std::optional<int64_t> MediaKeyAppCommand(uint16_t virtualKey);

struct TMprisCall;

// The object at /org/mpris/MediaPlayer2, answered by hand so that no meta
// object is needed: each call is checked (keyhook/mpriscall.h) and what
// passes goes to the player. It remembers what it told the clients, so a
// change sends only what differs.
class TMprisObject : public QDBusVirtualObject {
public:
    explicit TMprisObject(TMprisPlayer* player = nullptr);
    void SetPlayer(TMprisPlayer* player);
    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    // PropertiesChanged on connection for what differs from the last state.
    void Changed(const QDBusConnection& connection);

private:
    TMprisState State() const;
    // The reply to a checked call; an invalid value for an empty one.
    QVariant Run(const TMprisCall& call, const TMprisState& state);

    TMprisPlayer* player_;
    TMprisState told_;
};

// "org.mpris.MediaPlayer2.kolvarin" on the session bus. Null without a bus
// or when the name is taken.
class TMprisService {
public:
    static std::unique_ptr<TMprisService> Register(TMprisPlayer* player);
    ~TMprisService();
    void SetPlayer(TMprisPlayer* player);
    // Tells the clients what changed once the event loop is back.
    void Changed();
    void Seeked(qint64 positionUs);

private:
    TMprisService();
    std::unique_ptr<TMprisObject> object_;
    QTimer pending_; // single shot: the changes under way, told together
};

} // namespace kolvarin::keyhook
