#include "platform/windowing/loop/application_instance.h"

#include <QApplication>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string_view>

#include "platform/graphics/image_pool.h"
#include "platform/windowing/loop/dbus_thread.h"

namespace {
// Qt keeps a reference to argc for the life of the application object.
int storedArgc = 0;

// While the application object is made, a fatal failure of the platform
// (a display that cannot be reached) becomes one line and status 1 instead
// of an abort with a page of advice.
QtMessageHandler previousHandler = nullptr;
const char* programName = "quirebind";

void StartUpHandler(QtMsgType Type, const QMessageLogContext& Context, const QString& Message)
{
    if (Type == QtFatalMsg) {
        const char* display = std::getenv("DISPLAY");
        if (display && *display)
            std::fprintf(stderr, "%s: cannot connect to the display \"%s\"\n", programName, display);
        else
            std::fprintf(stderr, "%s: cannot start the window system: %s\n", programName,
                         Message.section('\n', 0, 0).toLocal8Bit().constData());
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (previousHandler)
        previousHandler(Type, Context, Message);
}

// An exception must not cross the window system's event loop: C frames of
// the loop below Qt end the program on it. Memory that ran out while an
// event was handled is the program's own failure and is answered where the
// work can fail (a conversion fails with its reason); what still reaches the
// loop costs that one event, not the program.
class TGuardedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* Receiver, QEvent* Event) override
    {
        try {
            return QApplication::notify(Receiver, Event);
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "%s: out of memory while handling an event; the event is dropped\n", programName);
            return false;
        }
    }
};

}  // namespace

std::string DisplayUnavailableReason()
{
    const auto env = [](const char* Name) {
        const char* v = std::getenv(Name);
        return std::string(v ? v : "");
    };
    std::string platform = env("QT_QPA_PLATFORM");
    platform = platform.substr(0, platform.find_first_of(";:"));
    const bool x11 = platform.empty() || platform == "xcb";
    const bool wayland = platform.empty() || platform.rfind("wayland", 0) == 0;
    if (!x11 && !wayland)
        return "";  // offscreen, vnc and the like need no display
    if (x11 && !env("DISPLAY").empty())
        return "";
    if (wayland && !env("WAYLAND_DISPLAY").empty())
        return "";
    return platform.empty() || platform == "xcb" ? "no display to show the window on (DISPLAY is not set)"
                                                 : "no display to show the window on (WAYLAND_DISPLAY is not set)";
}

void CreateApplicationInstance(int& argc, char** argv)
{
    if (QCoreApplication::instance() != nullptr)
        return;
    storedArgc = argc;
    if (argc > 0 && argv[0] != nullptr) {
        const std::string_view path = argv[0];
        programName = argv[0] + (path.find_last_of('/') == std::string_view::npos ? 0 : path.find_last_of('/') + 1);
    }
    previousHandler = qInstallMessageHandler(StartUpHandler);
    // Deliberately never destroyed: destroying it during static destruction
    // runs after Qt's own globals (the input-device list) are gone and
    // crashes at exit. The operating system reclaims it with the process.
    static QApplication* app = new TGuardedApplication(storedArgc, argv);
    (void)app;
    qInstallMessageHandler(previousHandler);
    // Now, while the system still gives threads: the window system's first
    // change of a window waits on Qt's message-bus thread, and Qt's painting
    // on its pool's threads, which must never need starting later. Without
    // the bus's thread the program would hang at its first window, and
    // without a thread of the pool at Qt's first translucent fill or
    // conversion of more than a few rows (a style's, a library's): Qt hands
    // the pieces of such work to the pool and waits for them, and nothing
    // of ours can make it do Qt's own work on the calling thread instead.
    // The program ends with the reason then.
    // The bus comes first: with threads for both, a pool that took them all
    // would leave none for the bus.
    if (!StartMessageBusThread() || KeepImagePoolThreads() == 0) {
        std::fprintf(stderr, "%s: the system gives no thread to start with; close other programs and try again\n",
                     programName);
        std::fflush(stderr);
        std::_Exit(1);
    }
}

bool ApplicationInstanceExists()
{
    return QCoreApplication::instance() != nullptr;
}

bool OnApplicationThread()
{
    const QCoreApplication* App = QCoreApplication::instance();
    return App == nullptr || QThread::currentThread() == App->thread();
}
