#include "platform/windowing/input/clipboard_put.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

bool ClipboardIsOurs()
{
#if QT_CONFIG(xcb)
    auto* X11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* Connection = X11 ? X11->connection() : nullptr;
    if (Connection == nullptr)
        return true;
    static const char Name[] = "CLIPBOARD";
    xcb_intern_atom_reply_t* Atom =
        xcb_intern_atom_reply(Connection, xcb_intern_atom(Connection, 0, sizeof Name - 1, Name), nullptr);
    if (Atom == nullptr)
        return false;
    xcb_get_selection_owner_reply_t* Owner =
        xcb_get_selection_owner_reply(Connection, xcb_get_selection_owner(Connection, Atom->atom), nullptr);
    std::free(Atom);
    if (Owner == nullptr)
        return false;
    // Every window this connection makes has an id in its own range.
    const xcb_setup_t* Setup = xcb_get_setup(Connection);
    const bool Ours = Owner->owner != XCB_WINDOW_NONE &&
                      (Owner->owner & ~Setup->resource_id_mask) == Setup->resource_id_base;
    std::free(Owner);
    return Ours;
#else
    return true;
#endif
}

bool PutOnClipboard(const std::function<QMimeData*()>& Make)
{
    QClipboard* Clipboard = QGuiApplication::clipboard();
    Clipboard->setMimeData(Make());
    if (ClipboardIsOurs())
        return true;
    // Qt asks the X server for the clipboard with the time of the last event
    // it handled. After another program took the clipboard, and before the
    // notice of that was handled here, the server turns the request down as
    // older than the other program's claim: the notices waiting are handled,
    // and the request made again, for a bounded time (Qt's thread that
    // reads the server's events may not have passed the notice on yet).
    const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < Until) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        Clipboard->setMimeData(Make());
        if (ClipboardIsOurs())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}
