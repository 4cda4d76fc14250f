// The icon writer: the header, room for the directory, one DIB per size
// (resampled from the picture through a private processing component), and
// the directory last, once every image's place and length are known.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "codecs/ico/ico_layout.h"
#include "codecs/ico/icofilt.h"
#include "core/bitmap/iebitmap.h"
#include "core/bitmap/iebitmap_access_scope.h"
#include "core/convert/quantizer.h"
#include "core/resample/resample_filtered.h"
#include "core/streams/iestreams.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/rounding.h"
#include "platform/system/streams.h"

namespace {

// Sides of an icon image: 1 to 256 (the entry's byte holds 256 as 0).
int32_t IconSide(int32_t Value)
{
    // A side of 0 or below becomes 1 and one above 256 becomes 256, so a requested 300 x 0 is
    // written as 256 x 1 and not refused.
    return std::clamp(Value, 1, 256);
}

// The depth of an image from its requested bit count.
int32_t DepthOf(int32_t BitCount, const TIOParamsVals& Params)
{
    // A bit count of 0 means "not requested": the depth then follows the samples and bits in
    // Params, with 8 for a layout not listed. An unlisted request such as 2 or 16 falls to 24.
    switch (BitCount) {
    case 1: case 4: case 8: case 32: return BitCount;
    case 0: {
        const int32_t Samples = Params.SamplesPerPixel, Bits = Params.BitsPerSample;
        if (Samples == 1 && Bits == 1)
            return 1;
        if (Samples == 1 && Bits == 4)
            return 4;
        if (Samples == 4 && Bits == 8)
            return 32;
        if (Samples == 3 && Bits == 8)
            return 24;
        return 8;
    }
    default: return 24;
    }
}

// Writes one icon file per Run call. Run drives WriteImage for each size; WriteImage gets its
// pixels from Resampled and passes depths 4 and 8 to WriteQuantized. All output goes through
// Write, whose sticky failure flag Aborting combines with the progress record's.
class TIcoWriter {
public:
    TIcoWriter(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
               const std::vector<TSize>& Sizes, const std::vector<int32_t>& BitCounts)
        : FStream(Stream), FBitmap(Bitmap), FParams(Params), FProgress(Progress), FSizes(Sizes),
          FBitCounts(BitCounts)
    {
    }

    void Run()
    {
        const size_t Count = FSizes.size();
        // The directory header stores the count in 16 bits, so more than 65535 sizes cannot be
        // expressed.
        if (FBitmap == nullptr || FBitmap->IsEmpty() || Count == 0 || Count > 0xFFFF)
            return Abort();
        // Entry offsets count from here, not from the stream's beginning, so an icon may start in
        // the middle of a stream.
        const int64_t Start = FStream->GetPosition();
        uint8_t Head[IcoHeaderSize];
        IcoStoreHeader(TIcoHeader{0, IcoTypeIcon, uint16_t(Count)}, Head);
        Write(Head, IcoHeaderSize);
        // Room for the directory, written last.
        const int64_t DirectoryAt = FStream->GetPosition();
        // Zeros hold the place because lengths and offsets are known only after the images are
        // written. With two images this takes 32 bytes, and the first image lands at offset 6 + 32
        // = 38.
        const std::vector<uint8_t> Room(Count * IcoEntrySize, 0);
        Write(Room.data(), int64_t(Room.size()));
        const double PerUnit = 100.0 / double(Count);
        FParams.FreeColorMap();
        // DepthOf reads these two fields for every image without a requested bit count, so they
        // must be settled before the loop.
        if (FBitmap->GetPixelFormat() != ie24RGB) {
            FParams.BitsPerSample = 1;
            FParams.SamplesPerPixel = 1;
        }

        std::vector<TIcoEntry> Entries(Count);
        for (size_t i = 0; i < Count; ++i) {
            // Progress is reported before each image: three images give 0, 33 and 66.
            IEProgressReport(FProgress, Trunc(double(i) * PerUnit));
            if (Aborting())
                return;
            const int32_t W = IconSide(FSizes[i].cx), H = IconSide(FSizes[i].cy);
            // BitCounts may be shorter than Sizes; a missing count acts as 0 and the depth comes
            // from Params.
            const int32_t Depth = DepthOf(i < FBitCounts.size() ? FBitCounts[i] : 0, FParams);
            const int64_t ImageStart = FStream->GetPosition();
            if (!WriteImage(W, H, Depth))
                return;
            TIcoEntry& E = Entries[i];
            // The narrowing is intended: 256 becomes 0, which is how the entry spells 256.
            // IconSide guarantees that no other side wraps.
            E.Width = uint8_t(W);
            E.Height = uint8_t(H);
            const bool TrueColor = Depth == 24 || Depth == 32;
            E.ColorCount = TrueColor ? 0 : uint8_t(std::min(1 << Depth, 255));
            E.Planes = TrueColor ? 1 : 0;
            E.BitCount = TrueColor ? uint16_t(Depth) : 0;
            // The length is whatever WriteImage moved the stream by: header, colour table, XOR
            // rows and AND rows together.
            E.Bytes = uint32_t(FStream->GetPosition() - ImageStart);
            E.Offset = uint32_t(ImageStart - Start);
        }
        if (Aborting())
            return;
        const int64_t End = FStream->GetPosition();
        std::vector<uint8_t> Directory(Count * IcoEntrySize);
        for (size_t i = 0; i < Count; ++i)
            IcoStoreEntry(Entries[i], Directory.data() + i * IcoEntrySize);
        // Go back to fill the reserved room, then return to the end, so that the caller's next
        // write follows the last image instead of overwriting the first.
        FStream->SetPosition(DirectoryAt);
        Write(Directory.data(), int64_t(Directory.size()));
        FStream->SetPosition(End);
    }

private:
    bool Aborting() const { return FFailed || IEProgressAborting(FProgress); }

    void Abort()
    {
        FFailed = true;
        IEProgressAbort(FProgress);
    }

    void Write(const void* Data, int64_t Count)
    {
        // After one failure nothing more is written. The row loops may therefore run on without
        // checking each write; WriteImage reports the failure at its end.
        if (FFailed)
            return;
        StreamWriteFlagged(FStream, FFailed, Data, Count);
        if (FFailed)
            IEProgressAbort(FProgress);
    }

    // The picture resampled to W x H, in the pixel format the depth reads
    // (ie1g for 1 bit, ie24RGB otherwise), with its alpha channel.
    std::unique_ptr<TIEBitmap> Resampled(int32_t W, int32_t H, int32_t Depth)
    {
        auto Image = std::make_unique<TIEBitmap>();
        // Each size starts again from the full picture, so losses from one resampling do not pile
        // up in the next.
        Image->Assign(FBitmap);
        if (Image->IsEmpty())
            return nullptr;
        if (Image->GetWidth() != W || Image->GetHeight() != H) {
            // A 1-bit picture is resized without a filter, since blended pixels have no place in
            // two levels.
            const TResampleFilter Filter = Image->GetPixelFormat() == ie1g ? rfNone : rfFastLinear;
            if (IEResampleInPlace)
                IEResampleInPlace(Image.get(), W, H, Filter);
            // The resampler is a hook that may be unset. The size is checked afterwards because
            // the row loops index by W and H and would overrun a bitmap of another size.
            if (Image->GetWidth() != W || Image->GetHeight() != H)
                return nullptr;
        }
        // The format changes only after resizing, so a colour picture is filtered in full colour
        // and cut to 1 bit at its final size.
        const TIEPixelFormat Wanted = Depth == 1 ? ie1g : ie24RGB;
        if (Image->GetPixelFormat() != Wanted && !Image->SetPixelFormat(Wanted))
            return nullptr;
        return Image;
    }

    bool WriteImage(int32_t W, int32_t H, int32_t Depth)
    {
        std::unique_ptr<TIEBitmap> Image = Resampled(W, H, Depth);
        if (!Image) {
            Abort();
            return false;
        }
        // Declared after Image, so the scope ends before the bitmap is destroyed. Alpha is
        // borrowed from Image and lives just as long.
        TAccessModeScope ReadOnly(Image.get(), ieaRead);
        TIEBitmap* Alpha = Image->HasAlphaChannel() ? Image->GetAlphaChannel() : nullptr;
        const int64_t RowBytes = IcoXorRowBytes(W, Depth);

        uint8_t Header[IcoDibHeaderSize] = {};
        TBmpInfoHeader Info;
        Info.Size = IcoDibHeaderSize;
        Info.Width = W;
        // The height counts XOR and AND rows: a 48-row icon stores 96, which the reader halves.
        Info.Height = H * 2;
        Info.Planes = 1;
        Info.BitCount = uint16_t(Depth);
        Info.SizeImage = Depth <= 8 ? uint32_t(int64_t(W) * H / 8 + H * RowBytes) : 0;
        // Dots per inch to dots per metre: 96 / 2.54 * 100 = 3779.5, stored as 3780.
        Info.XPelsPerMeter = Round(FParams.DpiX() / 2.54 * 100);
        Info.YPelsPerMeter = Round(FParams.DpiY() / 2.54 * 100);
        BmpStoreInfoHeader(Info, Header);
        Write(Header, IcoDibHeaderSize);

        // The zero fill also supplies the row padding. At 24 bits and W = 3 a row has 12 bytes:
        // the loop sets 9 and the last 3 stay zero.
        std::vector<uint8_t> Row(size_t(RowBytes), 0);
        if (Depth == 24 || Depth == 32) {
            for (int32_t y = H - 1; y >= 0; --y) {
                const TRGB* Pixels = reinterpret_cast<const TRGB*>(Image->GetScanline(y));
                const uint8_t* A = Alpha ? Alpha->GetScanline(y) : nullptr;
                for (int32_t x = 0; x < W; ++x) {
                    uint8_t* P = Row.data() + size_t(x) * (Depth / 8);
                    P[0] = Pixels[x].b;
                    P[1] = Pixels[x].g;
                    P[2] = Pixels[x].r;
                    if (Depth == 32)
                        P[3] = A ? A[x] : 255;
                }
                Write(Row.data(), RowBytes);
            }
        } else if (Depth == 1) {
            const uint8_t Table[8] = {0, 0, 0, 0, 255, 255, 255, 0};
            Write(Table, sizeof Table);
            const size_t Used = size_t(W + 7) / 8;
            for (int32_t y = H - 1; y >= 0; --y) {
                const uint8_t* Line = Image->GetScanline(y);
                // The bits are copied unchanged, as ie1g and this black-then-white table agree on
                // 1 being white.
                std::copy(Line, Line + Used, Row.begin());
                if (W % 8 != 0)
                    Row[Used - 1] &= uint8_t(0xFF << (8 - W % 8));
                Write(Row.data(), RowBytes);
            }
        } else {
            WriteQuantized(Image.get(), Alpha, W, H, Depth, Row);
        }

        // The AND rows: transparent where the alpha is below 255.
        const int64_t AndBytes = IcoAndRowBytes(W);
        std::vector<uint8_t> And(size_t(AndBytes), 0);
        // These rows are written at every depth, even without alpha (all zero, so opaque), because
        // the doubled header height promises them. Pixel x = 10 sets bit 0x20 of byte 1.
        for (int32_t y = H - 1; y >= 0; --y) {
            std::fill(And.begin(), And.end(), 0);
            if (Alpha) {
                const uint8_t* A = Alpha->GetScanline(y);
                for (int32_t x = 0; x < W; ++x)
                    if (A[x] < 255)
                        And[size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7));
            }
            Write(And.data(), AndBytes);
        }
        return !Aborting();
    }

    // 4 or 8 bits from an ie24RGB picture: entry 0 black, kept for the
    // pixels whose alpha is below 255; the quantizer's colours after it.
    void WriteQuantized(TIEBitmap* Image, TIEBitmap* Alpha, int32_t W, int32_t H, int32_t Depth,
                        std::vector<uint8_t>& Row)
    {
        const int32_t Entries = 1 << Depth;
        // One entry is held back for black: at 4 bits the quantizer gets 15 colours, and its
        // colour 0 is stored as table entry 1.
        const int32_t Colors = Entries - 1;
        FParams.FreeColorMap();
        TRGB* Map = FParams.AllocColorMap(Entries);
        TIEQuantizer Quantizer(Image, Map, Colors);
        std::vector<uint8_t> Table(size_t(Entries) * 4, 0);
        for (int32_t i = 1; i < Entries; ++i) {
            Table[size_t(i) * 4] = Map[i - 1].b;
            Table[size_t(i) * 4 + 1] = Map[i - 1].g;
            Table[size_t(i) * 4 + 2] = Map[i - 1].r;
        }
        Write(Table.data(), int64_t(Table.size()));
        for (int32_t y = H - 1; y >= 0; --y) {
            // Needed for each row, since 4-bit pixels are ORed in and would otherwise mix with the
            // row before.
            std::fill(Row.begin(), Row.end(), 0);
            const TRGB* Pixels = reinterpret_cast<const TRGB*>(Image->GetScanline(y));
            const uint8_t* A = Alpha ? Alpha->GetScanline(y) : nullptr;
            for (int32_t x = 0; x < W; ++x) {
                uint8_t Index = 0;
                if (A == nullptr || A[x] == 255)
                    Index = uint8_t(std::clamp(Quantizer.ColorIndex(Pixels[x]), 0, Colors - 1) + 1);
                if (Depth == 8)
                    Row[size_t(x)] = Index;
                else
                    Row[size_t(x >> 1)] |= uint8_t((x & 1) ? Index : Index << 4);
            }
            Write(Row.data(), int64_t(Row.size()));
        }
    }

    TStream* FStream;
    TIEBitmap* FBitmap;
    TIOParamsVals& FParams;
    TIEProgressRecord& FProgress;
    // Both lists are held by reference and must outlive the writer.
    const std::vector<TSize>& FSizes;
    const std::vector<int32_t>& FBitCounts;
    bool FFailed = false;
};

}  // namespace

void IcoEncodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                     const std::vector<TSize>& Sizes, const std::vector<int32_t>& BitCounts)
{
    // Failure reaches the caller only through the abort flag. Bytes already written stay in the
    // stream, and its position is not restored.
    try {
        TIcoWriter Writer(Stream, Bitmap, Params, Progress, Sizes, BitCounts);
        Writer.Run();
    } catch (const std::exception&) {
        // a stream or storage failure: the file is not complete
        IEProgressAbort(Progress);
    }
}
