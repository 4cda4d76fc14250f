/*
 * While a watch lives, its handler sits in front of Qt's message handler, notes the thread
 * creation warning in a flag and passes messages on.
 */
#include "platform/graphics/thread_start_watch.h"

#include <QString>
#include <QtGlobal>

#include <atomic>

namespace {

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

TThreadStartWatch::TThreadStartWatch()
{
    // Cleared before the handler goes in, so a refusal seen by an earlier watch does not count.
    StartRefused = false;
    PreviousHandler = qInstallMessageHandler(WatchingHandler);
}

TThreadStartWatch::~TThreadStartWatch()
{
    qInstallMessageHandler(PreviousHandler);
}

bool TThreadStartWatch::Refused() const
{
    return StartRefused;
}
