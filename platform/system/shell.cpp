/*
 * Passes an open request to the installed handler if there is one, otherwise to Qt's desktop
 * services.
 */
#include "platform/system/shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
std::function<bool(const std::string&)>& Handler()
{
    static std::function<bool(const std::string&)> handler;
    return handler;
}
}  // namespace

bool ShellOpen(const std::string& Target)
{
    if (Handler())
        return Handler()(Target);
    // Accepts loosely written input, such as an address without its scheme.
    const QUrl url = QUrl::fromUserInput(QString::fromStdString(Target));
    if (!url.isValid())
        return false;
    return QDesktopServices::openUrl(url);
}

void SetShellOpenHandler(std::function<bool(const std::string&)> Handler_)
{
    Handler() = std::move(Handler_);
}
