/*
 * Answers platform questions for the library and places dialogs, mostly by handing the call to the
 * platform layer. The owner walk, the dialog placement and the clipboard retry have logic of their
 * own, while the version code and the DrawDib functions give fixed answers.
 */
#include "core/util/platform_helpers.h"

#include "core/defaults/library_defaults.h"
#include "platform/system/files.h"
#include "platform/system/remote_session.h"
#include "platform/system/sysinfo.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/input/clipboard.h"
#include "platform/windowing/forms/forms.h"
#include "platform/windowing/forms/window_placement.h"

uint8_t WindowsVersionCode()
{
    // The version query of the Windows family has no answer here: the code
    // of "anything else".
    return 9;
}

bool IsRemoteSession()
{
    return RunningInRemoteSession();
}

int64_t FileSizeByName(const std::string& Name)
{
    return FileSizeOf(Name);
}

bool IEFileExists(const std::string& Name)
{
    return FileExists(Name);
}

bool IEFileExistsW(const std::string& Name)
{
    return FileExists(Name);
}

TWinControl* GetOwnerWindowHandle(TComponent* Component)
{
    TComponent* c = Component;
    while (c && !dynamic_cast<TWinControl*>(c))
        c = c->Owner();
    // The loop stops only at null or at a TWinControl, so the static_cast needs no second check.
    auto* control = static_cast<TWinControl*>(c);
    return control && control->HandleAllocated() ? control : nullptr;
}

void CenterWindowOnMonitor(TWinControl* Window)
{
    // Comes before the null test, so the hook must be ready for a null Window.
    if (DialogPlacementHook) {
        DialogPlacementHook(Window);
        return;
    }
    if (!Window)
        return;
    const TControl* reference = ActiveForm();
    if (!reference)
        reference = Application->MainForm();
    const TRect monitor = MonitorWorkAreaOf(reference);
    // In a 1920 x 1080 work area a 600 x 480 window lands 660 from the left and 200 from the top.
    MoveWindowOnScreen(Window, monitor.Left + (monitor.Width() - Window->Width()) / 2,
                       monitor.Top + (monitor.Height() - Window->Height()) / 3);
}

bool OpenClipboardRetry()
{
    constexpr int Attempts = 10;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        if (OpenClipboard())
            return true;
        // Blocks the calling thread, also after the last attempt, so a complete failure takes
        // about 200 ms.
        Sleep(20);
    }
    return false;
}

HDRAWDIB DrawDibOpenProc()
{
    return nullptr;
}

bool DrawDibCloseProc(HDRAWDIB)
{
    return false;
}

bool DrawDibDrawProc(HDRAWDIB, TCanvas*, int32_t, int32_t, int32_t, int32_t, const void*, const void*, int32_t,
                     int32_t, int32_t, int32_t, uint32_t)
{
    return false;
}

uint32_t DrawDibRealizeProc(HDRAWDIB, TCanvas*, bool)
{
    return 0;
}
