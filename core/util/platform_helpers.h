#pragma once

// Thin platform queries of the imaging library: system version, remote
// session, file tests.

#include <cstdint>
#include <string>

// The Windows version code the library keys on: 0 Windows 95, 1 98, 2 Me,
// 3 NT 4, 4 2000, 5 XP, 6 version 5.2, 7 version 6.0, 8 version 6.1,
// 9 any other system. This system is not Windows, so it is 9.
uint8_t WindowsVersionCode();

// True inside a remote session (over SSH, an RDP server, or an X display on
// another host; platform/system/remote_session.h).
bool IsRemoteSession();

// Size in bytes of an existing file (64-bit), -1 when it cannot be reached
// or is a directory.
int64_t FileSizeByName(const std::string& Name);

// True for an existing file that is not a directory.
bool IEFileExists(const std::string& Name);
// The same for a wide name; names are UTF-8 throughout, so it is one test.
bool IEFileExistsW(const std::string& Name);

class TCanvas;
class TComponent;
class TWinControl;

// A window handle of this platform is the windowed control itself.
//
// The handle of the first windowed control met walking from Component up its
// owner chain (Component itself included); null when the chain holds no
// windowed control or that control has no window yet.
TWinControl* GetOwnerWindowHandle(TComponent* Component);

// Places a dialog window: through DialogPlacementHook when one is set (and
// nothing else), otherwise centred horizontally on the work area of the
// monitor of the active form (of the main form when none is active, of the
// first monitor without a main form), at a third of the free height. The
// window keeps its size, focus and stacking order.
void CenterWindowOnMonitor(TWinControl* Window);

// Opens the clipboard, trying up to 10 times with a 20 ms wait after each
// failure (another program may hold it for a moment); false after the tenth.
bool OpenClipboardRetry();

// DrawDib of Video for Windows: a drawing context that dithers device-
// independent bitmaps onto a device. Video for Windows does not exist on this
// platform, so the service is reported absent exactly as when its library
// cannot be loaded: the open gives a null context, drawing and closing give
// false, realising the palette changes 0 colours. Callers fall back to their
// plain block copies.
using HDRAWDIB = void*;
HDRAWDIB DrawDibOpenProc();
bool DrawDibCloseProc(HDRAWDIB Hdd);
bool DrawDibDrawProc(HDRAWDIB Hdd, TCanvas* Dc, int32_t XDst, int32_t YDst, int32_t DxDst, int32_t DyDst,
                     const void* BitmapInfoHeader, const void* Bits, int32_t XSrc, int32_t YSrc, int32_t DxSrc,
                     int32_t DySrc, uint32_t Flags);
uint32_t DrawDibRealizeProc(HDRAWDIB Hdd, TCanvas* Dc, bool Background);
