/*
 * Checks that a GUI application exists before asking it for its clipboard.
 */
#include "platform/windowing/input/clipboard.h"

#include <QGuiApplication>

bool OpenClipboard()
{
    return QCoreApplication::instance() && qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
           QGuiApplication::clipboard() != nullptr;
}
