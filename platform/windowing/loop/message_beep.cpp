/*
 * Counts each request before trying to sound it, so the count rises even with no application
 * object.
 */
#include "platform/windowing/loop/message_beep.h"

#include <QApplication>

#include <atomic>

namespace {
std::atomic<uint64_t> Beeps{0};
}

void MessageBeep(uint32_t Type)
{
    (void)Type;
    ++Beeps;
    // The cast also gives null for an application without widgets.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
        QApplication::beep();
}

uint64_t MessageBeepCount()
{
    return Beeps.load();
}
