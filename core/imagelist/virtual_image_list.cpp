#include "core/imagelist/virtual_image_list.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

#include "core/bitmap/iebitmap.h"
#include "core/bitmap/iebitmap_access_scope.h"
#include "core/util/numeric_routines.h"
#include "core/util/untrusted_input.h"

namespace {

constexpr int64_t PaletteBytes = 256 * 3;

// Where the parts of one picture's block lie.
struct TBlockLayout {
    int64_t RowLen = 0;
    int64_t PaletteAt = 0;    // ie8p only
    int64_t AlphaAt = 0;      // the full flag; the alpha rows follow it
    int64_t AlphaRowLen = 0;
    int64_t Size = 0;
};

bool StorableFormat(TIEPixelFormat Format)
{
    return Format > ieEmptyFormat && Format < IEPixelFormatCount;
}

// False for a shape no block can be made for.
bool LayoutOf(int32_t Width, int32_t Height, TIEPixelFormat Format, bool HasAlpha, TBlockLayout& L)
{
    if (!StorableFormat(Format))
        return false;
    const int64_t Rows = IECheckedImageBytes(Width, Height, BitCountOf(Format));
    const int64_t AlphaRows = IECheckedImageBytes(Width, Height, 8);
    if (Rows < 0 || AlphaRows < 0)
        return false;
    L.RowLen = RowLength(Width, BitCountOf(Format), 32);
    L.PaletteAt = Rows;
    L.AlphaAt = Rows + (Format == ie8p ? PaletteBytes : 0);
    L.AlphaRowLen = RowLength(Width, 8, 32);
    L.Size = L.AlphaAt + (HasAlpha ? 1 + AlphaRows : 0);
    return true;
}

TBlockLayout LayoutOf(const TIEVirtualImage& Image)
{
    TBlockLayout L;
    LayoutOf(Image.Width, Image.Height, Image.PixelFormat, Image.HasAlpha, L);
    return L;
}

// Copies Rows rows of Bitmap into a block of bottom-up rows of RowLen bytes,
// as many bytes of each as both have (the rest zero).
void RowsToBlock(TIEBaseBitmap* Bitmap, int32_t Rows, uint8_t* Block, int64_t RowLen)
{
    TAccessModeScope ReadOnly(Bitmap, ieaRead);
    const int64_t Common = std::min<int64_t>(RowLen, Bitmap->GetRowLen());
    for (int32_t Y = 0; Y < Rows; ++Y) {
        uint8_t* To = Block + int64_t(Rows - 1 - Y) * RowLen;
        std::memcpy(To, Bitmap->GetScanline(Y), size_t(Common));
        std::memset(To + Common, 0, size_t(RowLen - Common));
    }
}

// The other way; every byte of each bitmap row is written.
void BlockToRows(const uint8_t* Block, int64_t RowLen, int32_t Rows, TIEBitmap* Bitmap)
{
    TAccessModeScope WriteOnly(Bitmap, ieaWrite);
    const int64_t BitmapRowLen = Bitmap->GetRowLen();
    const int64_t Common = std::min(RowLen, BitmapRowLen);
    for (int32_t Y = 0; Y < Rows; ++Y) {
        uint8_t* To = Bitmap->GetScanline(Y);
        std::memcpy(To, Block + int64_t(Rows - 1 - Y) * RowLen, size_t(Common));
        std::memset(To + Common, 0, size_t(BitmapRowLen - Common));
    }
}

// The start of Bitmap's rows when they lie bottom row first in one block of
// 32-bit aligned rows, the layout drawing code walks; else nullptr.
uint8_t* BottomUpRows(TIEBitmap* Bitmap)
{
    if (!Bitmap || Bitmap->IsEmpty() || Bitmap->GetLocation() != ieMemory || Bitmap->GetSegmentCount() > 0 ||
        Bitmap->GetTopDown() || Bitmap->GetRowAlignment() != 32)
        return nullptr;
    return Bitmap->GetScanline(Bitmap->GetHeight() - 1);
}

bool SameShape(const TIEVirtualImage& Image, int32_t Width, int32_t Height, TIEPixelFormat Format, bool HasAlpha)
{
    return Image.Width == Width && Image.Height == Height && Image.PixelFormat == Format &&
           Image.HasAlpha == HasAlpha;
}

}  // namespace

TIEVirtualImageList::TIEVirtualImageList(const std::string& NamePrefix, bool UseFile)
    : FStore(std::make_unique<TIEFileBuffer>()), FUseFile(UseFile), FPrefix(NamePrefix)
{
    EnsureStore();
}

TIEVirtualImageList::~TIEVirtualImageList()
{
    ClearAll();
}

bool TIEVirtualImageList::EnsureStore()
{
    if (FStore->IsAllocated())
        return true;
    if (FUseFile && FStore->AllocateFile(FPrefix, true, FFileSize))
        return true;
    // No file to be had (a folder that cannot be written, a full disk): the
    // pictures stay in memory rather than being refused.
    FUseFile = false;
    return FStore->AllocateFile(FPrefix, false, FFileSize);
}

void TIEVirtualImageList::ClearAll()
{
    FViews.clear();
    FMapped.clear();
    // The store goes with every block in memory; nothing is written back.
    FStore->Close();
    FImages.clear();
    FFreeBlocks.clear();
    FEnd = 0;
}

void TIEVirtualImageList::ResetStore()
{
    if (!FStore->IsAllocated()) {
        EnsureStore();
        return;
    }
    try {
        FStore->UnmapAll();
        FStore->SetSize(FFileSize);
    } catch (const std::exception&) {
        // A store that keeps its old size only costs space.
    }
}

TIEVirtualImage* TIEVirtualImageList::Known(TIEVirtualImage* Handle) const
{
    if (!Handle)
        return nullptr;
    return FImages.count(Handle) != 0 ? Handle : nullptr;
}

// ---------------------------------------------------------------------------
// Blocks in memory

void TIEVirtualImageList::UnmapImage(TIEVirtualImage* Image)
{
    if (!Image->Block)
        return;
    FMapped.erase(std::find(FMapped.begin(), FMapped.end(), Image));
    uint8_t* Block = Image->Block;
    Image->Block = nullptr;
    Image->Access = 0;
    try {
        FStore->Unmap(Block);
    } catch (const std::exception&) {
        // The store's room was reserved when it grew, so a write-back only
        // fails on a failing disk; the block is freed all the same.
    }
}

bool TIEVirtualImageList::MapImage(TIEVirtualImage* Image, uint8_t Access)
{
    if (Image->Block && (Image->Access & Access) == Access) {
        // Most recently used goes last.
        auto It = std::find(FMapped.begin(), FMapped.end(), Image);
        std::rotate(It, It + 1, FMapped.end());
        return true;
    }
    uint8_t Want = Access;
    if (Image->Block) {
        // A mapping without the access asked for: its changes go to the
        // store first, then it is taken again with both accesses.
        Want |= Image->Access;
        UnmapImage(Image);
    }
    while (!FMapped.empty() && int64_t(FMapped.size()) > std::max(MaxMapped, 0))
        UnmapImage(FMapped.front());
    try {
        FMapped.reserve(FMapped.size() + 1);
        Image->Block = FStore->Map(Want, Image->Position, Image->Size);
    } catch (const std::exception&) {
        Image->Block = nullptr;
        return false;
    }
    Image->Access = Want;
    FMapped.push_back(Image);
    return true;
}

// ---------------------------------------------------------------------------
// Room in the store

bool TIEVirtualImageList::AllocateBlock(int64_t Bytes, int64_t& Position)
{
    // First fit among the free blocks.
    for (auto It = FFreeBlocks.begin(); It != FFreeBlocks.end(); ++It) {
        if (It->Size < Bytes)
            continue;
        Position = It->Position;
        if (It->Size == Bytes) {
            FFreeBlocks.erase(It);
        } else {
            It->Position += Bytes;
            It->Size -= Bytes;
        }
        return true;
    }
    // At the end. A picture larger than the step makes the step its own
    // size plus the one before it, so a run of large pictures does not grow
    // the store picture by picture.
    const int64_t Step = Bytes > FGrowStep ? Bytes + FLastAppended : FGrowStep;
    int64_t NewFileSize = FFileSize;
    if (FEnd + Bytes > FFileSize) {
        NewFileSize = FFileSize + Step;
        try {
            FStore->SetSize(NewFileSize);
        } catch (const std::exception&) {
            return false;
        }
    }
    FGrowStep = Step;
    FLastAppended = Bytes;
    Position = FEnd;
    FEnd += Bytes;
    FFileSize = NewFileSize;
    return true;
}

void TIEVirtualImageList::FreeBlock(int64_t Position, int64_t Size)
{
    if (Size <= 0)
        return;
    // Kept by position and joined with the blocks it touches, so freed
    // space is found again whatever order it was freed in.
    auto It = std::lower_bound(FFreeBlocks.begin(), FFreeBlocks.end(), Position,
                               [](const TFreeBlock& B, int64_t P) { return B.Position < P; });
    It = FFreeBlocks.insert(It, TFreeBlock{Position, Size});
    if (It + 1 != FFreeBlocks.end() && It->Position + It->Size == (It + 1)->Position) {
        It->Size += (It + 1)->Size;
        FFreeBlocks.erase(It + 1);
    }
    if (It != FFreeBlocks.begin() && (It - 1)->Position + (It - 1)->Size == It->Position) {
        (It - 1)->Size += It->Size;
        It = FFreeBlocks.erase(It) - 1;
    }
    // Free space at the end is simply no longer used.
    if (It->Position + It->Size == FEnd) {
        FEnd = It->Position;
        FFreeBlocks.erase(It);
    }
}

// ---------------------------------------------------------------------------
// Adding and deleting

TIEVirtualImage* TIEVirtualImageList::AddImage(int32_t Width, int32_t Height, TIEPixelFormat PixelFormat,
                                              bool HasAlpha)
{
    TBlockLayout L;
    if (!LayoutOf(Width, Height, PixelFormat, HasAlpha, L) || !EnsureStore())
        return nullptr;
    std::unique_ptr<TIEVirtualImage> Owned(new (std::nothrow) TIEVirtualImage);
    if (!Owned)
        return nullptr;
    TIEVirtualImage* Image = Owned.get();
    Image->Size = L.Size;
    Image->OriginalWidth = Image->Width = Width;
    Image->OriginalHeight = Image->Height = Height;
    Image->HasAlpha = HasAlpha;
    Image->BitsPerPixel = BitCountOf(PixelFormat);
    Image->PixelFormat = PixelFormat;
    if (!AllocateBlock(L.Size, Image->Position))
        return nullptr;
    try {
        FImages.emplace(Image, std::move(Owned));
    } catch (const std::exception&) {
        FreeBlock(Image->Position, Image->Size);
        return nullptr;
    }
    // A fresh block is written whole: nothing to read in.
    if (!MapImage(Image, ieaWrite)) {
        Delete(Image);
        return nullptr;
    }
    return Image;
}

TIEVirtualImage* TIEVirtualImageList::AddBitmap(TIEBaseBitmap* Bitmap)
{
    if (!Bitmap)
        return nullptr;
    auto* IEBitmap = dynamic_cast<TIEBitmap*>(Bitmap);
    const bool HasAlpha = IEBitmap && IEBitmap->HasAlphaChannel();
    TIEVirtualImage* Image = AddImage(Bitmap->GetWidth(), Bitmap->GetHeight(), Bitmap->GetPixelFormat(), HasAlpha);
    if (Image)
        FillBlock(Image, Bitmap);
    return Image;
}

void TIEVirtualImageList::Delete(TIEVirtualImage* Handle)
{
    TIEVirtualImage* Image = Known(Handle);
    if (!Image)
        return;
    DropView(Image);
    UnmapImage(Image);
    FreeBlock(Image->Position, Image->Size);
    FImages.erase(Image);
    if (FImages.empty()) {
        // The last one gone: the store shrinks back to one step.
        FFreeBlocks.clear();
        FFileSize = FGrowStep;
        FEnd = 0;
        ResetStore();
    }
}

// ---------------------------------------------------------------------------
// Copies

void TIEVirtualImageList::FillBlock(TIEVirtualImage* Image, TIEBaseBitmap* Bitmap)
{
    const TBlockLayout L = LayoutOf(*Image);
    uint8_t* Block = Image->Block;
    RowsToBlock(Bitmap, Image->Height, Block, L.RowLen);
    if (Image->PixelFormat == ie8p) {
        std::memset(Block + L.PaletteAt, 0, size_t(PaletteBytes));
        const TRGB* Palette = Bitmap->GetPaletteBuffer();
        const int32_t Count = std::clamp(Bitmap->GetPaletteCount(), 0, 256);
        if (Palette)
            std::memcpy(Block + L.PaletteAt, Palette, size_t(Count) * sizeof(TRGB));
    }
    if (Image->HasAlpha) {
        TIEBitmap* Alpha = static_cast<TIEBitmap*>(Bitmap)->GetAlphaChannel();
        Block[L.AlphaAt] = Alpha->Full ? 1 : 0;
        // An alpha channel has its owner's size; only what both have is
        // copied should one not.
        const int32_t Rows = std::min(Image->Height, Alpha->GetHeight());
        std::memset(Block + L.AlphaAt + 1, 0, size_t(L.Size - L.AlphaAt - 1));
        RowsToBlock(Alpha, Rows, Block + L.AlphaAt + 1 + (Image->Height - Rows) * L.AlphaRowLen, L.AlphaRowLen);
    }
}

bool TIEVirtualImageList::CopyToBitmap(TIEVirtualImage* Handle, TIEBitmap* Bitmap)
{
    TIEVirtualImage* Image = Known(Handle);
    if (!Image || !Bitmap || !MapImage(Image, ieaRead))
        return false;
    const uint8_t* Block = Image->Block;
    const TBlockLayout L = LayoutOf(*Image);
    const int32_t W = Image->Width;
    const int32_t H = Image->Height;
    if (Bitmap->GetWidth() != W || Bitmap->GetHeight() != H || Bitmap->GetPixelFormat() != Image->PixelFormat)
        Bitmap->Allocate(W, H, Image->PixelFormat);
    // A platform bitmap may hold some formats as others.
    if (Bitmap->GetWidth() != W || Bitmap->GetHeight() != H || Bitmap->GetPixelFormat() != Image->PixelFormat)
        return false;

    BlockToRows(Block, L.RowLen, H, Bitmap);
    if (Image->PixelFormat == ie8p && Bitmap->GetPaletteBuffer()) {
        const int32_t Count = std::clamp(Bitmap->GetPaletteCount(), 0, 256);
        std::memcpy(Bitmap->GetPaletteBuffer(), Block + L.PaletteAt, size_t(Count) * sizeof(TRGB));
        Bitmap->UpdateVclPalette();
    }
    Bitmap->Full = false;
    // An opaque alpha channel is no alpha channel.
    if (!Image->HasAlpha || Block[L.AlphaAt] != 0) {
        Bitmap->RemoveAlphaChannel(false, clBlack);
        return true;
    }
    TIEBitmap* Alpha = Bitmap->GetAlphaChannel();
    if (!Alpha || Alpha->GetWidth() != W || Alpha->GetHeight() != H) {
        Bitmap->RemoveAlphaChannel(false, clBlack);
        return false;
    }
    BlockToRows(Block + L.AlphaAt + 1, L.AlphaRowLen, H, Alpha);
    Alpha->Full = false;
    return true;
}

bool TIEVirtualImageList::UpdateFromBitmap(TIEVirtualImage* Handle, TIEBaseBitmap* Bitmap)
{
    TIEVirtualImage* Image = Known(Handle);
    if (!Image || !Bitmap)
        return false;
    auto* IEBitmap = dynamic_cast<TIEBitmap*>(Bitmap);
    const bool HasAlpha = IEBitmap && IEBitmap->HasAlphaChannel();
    const int32_t W = Bitmap->GetWidth();
    const int32_t H = Bitmap->GetHeight();
    const TIEPixelFormat Format = Bitmap->GetPixelFormat();

    if (!SameShape(*Image, W, H, Format, HasAlpha)) {
        // Another shape needs another block. A new format counts even at
        // the same depth: ie8g and ie8p blocks differ by the palette.
        TBlockLayout L;
        if (!LayoutOf(W, H, Format, HasAlpha, L))
            return false;
        UnmapImage(Image);
        const TIEVirtualImage Old = *Image;
        if (!AllocateBlock(L.Size, Image->Position))
            return false;
        Image->Size = L.Size;
        Image->OriginalWidth = Image->Width = W;
        Image->OriginalHeight = Image->Height = H;
        Image->HasAlpha = HasAlpha;
        Image->BitsPerPixel = BitCountOf(Format);
        Image->PixelFormat = Format;
        if (!MapImage(Image, ieaWrite)) {
            FreeBlock(Image->Position, Image->Size);
            *Image = Old;
            return false;
        }
        FreeBlock(Old.Position, Old.Size);
    } else if (!MapImage(Image, ieaWrite)) {
        // The whole block is rewritten: nothing to read in.
        return false;
    }
    FillBlock(Image, Bitmap);
    return true;
}

// ---------------------------------------------------------------------------
// Views

TIEVirtualImageList::TView* TIEVirtualImageList::ViewOf(const TIEVirtualImage* Image)
{
    if (!Image || !Image->HasView)
        return nullptr;
    for (TView& View : FViews)
        if (View.Image == Image)
            return &View;
    return nullptr;
}

void TIEVirtualImageList::DropView(TIEVirtualImage* Image)
{
    for (auto It = FViews.begin(); It != FViews.end(); ++It) {
        if (It->Image == Image) {
            FViews.erase(It);
            break;
        }
    }
    Image->HasView = false;
}

TIEBitmap* TIEVirtualImageList::GetBitmap(TIEVirtualImage* Handle)
{
    TIEVirtualImage* Image = Known(Handle);
    if (!Image)
        return nullptr;
    if (TView* View = ViewOf(Image)) {
        ++View->RefCount;
        return View->Bitmap.get();
    }
    try {
        FViews.reserve(FViews.size() + 1);
        auto Bitmap = std::make_unique<TIEBitmap>();
        if (!CopyToBitmap(Image, Bitmap.get()))
            return nullptr;
        FViews.push_back(TView{Image, std::move(Bitmap), 1});
    } catch (const std::exception&) {
        return nullptr;
    }
    Image->HasView = true;
    return FViews.back().Bitmap.get();
}

void TIEVirtualImageList::ReleaseBitmap(TIEBitmap* Bitmap, bool WriteBack)
{
    if (!Bitmap)
        return;
    auto It = std::find_if(FViews.begin(), FViews.end(), [Bitmap](const TView& V) { return V.Bitmap.get() == Bitmap; });
    if (It == FViews.end())
        return;
    TIEVirtualImage* Image = It->Image;
    // Drawing on its platform bitmap may have changed its size or format.
    if (Bitmap->GetLocation() == ieTBitmap)
        Bitmap->SyncFromVclBitmap();
    const bool Last = --It->RefCount <= 0;
    if (WriteBack)
        UpdateFromBitmap(Image, Bitmap);
    if (Last)
        DropView(Image);
}

void TIEVirtualImageList::ReleaseBitmapOf(TIEVirtualImage* Handle, bool WriteBack)
{
    if (TView* View = ViewOf(Known(Handle)))
        ReleaseBitmap(View->Bitmap.get(), WriteBack);
}

// ---------------------------------------------------------------------------
// Reading without a view

int32_t TIEVirtualImageList::GetImageWidth(TIEVirtualImage* Handle)
{
    TIEVirtualImage* Image = Known(Handle);
    if (TView* View = ViewOf(Image))
        return View->Bitmap->GetWidth();
    return Image ? Image->Width : 0;
}

int32_t TIEVirtualImageList::GetImageHeight(TIEVirtualImage* Handle)
{
    TIEVirtualImage* Image = Known(Handle);
    if (TView* View = ViewOf(Image))
        return View->Bitmap->GetHeight();
    return Image ? Image->Height : 0;
}

TIEPixelFormat TIEVirtualImageList::GetImagePixelFormat(TIEVirtualImage* Handle)
{
    TIEVirtualImage* Image = Known(Handle);
    if (TView* View = ViewOf(Image))
        return View->Bitmap->GetPixelFormat();
    return Image ? Image->PixelFormat : ieEmptyFormat;
}

int32_t TIEVirtualImageList::GetOriginalWidth(TIEVirtualImage* Handle)
{
    TIEVirtualImage* Image = Known(Handle);
    return Image ? Image->OriginalWidth : 0;
}

int32_t TIEVirtualImageList::GetOriginalHeight(TIEVirtualImage* Handle)
{
    TIEVirtualImage* Image = Known(Handle);
    return Image ? Image->OriginalHeight : 0;
}

void TIEVirtualImageList::SetOriginalWidth(TIEVirtualImage* Handle, int32_t Value)
{
    if (TIEVirtualImage* Image = Known(Handle))
        Image->OriginalWidth = Value;
}

void TIEVirtualImageList::SetOriginalHeight(TIEVirtualImage* Handle, int32_t Value)
{
    if (TIEVirtualImage* Image = Known(Handle))
        Image->OriginalHeight = Value;
}

uint8_t* TIEVirtualImageList::GetImageBits(TIEVirtualImage* Handle)
{
    TIEVirtualImage* Image = Known(Handle);
    if (!Image)
        return nullptr;
    if (TView* View = ViewOf(Image))
        return BottomUpRows(View->Bitmap.get());
    return MapImage(Image, ieaRead) ? Image->Block : nullptr;
}

TRGB* TIEVirtualImageList::GetImagePalette(TIEVirtualImage* Handle)
{
    TIEVirtualImage* Image = Known(Handle);
    if (!Image)
        return nullptr;
    if (TView* View = ViewOf(Image))
        return View->Bitmap->GetPixelFormat() == ie8p ? View->Bitmap->GetPaletteBuffer() : nullptr;
    // Only an ie8p block holds a palette; past the rows of any other lies
    // the alpha part or the block's end.
    if (Image->PixelFormat != ie8p || !MapImage(Image, ieaRead))
        return nullptr;
    return reinterpret_cast<TRGB*>(Image->Block + LayoutOf(*Image).PaletteAt);
}

uint8_t* TIEVirtualImageList::GetImageAlphaBits(TIEVirtualImage* Handle)
{
    TIEVirtualImage* Image = Known(Handle);
    if (!Image || !Image->HasAlpha)
        return nullptr;
    if (TView* View = ViewOf(Image))
        return View->Bitmap->HasAlphaChannel() ? BottomUpRows(View->Bitmap->GetAlphaChannel()) : nullptr;
    if (!MapImage(Image, ieaRead))
        return nullptr;
    const int64_t At = LayoutOf(*Image).AlphaAt;
    return Image->Block[At] == 0 ? Image->Block + At + 1 : nullptr;
}
