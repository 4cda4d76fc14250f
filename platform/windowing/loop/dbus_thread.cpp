#include "platform/windowing/loop/dbus_thread.h"

#include <QDBusConnection>
#include <QString>

#include <atomic>

namespace {

// Set when Qt says it could not start a thread: it says so on the thread
// that asked, before the start returns.
std::atomic<bool> StartRefused{false};
QtMessageHandler PreviousHandler = nullptr;

void WatchingHandler(QtMsgType Type, const QMessageLogContext& Context, const QString& Message)
{
    if (Message.startsWith(QLatin1String("QThread::start: Thread creation error")))
        StartRefused = true;
    if (PreviousHandler)
        PreviousHandler(Type, Context, Message);
}

}  // namespace

bool StartMessageBusThread()
{
    StartRefused = false;
    PreviousHandler = qInstallMessageHandler(WatchingHandler);
    {
        // Asking for a connection by a name no one gave makes Qt's
        // connection manager, which starts its thread, without waiting on
        // it and without connecting to any bus.
        const QDBusConnection None(QStringLiteral("quirebind-no-connection"));
        (void)None;
    }
    qInstallMessageHandler(PreviousHandler);
    return !StartRefused;
}
