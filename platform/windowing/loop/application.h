#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/windowing/controls/components.h"
#include "platform/windowing/input/cursors.h"

class TCustomForm;

// The application object: the message loop and the program-wide window
// actions. It exists for the whole process (Application); its methods need
// the platform's application instance (CreateApplicationInstance).
class TApplication : public TComponent {
public:
    TApplication();

    // Handles every pending event and returns.
    void ProcessMessages();
    // Waits for the next event (a timer's, a posted message, input), then
    // handles it and every other pending one.
    void HandleMessage();
    // Runs the message loop until Terminate (or the main form closes).
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    void Minimize();
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& value);
    std::string ExeName() const;
    TCustomForm* MainForm() const { return mainForm_; }
    void SetMainForm(TCustomForm* form) { mainForm_ = form; }
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool value) { showHint_ = value; }

    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    std::string title_;
    bool terminated_ = false;
    bool showHint_ = true;
    TCustomForm* mainForm_ = nullptr;
};

// The screen: size, resolution, colour depth and the cursor table.
class TScreen : public TComponent {
public:
    TScreen();

    int32_t Width() const;
    int32_t Height() const;
    int32_t PixelsPerInch() const { return 96; }
    // Bits per pixel of the display (more than 8: more than 256 colours).
    int32_t ColorDepth() const { return 32; }
    // The families of the installed fonts.
    std::vector<std::string> Fonts() const;

    // The cursor table: the standard shapes under crArrow..crSizeAll, the
    // program's own under other indexes; an unknown index gives the arrow.
    HCURSOR Cursors(TCursor index) const;
    void SetCursors(TCursor index, HCURSOR cursor);
    // A cursor shown over every window while not crDefault.
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor value);

private:
    std::map<TCursor, HCURSOR> cursors_;
    TCursor cursor_ = 0;
};

// The mouse pointer.
class TMouse {
public:
    TPoint CursorPos() const;
};

extern TApplication* const Application;
extern TScreen* const Screen;
extern TMouse* const Mouse;

bool GetCursorPos(TPoint& Point);
