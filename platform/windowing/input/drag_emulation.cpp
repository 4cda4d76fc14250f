/*
 * Runs drag and drop between controls inside one window by watching the application's mouse and
 * key events. A single session, shared by the whole process, holds the source, the target last
 * asked and its answer. BeginDrag fills it and installs an event filter; moves past the threshold
 * go through MoveTo, which finds the control under the pointer, asks it and sets the cursor. A
 * button release, Escape or EndDrag leads to Finish, which clears the session before it tells the
 * controls. A null Source means that no drag is running.
 */
#include "platform/windowing/input/drag_emulation.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include <cstdlib>

#include "platform/windowing/controls/control_widget.h"
#include "platform/windowing/controls/controls_base.h"

namespace {

// The one drag of the application: the mouse belongs to it while it lasts.
class DragSession : public QObject {
public:
    TControl* Source = nullptr;
    TControl* Target = nullptr;  // the control last asked, nullptr when none
    bool Accepted = false;       // the last answer of Target
    bool Active = false;         // past the threshold
    int32_t Threshold = DefaultDragThreshold;
    TPoint StartScreen;
    TPoint LastScreen;
    TCursor Cursor = crDefault;
    bool CursorSet = false;
    bool Ending = false;
    QPointer<QWidget> Grabbed;  // the widget holding the mouse for the drag

    // Takes over the mouse for Control. The drag is only pending until the pointer passes the
    // threshold, unless Immediate starts it at once. A negative ThresholdPixels selects the
    // default.
    void Begin(TControl* Control, bool Immediate, int32_t ThresholdPixels)
    {
        Source = Control;
        Target = nullptr;
        Accepted = false;
        Active = false;
        Ending = false;
        Threshold = ThresholdPixels < 0 ? DefaultDragThreshold : ThresholdPixels;
        StartScreen = LastScreen = PointerScreen();
        qApp->installEventFilter(this);
        // The grab sends mouse events here even when the pointer leaves the widget; it is
        // remembered so that Release can undo it.
        if (QWidget* W = Control->impl().widget; W && W->isVisible()) {
            W->grabMouse();
            Grabbed = W;
        }
        if (Immediate)
            Start();
    }

    // Once NoteMouseScreenPosition has supplied a position, PointerScreen uses the latest one
    // supplied instead of asking Qt.
    bool Known = false;
    TPoint KnownScreen;

    TPoint PointerScreen() const
    {
        if (Known)
            return KnownScreen;
        const QPoint P = QCursor::pos();
        return {P.x(), P.y()};
    }

    void Start()
    {
        Active = true;
        // Asks the control under the pointer right away, so target and cursor are set before the
        // first mouse move.
        MoveTo(LastScreen);
    }

    void SetCursor(TCursor C)
    {
        Cursor = C;
        // Qt keeps override cursors on a stack. Only the first call of a drag pushes one and later
        // calls replace it, so the single restore in Release is enough.
        if (CursorSet)
            QApplication::changeOverrideCursor(QtCursorOf(C));
        else
            QApplication::setOverrideCursor(QtCursorOf(C));
        CursorSet = true;
    }

    // The deepest visible control of Source's window under the screen point.
    TControl* ControlAt(const TPoint& Screen, TPoint& Local) const
    {
        TControl* Top = Source;
        while (Top->Parent())
            Top = Top->Parent();
        TPoint P = Top->ScreenToClient(Screen);
        // The point may lie in the client area or in the outer size of the window; outside both
        // there is no target.
        if (!PtInRect(Top->ClientRect(), P) && !PtInRect(Rect(0, 0, Top->Width(), Top->Height()), P))
            return nullptr;
        TControl* Found = Top;
        for (;;) {
            auto* W = dynamic_cast<TWinControl*>(Found);
            if (!W)
                break;
            TControl* Child = nullptr;
            // Counts down so that, where siblings overlap, the one with the highest index wins.
            for (int32_t I = W->ControlCount() - 1; I >= 0; --I) {
                TControl* C = W->Controls(I);
                if (C->Visible() && PtInRect(C->BoundsRect(), P)) {
                    Child = C;
                    break;
                }
            }
            if (!Child)
                break;
            // Moves the point into the child's coordinates for the next level: (50, 40) over a
            // child at (30, 10) becomes (20, 30).
            P = {P.X - Child->Left(), P.Y - Child->Top()};
            Found = Child;
        }
        Local = P;
        return Found;
    }

    // A control without an OnDragOver handler refuses the drag. Accept starts as true, so a
    // handler that leaves it alone accepts.
    bool AskTarget(TControl* C, const TPoint& Local, TDragState State)
    {
        if (!C || !C->OnDragOver)
            return false;
        bool Accept = true;
        C->OnDragOver(C, Source, Local.X, Local.Y, State, Accept);
        return Accept;
    }

    // Carries the drag to a new pointer position. When the control underneath changes, the old
    // target hears dsDragLeave before the new one hears dsDragEnter; otherwise the target is asked
    // again with dsDragMove.
    void MoveTo(const TPoint& Screen)
    {
        LastScreen = Screen;
        if (!Active) {
            // With a threshold of 5 and a start at (100, 100), the pointer at (104, 104) is still
            // waiting, while (105, 100) starts the drag.
            if (std::abs(Screen.X - StartScreen.X) < Threshold && std::abs(Screen.Y - StartScreen.Y) < Threshold)
                return;
            Active = true;
        }
        QPointer<DragSession> Guard(this);
        TPoint Local;
        TControl* Under = ControlAt(Screen, Local);
        if (Under != Target) {
            if (Target) {
                const TPoint Old = Target->ScreenToClient(Screen);
                TControl* Leaving = Target;
                Target = nullptr;
                AskTarget(Leaving, Old, dsDragLeave);
                // The handler may have ended the drag, which clears Source; going on would set a
                // target for a drag that is over.
                if (!Guard || !Source)
                    return;
            }
            Target = Under;
            Accepted = AskTarget(Under, Local, dsDragEnter);
        } else {
            Accepted = AskTarget(Under, Local, dsDragMove);
        }
        // The same check after the enter or move event: past this point Source is dereferenced,
        // and a cursor set after Release would stay on the override stack.
        if (!Guard || !Source)
            return;
        SetCursor(Accepted ? Source->DragCursor() : crNoDrop);
    }

    // Ends the drag with OnDragDrop, if an accepting target gets the drop, and then OnEndDrag on
    // the source, whose target argument is null when nothing was dropped.
    void Finish(bool Drop)
    {
        if (!Source || Ending)
            return;
        Ending = true;
        TControl* S = Source;
        // The session's fields are copied first because Release clears them. Releasing before the
        // handlers run lets them see no drag in progress, with the mouse and cursor already given
        // back.
        TControl* T = Active && Drop && Accepted ? Target : nullptr;
        const TPoint Screen = LastScreen;
        Release();
        if (T) {
            const TPoint P = T->ScreenToClient(Screen);
            if (T->OnDragDrop)
                T->OnDragDrop(T, S, P.X, P.Y);
        }
        // The end is told in the target's coordinates (the source's when
        // nothing took the drop).
        const TPoint E = (T ? T : S)->ScreenToClient(Screen);
        if (S->OnEndDrag)
            S->OnEndDrag(S, T, E.X, E.Y);
    }

    // Gives the mouse and the cursor back; no events.
    void Release()
    {
        qApp->removeEventFilter(this);
        // Grabbed turns null if the widget is destroyed during the drag, and another widget may
        // have taken the mouse since; in both cases there is nothing to release.
        if (Grabbed && QWidget::mouseGrabber() == Grabbed)
            Grabbed->releaseMouse();
        Grabbed = nullptr;
        if (CursorSet)
            QApplication::restoreOverrideCursor();
        CursorSet = false;
        Cursor = crDefault;
        Source = nullptr;
        Target = nullptr;
        Active = false;
        Accepted = false;
    }

    // Sees the events of all objects in the application while a drag is pending or active.
    // Returning true keeps an event from its receiver.
    bool eventFilter(QObject* Watched, QEvent* E) override
    {
        (void)Watched;
        if (!Source)
            return false;
        switch (E->type()) {
        case QEvent::MouseMove: {
            const QPoint G = static_cast<QMouseEvent*>(E)->globalPosition().toPoint();
            MoveTo({G.x(), G.y()});
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* M = static_cast<QMouseEvent*>(E);
            const QPoint G = M->globalPosition().toPoint();
            if (!Active) {
                // Released before the drag started: a plain release.
                Release();
                return false;
            }
            // The target is not asked again on release: its answer to the last move decides.
            LastScreen = {G.x(), G.y()};
            // Releasing another button while some button is still down is swallowed and the drag
            // goes on.
            if (M->button() == Qt::LeftButton || M->buttons() == Qt::NoButton)
                Finish(true);
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // Presses reach the controls while the drag is only pending and are swallowed once it
            // has started.
            return Active;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(E)->key() == Qt::Key_Escape) {
                Finish(false);
                return true;
            }
            return false;
        default:
            return false;
        }
    }
};

DragSession& Session()
{
    static DragSession* S = new DragSession;  // lives as long as the process
    return *S;
}

}  // namespace

void TControl::BeginDrag(bool Immediate, int32_t Threshold)
{
    DragSession& S = Session();
    // A second drag cannot start while one is pending or active; the call is ignored.
    if (S.Source)
        return;
    S.Begin(this, Immediate, Threshold);
}

void TControl::EndDrag(bool Drop)
{
    DragSession& S = Session();
    // Only the source can end its drag; the call does nothing on other controls.
    if (S.Source == this)
        S.Finish(Drop);
}

bool TControl::Dragging() const
{
    return Session().Source == this;
}

TControl* DragSourceControl()
{
    return Session().Source;
}

// False while the drag still waits for the threshold, although Dragging and DragSourceControl
// already report it.
bool DragActive()
{
    return Session().Source != nullptr && Session().Active;
}

int32_t DragCursorNow()
{
    return Session().Source ? Session().Cursor : crDefault;
}

void NoteMouseScreenPosition(int32_t X, int32_t Y)
{
    Session().Known = true;
    Session().KnownScreen = {X, Y};
}

// Drops the session's pointers to Control, sending no events. Losing the source ends the drag;
// losing the target lets it go on, and the next move looks for a control afresh.
void ForgetDragOf(TControl* Control)
{
    DragSession& S = Session();
    if (S.Source == Control)
        S.Release();
    else if (S.Target == Control) {
        S.Target = nullptr;
        S.Accepted = false;
    }
}
