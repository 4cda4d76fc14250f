#include "platform/windowing/loop/posted_messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/windowing/controls/control_widget.h"

// Qt's event queue hands an event from the posting thread to the GUI thread
// under locks that ThreadSanitizer does not see (Qt is not instrumented):
// the hand-over is told to it, so that what the poster wrote before posting
// is known to be visible to the handler.
#if defined(__SANITIZE_THREAD__)
#define QUIRE_TSAN_ANNOTATIONS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUIRE_TSAN_ANNOTATIONS 1
#endif
#endif
#ifdef QUIRE_TSAN_ANNOTATIONS
extern "C" void __tsan_acquire(void* Address);
extern "C" void __tsan_release(void* Address);
#define QUIRE_HANDOVER_RELEASE(Address) __tsan_release(Address)
#define QUIRE_HANDOVER_ACQUIRE(Address) __tsan_acquire(Address)
#else
#define QUIRE_HANDOVER_RELEASE(Address) ((void)(Address))
#define QUIRE_HANDOVER_ACQUIRE(Address) ((void)(Address))
#endif

namespace {

// The live receivers, each with the serial number it was registered under:
// a receiver destroyed and another created at the same address is not the
// same target.
struct TReceiverRegistry {
    std::mutex Lock;
    std::unordered_map<const TPostedMessageReceiver*, uint64_t> Live;
    uint64_t NextSerial = 1;
};

TReceiverRegistry& Registry()
{
    static TReceiverRegistry* const Instance = new TReceiverRegistry();  // outlives every receiver
    return *Instance;
}

QEvent::Type PostedMessageEventType()
{
    static const QEvent::Type Type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return Type;
}

// One posted message on its way to the GUI thread.
class TPostedMessageEvent : public QEvent {
public:
    TPostedMessageEvent(uint32_t Msg, intptr_t WParam, intptr_t LParam)
        : QEvent(PostedMessageEventType()), Msg(Msg), WParam(WParam), LParam(LParam)
    {
    }
    uint32_t Msg;
    intptr_t WParam;
    intptr_t LParam;
    // Exactly one of the two targets is set.
    TControl* Control = nullptr;
    QPointer<ControlWidget> ControlWindow;
    const TPostedMessageReceiver* Receiver = nullptr;
    uint64_t ReceiverSerial = 0;
};

}  // namespace

struct TPostedMessageAccess {
    static void Deliver(TPostedMessageEvent& Event)
    {
        TMessage Message{Event.Msg, Event.WParam, Event.LParam, 0};
        if (Event.Control) {
            // The window goes with the control; a window being torn down has
            // already let go of its control.
            ControlWidget* Window = Event.ControlWindow.data();
            if (Window && Window->control() == Event.Control)
                Event.Control->Perform(Message.Msg, Message.WParam, Message.LParam);
            return;
        }
        TPostedMessageReceiver::THandler Handler;
        {
            TReceiverRegistry& R = Registry();
            std::lock_guard<std::mutex> Guard(R.Lock);
            const auto It = R.Live.find(Event.Receiver);
            if (It == R.Live.end() || It->second != Event.ReceiverSerial)
                return;
            // A copy, so that a handler may destroy its own receiver.
            Handler = Event.Receiver->FHandler;
        }
        if (Handler)
            Handler(Message);
    }
};

namespace {

// Lives on the GUI thread and hands each posted message to its target.
class TPostedMessageDispatcher : public QObject {
public:
    bool event(QEvent* Event) override
    {
        QUIRE_HANDOVER_ACQUIRE(Event);
        if (Event->type() != PostedMessageEventType())
            return QObject::event(Event);
        TPostedMessageAccess::Deliver(*static_cast<TPostedMessageEvent*>(Event));
        return true;
    }
};

// The dispatcher of the current application, made on first use from
// whatever thread posts first and moved to the GUI thread. It goes with its
// application: once that is destroyed, posting reports false (nothing could
// ever deliver the message) until another application makes a new one.
// Lock guards Instance and is held while an event is handed to it, so the
// application's end cannot delete it under a posting thread.
struct TDispatcherSlot {
    std::mutex Lock;
    TPostedMessageDispatcher* Instance = nullptr;
};

TDispatcherSlot& DispatcherSlot()
{
    static TDispatcherSlot* const Slot = new TDispatcherSlot();  // outlives the application
    return *Slot;
}

// Runs on the thread that destroys the application (its GUI thread, where
// the dispatcher lives): the dispatcher and the messages still queued for it
// go with it.
void ForgetDispatcher()
{
    TDispatcherSlot& Slot = DispatcherSlot();
    TPostedMessageDispatcher* Old = nullptr;
    {
        std::lock_guard<std::mutex> Guard(Slot.Lock);
        std::swap(Old, Slot.Instance);
    }
    if (!Old)
        return;
    if (Old->thread() == QThread::currentThread())
        delete Old;
    else
        Old->deleteLater();
}

// Call with Slot.Lock held. Nullptr without an application instance.
TPostedMessageDispatcher* CurrentDispatcher(TDispatcherSlot& Slot)
{
    QCoreApplication* App = QCoreApplication::instance();
    if (!App)
        return nullptr;
    if (!Slot.Instance) {
        auto* Made = new TPostedMessageDispatcher();
        Made->moveToThread(App->thread());
        // The application clears its instance before it signals its end, so
        // no post slips in between with the old dispatcher.
        QObject::connect(App, &QObject::destroyed, &ForgetDispatcher);
        Slot.Instance = Made;
    }
    return Slot.Instance;
}

bool Post(TPostedMessageEvent* Event)
{
    TDispatcherSlot& Slot = DispatcherSlot();
    std::lock_guard<std::mutex> Guard(Slot.Lock);
    TPostedMessageDispatcher* Target = CurrentDispatcher(Slot);
    if (!Target) {
        delete Event;
        return false;
    }
    QUIRE_HANDOVER_RELEASE(Event);
    QCoreApplication::postEvent(Target, Event);
    return true;
}

}  // namespace

TPostedMessageReceiver::TPostedMessageReceiver(THandler Handler) : FHandler(std::move(Handler))
{
    TReceiverRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    R.Live[this] = R.NextSerial++;
}

TPostedMessageReceiver::~TPostedMessageReceiver()
{
    TReceiverRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    R.Live.erase(this);
}

bool PostMessage(TControl* Target, uint32_t Msg, intptr_t WParam, intptr_t LParam)
{
    if (!Target)
        return false;
    auto* Event = new TPostedMessageEvent(Msg, WParam, LParam);
    Event->Control = Target;
    Event->ControlWindow = Target->impl().widget;
    return Post(Event);
}

bool PostMessage(TPostedMessageReceiver* Target, uint32_t Msg, intptr_t WParam, intptr_t LParam)
{
    if (!Target)
        return false;
    auto* Event = new TPostedMessageEvent(Msg, WParam, LParam);
    {
        TReceiverRegistry& R = Registry();
        std::lock_guard<std::mutex> Guard(R.Lock);
        const auto It = R.Live.find(Target);
        if (It == R.Live.end()) {
            delete Event;
            return false;
        }
        Event->Receiver = Target;
        Event->ReceiverSerial = It->second;
    }
    return Post(Event);
}
