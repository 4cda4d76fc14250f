// What the kit asks the platform about its look: visual styles, the colour
// scheme, the display depth and the Windows release.

#include <algorithm>
#include <cctype>
#include <mutex>

#include "controls/common/RzCommon.h"
#include "platform/graphics/themes.h"
#include "platform/windowing/loop/application.h"

namespace {

struct TLook {
    bool FullColor = true;
    int32_t ColorScheme = 0;
};

TLook& Look()
{
    static TLook L;
    return L;
}

std::once_flag& StartupOnce()
{
    static std::once_flag Once;
    return Once;
}

void Startup()
{
    Look().FullColor = Screen->ColorDepth() > 8;
    Look().ColorScheme = ReadXPColorScheme();
}

void EnsureStartup()
{
    std::call_once(StartupOnce(), Startup);
}

}  // namespace

void RzCommonStartup()
{
    EnsureStartup();
}

TColor GetThemedKitColor(int32_t Kind)
{
    if (!ThemeServicesEnabled())
        return clBtnFace;
    // Themed element colours (edit border, explorer-bar text and fills,
    // button text) come only from a visual-style service; none exists
    // here, so an active style could not be asked and white stands in, as
    // for an unknown kind.
    (void)Kind;
    return clWhite;
}

int32_t XPColorSchemeFromName(const std::string& ColorName)
{
    std::string Upper = ColorName;
    std::transform(Upper.begin(), Upper.end(), Upper.begin(),
                   [](unsigned char C) { return static_cast<char>(std::toupper(C)); });
    if (Upper == "HOMESTEAD")
        return 1;
    if (Upper == "METALLIC")
        return 2;
    return 0;
}

int32_t ReadXPColorScheme()
{
    // The scheme name lives in the Windows registry, which this platform
    // does not have: the name reads as empty.
    return XPColorSchemeFromName("");
}

void GetXPFrameColors(TRzGradientColorStyle ColorStyle, TColor& StartColor, TColor& StopColor)
{
    static constexpr TColor SchemeColors[3][2] = {
        {static_cast<TColor>(0xFFEFE3), static_cast<TColor>(0xEABB99)},
        {static_cast<TColor>(0xEDFFFF), static_cast<TColor>(0x92C7B8)},
        {static_cast<TColor>(0xFFF9F9), static_cast<TColor>(0xD0BCBD)},
    };
    if (ColorStyle == gcsMSOffice && ThemeServicesEnabled()) {
        EnsureStartup();
        const int32_t Scheme = std::clamp(Look().ColorScheme, 0, 2);
        StartColor = SchemeColors[Scheme][0];
        StopColor = SchemeColors[Scheme][1];
        return;
    }
    StartColor = clWindow;
    StopColor = ShadeDarker(clBtnFace, 10);
}

bool HasFullColorDisplay()
{
    EnsureStartup();
    return Look().FullColor;
}

bool IsWindowsRelease(int32_t Code)
{
    // Windows 95, NT 4, 98, Me, 2000, XP and Server 2003: never this system.
    (void)Code;
    return false;
}
