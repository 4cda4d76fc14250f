/*
 * Offers the "open with" chooser and the file properties sheet by sending calls over the session's
 * D-Bus. Each of the four public queries and actions first looks for its own handler in the shared
 * g_handlers and turns to the bus only when that one is empty. The availability checks ask the bus
 * whether a service could answer; the actions do not repeat that check.
 */
#include "platform/system/desktop_services.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QUrl>
#include <QVariantMap>

namespace {

// Read and replaced without a lock, so handlers must not be set while another thread uses these
// functions.
TDesktopServiceHandlers g_handlers;

const char* const kPortalService = "org.freedesktop.portal.Desktop";
const char* const kFileManagerService = "org.freedesktop.FileManager1";

// A service answers when it runs now or the bus can start it.
bool ServiceAvailable(const char* Name)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr)
        return false;
    if (bus.interface()->isServiceRegistered(QString::fromLatin1(Name)))
        return true;
    // An invalid reply, such as a bus error, counts as not available.
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(QString::fromLatin1(Name));
}

}  // namespace

void SetDesktopServiceHandlers(TDesktopServiceHandlers Handlers)
{
    // Replaces all four at once: a member left empty in the new set goes back to D-Bus even if it
    // was set before.
    g_handlers = std::move(Handlers);
}

bool OpenWithChooserAvailable()
{
    if (g_handlers.OpenWithAvailable)
        return g_handlers.OpenWithAvailable();
    return ServiceAvailable(kPortalService);
}

bool ShowOpenWithChooser(const std::string& Path)
{
    if (g_handlers.OpenWith)
        return g_handlers.OpenWith(Path);
    // Without waiting: a FIFO would block open() until a writer comes.
    const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // A file this process cannot open for reading fails here, before any message is sent.
    if (fd < 0)
        return false;
    QDBusUnixFileDescriptor descriptor(fd);  // keeps its own duplicate
    ::close(fd);
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kPortalService),
                                                       "/org/freedesktop/portal/desktop",
                                                       "org.freedesktop.portal.OpenURI", "OpenFile");
    QVariantMap options;
    options.insert("ask", true);
    // The arguments must keep the order and types of the portal's OpenFile: a string, the file
    // descriptor, the options map.
    call << QString() << QVariant::fromValue(descriptor) << options;
    // True means only that the message was queued; no reply is awaited, so a later refusal by the
    // portal goes unnoticed.
    return QDBusConnection::sessionBus().send(call);
}

bool FilePropertiesAvailable()
{
    if (g_handlers.PropertiesAvailable)
        return g_handlers.PropertiesAvailable();
    return ServiceAvailable(kFileManagerService);
}

bool ShowFileProperties(const std::string& Path)
{
    if (g_handlers.Properties)
        return g_handlers.Properties(Path);
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kFileManagerService),
                                                       "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItemProperties");
    call << QStringList{QUrl::fromLocalFile(QString::fromStdString(Path)).toString()} << QString();
    return QDBusConnection::sessionBus().send(call);
}
