/*
 * Reads a window's frame and whether the window manager holds its size, and centres a framed
 * window in an area. Qt's own window state and frame margins serve on every platform. When built
 * with XCB and running on an X server, the window manager's _NET_WM_STATE record is also read
 * directly. There a native event filter reports changes to that property and to
 * _NET_FRAME_EXTENTS.
 */
#include "platform/WindowFrame.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#ifdef VADEV_HAS_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#endif

namespace vadev {

namespace {
constexpr Qt::WindowStates managedStates = Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized;

#ifdef VADEV_HAS_XCB
// The X11 connection of a program on an X server; the offscreen platform may offer one that is not.
xcb_connection_t *x11Connection()
{
    // Only the xcb platform has a real X connection; any other platform name yields none.
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    // Passing 1 as only_if_exists gives XCB_ATOM_NONE for an atom no client has created, instead
    // of creating it; the reply is released with free, as XCB replies must be.
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// _NET_WM_STATE as the window manager has set it on the window, or false where there is no X11.
bool x11SaysManaged(const QWidget &window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection || !window.windowHandle())
        return false;
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    if (state == XCB_ATOM_NONE)
        return false;
    // The length argument counts 32-bit units, so at most 32 state atoms are read.
    const std::unique_ptr<xcb_get_property_reply_t, FreeReply> reply(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, static_cast<xcb_window_t>(window.windowHandle()->winId()), state, XCB_ATOM_ATOM,
                         0, 32),
        nullptr));
    if (!reply || reply->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    // Any one of these is enough: a window maximised in one direction only, or hidden, counts as
    // managed too.
    const xcb_atom_t managed[] = {
        atom(connection, "_NET_WM_STATE_MAXIMIZED_VERT"), atom(connection, "_NET_WM_STATE_MAXIMIZED_HORZ"),
        atom(connection, "_NET_WM_STATE_FULLSCREEN"), atom(connection, "_NET_WM_STATE_HIDDEN")};
    for (int i = 0; i < count; ++i)
        for (const xcb_atom_t m : managed)
            if (m != XCB_ATOM_NONE && atoms[i] == m)
                return true;
    return false;
}
class FrameWatch final : public QObject, public QAbstractNativeEventFilter {
public:
    // The watch is a child of the window, so it is destroyed with the window, and its destructor
    // removes the filter.
    FrameWatch(QWidget &window, std::function<void()> changed)
        : QObject(&window), m_window(window), m_changed(std::move(changed))
    {
        m_frame = atom(x11Connection(), "_NET_FRAME_EXTENTS");
        m_state = atom(x11Connection(), "_NET_WM_STATE");
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~FrameWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t" || !m_window.windowHandle())
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The high bit of response_type marks an event sent by another client; masking it lets
        // such a property notice count as well.
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto *property = static_cast<const xcb_property_notify_event_t *>(message);
        if (property->window == xcb_window_t(m_window.windowHandle()->winId()) &&
            (property->atom == m_frame || property->atom == m_state))
            // After Qt itself has taken the change in.
            QMetaObject::invokeMethod(
                this, [this] { m_changed(); }, Qt::QueuedConnection);
        // Returning false leaves every event to Qt as well.
        return false;
    }

private:
    QWidget &m_window;
    std::function<void()> m_changed;
    xcb_atom_t m_frame = XCB_ATOM_NONE;
    xcb_atom_t m_state = XCB_ATOM_NONE;
};
#else
bool x11SaysManaged(const QWidget &)
{
    return false;
}
#endif
} // namespace

void watchFrame(QWidget &window, std::function<void()> changed)
{
#ifdef VADEV_HAS_XCB
    // Without an X connection no watch is made and changed is never called.
    if (x11Connection())
        new FrameWatch(window, std::move(changed));
#else
    (void)window;
    (void)changed;
#endif
}

QMargins frameMargins(const QWidget &window)
{
    if (const QWindow *handle = window.windowHandle())
        return handle->frameMargins();
    return {};
}

bool sizedByWindowManager(const QWidget &window)
{
    return (window.windowState() & managedStates) || x11SaysManaged(window);
}

QRect outerGeometry(const QWidget &window)
{
    return window.geometry().marginsAdded(frameMargins(window));
}

void centreFrameIn(QWidget &window, const QRect &area, const QMargins &expected)
{
    QMargins margins = frameMargins(window);
    // A window not framed yet reports null margins, so the expected ones are used in their place.
    if (margins.isNull())
        margins = expected;
    const QSize outer = window.size().grownBy(margins);
    // The window itself is placed inside the frame: move() would place the frame by what the widget last
    // learnt of it, which may be nothing yet.
    const QPoint frameAt(area.x() + (area.width() - outer.width()) / 2,
                         area.y() + (area.height() - outer.height()) / 2);
    // Take a 1000×800 area at the origin, a 400×300 window and margins 5, 30, 5, 5 (left, top,
    // right, bottom). The outer size is 410×335, the frame goes to (295, 232) and the window to
    // (300, 262).
    window.setGeometry(QRect(frameAt + QPoint(margins.left(), margins.top()), window.size()));
}

} // namespace vadev
