/*
 * Puts the program-wide application, screen and mouse objects on top of Qt. They are constructed
 * during static initialisation, before main can create the Qt application, so many methods first
 * check QCoreApplication::instance() and otherwise do nothing or return an empty value. Run and
 * Terminate work together through terminated_, which the loop reads between rounds of events. The
 * cursor table holds only the program's own entries; standard shapes are looked up when asked for.
 */
#include "platform/windowing/loop/application.h"

#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include "platform/windowing/controls/control_widget.h"
#include "platform/windowing/forms/forms.h"

// The three program-wide objects live as long as the process; they hold no
// platform resources until used.
TApplication* const Application = new TApplication();
TScreen* const Screen = new TScreen();
TMouse* const Mouse = new TMouse();

TApplication::TApplication() : TComponent(nullptr) {}

void TApplication::ProcessMessages()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::HandleMessage()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
}

void TApplication::Run()
{
    if (!QCoreApplication::instance())
        return;
    // Clears the flag of an earlier run, so the loop can be entered again; a Terminate made before
    // Run does not carry over.
    terminated_ = false;
    if (mainForm_ && !mainForm_->Visible())
        mainForm_->Show();
    // Each round sleeps until something arrives, so the flag alone cannot end the loop: Terminate
    // also has to post an event.
    while (!terminated_)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
}

void TApplication::Terminate()
{
    terminated_ = true;
    // Wakes a loop waiting for events.
    if (QCoreApplication::instance())
        QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::User));
}

void TApplication::Minimize()
{
    if (mainForm_)
        mainForm_->SetWindowState(wsMinimized);
}

void TApplication::SetTitle(const std::string& value)
{
    title_ = value;
    if (QCoreApplication::instance())
        QGuiApplication::setApplicationDisplayName(QString::fromStdString(value));
}

std::string TApplication::ExeName() const
{
    if (!QCoreApplication::instance())
        return {};
    return QCoreApplication::applicationFilePath().toStdString();
}

// Forgets the main form when its removal is announced, so that Run and Minimize do not use a
// dangling pointer.
void TApplication::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == mainForm_)
        mainForm_ = nullptr;
}

TScreen::TScreen() : TComponent(nullptr) {}

int32_t TScreen::Width() const
{
    // Qt also returns a null primary screen when no screen is connected; the width is then 0.
    const QScreen* s = QCoreApplication::instance() ? QGuiApplication::primaryScreen() : nullptr;
    return s ? s->geometry().width() : 0;
}

int32_t TScreen::Height() const
{
    const QScreen* s = QCoreApplication::instance() ? QGuiApplication::primaryScreen() : nullptr;
    return s ? s->geometry().height() : 0;
}

namespace {
// Maps a cursor index to the platform's cursor id. Several indexes share a shape: crHSplit and
// crSizeWE both give IDC_SIZEWE. 0 means the index is not a standard one, which Cursors turns into
// the arrow.
int32_t StandardIdc(TCursor index)
{
    switch (index) {
    case crArrow:
    case crDefault:
        return IDC_ARROW;
    case crCross:
        return IDC_CROSS;
    case crIBeam:
        return IDC_IBEAM;
    case crSizeNESW:
        return IDC_SIZENESW;
    case crSizeNS:
    case crVSplit:
        return IDC_SIZENS;
    case crSizeNWSE:
        return IDC_SIZENWSE;
    case crSizeWE:
    case crHSplit:
        return IDC_SIZEWE;
    case crUpArrow:
        return IDC_UPARROW;
    case crHourGlass:
    case crSQLWait:
        return IDC_WAIT;
    case crNoDrop:
    case crNo:
        return IDC_NO;
    case crAppStart:
        return IDC_APPSTARTING;
    case crHelp:
        return IDC_HELP;
    case crHandPoint:
        return IDC_HAND;
    case crSizeAll:
    case crDrag:
    case crMultiDrag:
        return IDC_SIZEALL;
    default:
        return 0;
    }
}
}  // namespace

std::vector<std::string> TScreen::Fonts() const
{
    std::vector<std::string> names;
    for (const QString& family : QFontDatabase::families())
        names.push_back(family.toStdString());
    return names;
}

// The program's entry comes first, so it can replace a standard shape as well as add a new index.
HCURSOR TScreen::Cursors(TCursor index) const
{
    auto it = cursors_.find(index);
    if (it != cursors_.end())
        return it->second;
    const int32_t idc = StandardIdc(index);
    return LoadCursor(idc ? idc : IDC_ARROW);
}

// A null cursor removes the entry, after which a standard index shows its standard shape again.
void TScreen::SetCursors(TCursor index, HCURSOR cursor)
{
    if (cursor)
        cursors_[index] = std::move(cursor);
    else
        cursors_.erase(index);
}

void TScreen::SetCursor(TCursor value)
{
    if (value == cursor_)
        return;
    cursor_ = value;
    if (!QCoreApplication::instance())
        return;
    // Qt keeps override cursors on a stack. Emptying it first means at most one is left after each
    // change, and crDefault leaves none, so widgets show their own cursors again.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    if (value != crDefault)
        QGuiApplication::setOverrideCursor(QtCursorOf(value));
}

TPoint TMouse::CursorPos() const
{
    const QPoint p = QCursor::pos();
    return {p.x(), p.y()};
}

// Overwrites Point with the pointer's screen position; the result is true in every case.
bool GetCursorPos(TPoint& Point)
{
    Point = Mouse->CursorPos();
    return true;
}
