// The shell's icon of a file as a bitmap: the desktop's icon theme gives the
// icon of the file's type (platform/graphics/file_icons.h), which travels as
// a one-image icon file in memory (a 32-bit colour DIB and its AND mask, as
// the shell's icon handles are turned into icon files) and comes back
// through the icon reader.

#include <memory>

#include "codecs/ico/ico_layout.h"
#include "codecs/ico/icofilt.h"
#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "core/streams/iestreams.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/graphics/file_icons.h"
#include "platform/system/streams.h"

namespace {

// The size of the shell's large icons.
constexpr int32_t ShellIconSize = 32;

}  // namespace

bool ShellIconHandle(const std::string& FileName, TShellIcon& Icon)
{
    Icon = TShellIcon{};
    try {
        if (!FileTypeIcon(FileName, ShellIconSize, Icon.Pixels, Icon.Width, Icon.Height))
            return false;
    } catch (...) {
        Icon = TShellIcon{};
        return false;
    }
    return Icon.Width > 0 && Icon.Height > 0 && Icon.Pixels.size() == size_t(Icon.Width) * size_t(Icon.Height) * 4;
}

bool IconToIcoStream(TStream* Stream, const TShellIcon& Icon)
{
    const int32_t W = Icon.Width, H = Icon.Height;
    // The directory's size bytes hold 1 to 256.
    if (W < 1 || H < 1 || W > 256 || H > 256 || Icon.Pixels.size() != size_t(W) * size_t(H) * 4)
        return false;
    const int64_t ColorBytes = IcoXorRowBytes(W, 32) * H;
    const int64_t MaskRow = IcoAndRowBytes(W);
    const int64_t MaskBytes = MaskRow * H;

    std::vector<uint8_t> File(size_t(IcoHeaderSize + IcoEntrySize + IcoDibHeaderSize + ColorBytes + MaskBytes), 0);
    IcoStoreHeader(TIcoHeader{0, IcoTypeIcon, 1}, File.data());
    TIcoEntry E;
    E.Width = uint8_t(W);
    E.Height = uint8_t(H);
    // Planes times bits of the colour bitmap, as a 16-bit value over the
    // colour-count and reserved bytes.
    E.ColorCount = 32;
    E.Reserved = 0;
    E.Bytes = uint32_t(IcoDibHeaderSize + ColorBytes + MaskBytes);
    E.Offset = uint32_t(IcoHeaderSize + IcoEntrySize);
    IcoStoreEntry(E, File.data() + IcoHeaderSize);

    TBmpInfoHeader Info;
    Info.Size = IcoDibHeaderSize;
    Info.Width = W;
    Info.Height = H * 2;
    Info.Planes = 1;
    Info.BitCount = 32;
    Info.SizeImage = uint32_t(ColorBytes);
    uint8_t* P = File.data() + IcoHeaderSize + IcoEntrySize;
    BmpStoreInfoHeader(Info, P);
    uint8_t* Colors = P + IcoDibHeaderSize;
    uint8_t* Mask = Colors + ColorBytes;
    // Both bitmaps bottom row first; the mask marks what the alpha hides.
    for (int32_t y = 0; y < H; ++y) {
        const uint8_t* Src = Icon.Pixels.data() + size_t(y) * size_t(W) * 4;
        const int32_t FileRow = H - 1 - y;
        std::copy(Src, Src + size_t(W) * 4, Colors + size_t(FileRow) * size_t(W) * 4);
        uint8_t* MaskLine = Mask + FileRow * MaskRow;
        for (int32_t x = 0; x < W; ++x)
            if (Src[size_t(x) * 4 + 3] == 0)
                MaskLine[x >> 3] |= uint8_t(0x80 >> (x & 7));
    }
    bool Failed = false;
    StreamWriteFlagged(Stream, Failed, File.data(), int64_t(File.size()));
    return !Failed;
}

void IconToBitmap(const TShellIcon& Icon, TIEBitmap* Bitmap)
{
    if (Bitmap == nullptr)
        return;
    Bitmap->RemoveAlphaChannel(false, 0x00FFFFFF);
    TMemoryStream Stream;
    if (!IconToIcoStream(&Stream, Icon)) {
        Bitmap->FreeImage(true);
        return;
    }
    Stream.SetPosition(0);
    TIOParamsVals Params(nullptr);
    bool Aborting = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborting;
    std::unique_ptr<TIEMask> Mask;
    IcoDecodeStream(&Stream, Bitmap, Params, false, Progress, Mask, false);
    if (Aborting) {
        Bitmap->FreeImage(true);
        return;
    }
    if (Mask)
        Bitmap->GetAlphaChannel()->CopyFromMask(Mask.get());
}

void ShellIconOfFile(const std::string& FileName, TIEBitmap* Bitmap)
{
    if (Bitmap == nullptr)
        return;
    TShellIcon Icon;
    if (!ShellIconHandle(FileName, Icon)) {
        Bitmap->RemoveAlphaChannel(false, 0x00FFFFFF);
        Bitmap->FreeImage(true);
        return;
    }
    IconToBitmap(Icon, Bitmap);
}
