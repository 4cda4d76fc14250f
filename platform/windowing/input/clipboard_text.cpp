/*
 * Moves plain text between UTF-8 strings and the Qt clipboard, after checking that the clipboard
 * can be reached.
 */
#include "platform/windowing/input/clipboard_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/windowing/input/clipboard.h"
#include "platform/windowing/input/clipboard_put.h"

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
    const QString Value = QString::fromStdString(Text);
    // Each call makes a new object, because the clipboard takes ownership of the one it is given.
    return PutOnClipboard([&Value] {
        auto* Mime = new QMimeData;
        Mime->setText(Value);
        return Mime;
    });
}
