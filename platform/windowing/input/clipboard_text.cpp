#include "platform/windowing/input/clipboard_text.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/windowing/input/clipboard.h"

std::string ClipboardText()
{
    if (!OpenClipboard())
        return {};
    return QGuiApplication::clipboard()->text().toStdString();
}

bool SetClipboardText(const std::string& Text)
{
    if (!OpenClipboard())
        return false;
    QGuiApplication::clipboard()->setText(QString::fromStdString(Text));
    return true;
}
