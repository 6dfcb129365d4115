#include "shell/windows.h"

#include <algorithm>
#include <array>
#include <vector>

#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace kolvarin::shell {

namespace {

// The wish a window keeps for its entry, read again each time it shows.
constexpr const char* kEntryProperty = "kolvarinTaskbarEntry";

#if QT_CONFIG(xcb)

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::char_traits<char>::length(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    xcb_atom_t atom = XCB_ATOM_NONE;
    if (reply)
        atom = reply->atom;
    free(reply);
    return atom;
}

// The states a window manager reads when it takes a window on: written on
// the window while it is not mapped (the toolkit adds its own to them).
void WriteUnmappedStates(xcb_connection_t* connection, xcb_window_t window, const std::array<xcb_atom_t, 2>& skip,
                         bool on)
{
    const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
    std::vector<xcb_atom_t> atoms;
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 1024);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            atoms.assign(data, data + xcb_get_property_value_length(reply) / sizeof(xcb_atom_t));
        }
        free(reply);
    }
    for (const xcb_atom_t atom : skip) {
        atoms.erase(std::remove(atoms.begin(), atoms.end(), atom), atoms.end());
        if (on)
            atoms.push_back(atom);
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(atoms.size()), atoms.data());
}

// A message to the window manager, which listens on the root window.
void SendToWindowManager(xcb_connection_t* connection, const xcb_client_message_event_t& event)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

// A mapped window asks the window manager, which owns its states then.
void RequestStates(xcb_connection_t* connection, xcb_window_t window, const std::array<xcb_atom_t, 2>& skip, bool on)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = Atom(connection, "_NET_WM_STATE");
    event.data.data32[0] = on ? 1 : 0; // add or remove
    event.data.data32[1] = skip[0];
    event.data.data32[2] = skip[1];
    event.data.data32[3] = 1; // from an application
    SendToWindowManager(connection, event);
}

#endif

bool WantsEntry(const QWidget& window) { return window.property(kEntryProperty).toBool(); }

// Writes the window's wish; mapped tells whether the window manager has it.
void ApplyEntry(QWidget& window, bool mapped)
{
#if QT_CONFIG(xcb)
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || !window.testAttribute(Qt::WA_WState_Created))
        return;
    const std::array<xcb_atom_t, 2> skip = {Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                            Atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    const auto id = static_cast<xcb_window_t>(window.winId());
    if (mapped)
        RequestStates(connection, id, skip, !WantsEntry(window));
    else
        WriteUnmappedStates(connection, id, skip, !WantsEntry(window));
    xcb_flush(connection);
#else
    (void)window;
    (void)mapped;
#endif
}

// Sees every window the program shows, before the window system maps it. A
// window coming back from minimised shows too (a spontaneous event): the
// window manager kept its states then, and owns them while it is mapped.
class TEntryFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
            auto* window = static_cast<QWidget*>(watched);
            const Qt::WindowType type = window->windowType();
            if (window->isWindow() && type != Qt::Popup && type != Qt::ToolTip)
                ApplyEntry(*window, false);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

bool RaiseWindow(QWidget* window)
{
    if (!window)
        return false;
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->raise();
    window->activateWindow();
    return window->isActiveWindow();
}

void MinimizeWindow(QWidget* window)
{
    if (!window)
        return;
#if QT_CONFIG(xcb)
    // Minimised by the toolkit itself, the window keeps a state the toolkit
    // checks the window manager's against: a restore arriving before the
    // minimised state was read back then goes unreported.
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        connection && window->testAttribute(Qt::WA_WState_Created)) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = static_cast<xcb_window_t>(window->winId());
        event.type = Atom(connection, "WM_CHANGE_STATE");
        constexpr uint32_t kIconicState = 3;
        event.data.data32[0] = kIconicState;
        SendToWindowManager(connection, event);
        xcb_flush(connection);
        return;
    }
#endif
    window->showMinimized();
}

void CarryTaskbarEntry(QWidget* carrier)
{
    static QPointer<TEntryFilter> filter;
    if (!filter && qApp) {
        filter = new TEntryFilter;
        filter->setParent(qApp);
        qApp->installEventFilter(filter);
    }
    if (carrier && !carrier->property(kEntryProperty).isValid())
        carrier->setProperty(kEntryProperty, true);
}

void SetTaskbarEntry(QWidget* window, bool show)
{
    if (!window)
        return;
    window->setProperty(kEntryProperty, show);
    if (window->isVisible())
        ApplyEntry(*window, true);
}

} // namespace kolvarin::shell
