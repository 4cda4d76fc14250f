#include "platform/windowing/loop/dbus_thread.h"

#include "platform/graphics/thread_start_watch.h"

#include <QDBusConnection>
#include <QString>

bool StartMessageBusThread()
{
    const TThreadStartWatch Watch;
    {
        // Asking for a connection by a name no one gave makes Qt's
        // connection manager, which starts its thread, without waiting on
        // it and without connecting to any bus.
        const QDBusConnection None(QStringLiteral("quirebind-no-connection"));
        (void)None;
    }
    return !Watch.Refused();
}
