// The Targa writer: the depth settled from the bitmap and Params, the
// header, identification field and colour map, the rows top first (plain
// or run-length coded), then the extension area and the TGA 2.0 footer.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "codecs/tga/ietgafil.h"
#include "codecs/tga/tga_layout.h"
#include "core/bitmap/bitmap_helpers.h"
#include "core/bitmap/iebitmap.h"
#include "core/convert/pixel_helpers.h"
#include "core/convert/quantizer.h"
#include "core/mask/iemask.h"
#include "core/streams/iestreams.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/rounding.h"

namespace {

// A value as numerator / denominator of 16 bits each: ten-thousandths
// while they fit, coarser steps for larger values, 0 / 0 (not given) for
// values that are not above 0.
void PutRatio(uint8_t* At, double Value)
{
    uint32_t Num = 0, Den = 0;
    if (std::isfinite(Value) && Value > 0) {
        // Trades precision for range: 1.5 gives 15000 / 10000, while 10 would need 100000, so the
        // step drops to 1000 and gives 10000 / 1000. At a denominator of 1 the value is capped at
        // 65535.
        Den = 10000;
        while (Den > 1 && Value * Den > 65535.0)
            Den /= 10;
        const double Scaled = std::min(Value * Den, 65535.0);
        Num = uint32_t(Scaled);
        // A value too small for even one ten-thousandth, such as 0.00001, truncates to 0. Its
        // denominator is cleared too, so that it reads as not given, not as a real ratio of zero.
        if (Num == 0)
            Den = 0;
    }
    TgaPut16(At, Num);
    TgaPut16(At + 2, Den);
}

// Text into a fixed field of 41 bytes: at most 40 characters and a 0.
void PutText(uint8_t* At, const std::string& Text)
{
    // No terminator is written here. The field must already be zeroed, as the extension block in
    // Encode is, or a short text would run on into old bytes.
    std::memcpy(At, Text.data(), std::min<size_t>(Text.size(), TgaExtTextSize - 1));
}

// Couples the output stream with the progress record, so that a failed write and a requested abort
// reach Encode as the same false result. It holds both without owning them.
class TTgaWriter {
public:
    TTgaWriter(TStream* Stream, TIEProgressRecord& Progress) : FStream(Stream), FProgress(Progress) {}

    bool Put(const void* Data, int64_t Count)
    {
        // A write failure is recorded as an abort in the progress record. The result is also false
        // when the write succeeded but an abort is pending, so callers can simply stop on false.
        bool Failed = false;
        StreamWriteFlagged(FStream, Failed, Data, Count);
        if (Failed)
            IEProgressAbort(FProgress);
        return !Failed && !IEProgressAborting(FProgress);
    }

    // Packets never cross rows: runs of 2 to 128 equal values as run
    // packets, the values between them in raw packets of at most 128.
    void RleRow(const uint8_t* Row, int32_t Count, int32_t Bytes, std::vector<uint8_t>& Out)
    {
        Out.clear();
        // Compares whole pixels byte by byte, so the same code serves 1-byte indexes or grey and
        // 3-byte colours.
        const auto Same = [&](int32_t a, int32_t b) { return std::memcmp(Row + a * Bytes, Row + b * Bytes, Bytes) == 0; };
        int32_t x = 0;
        while (x < Count) {
            int32_t Run = 1;
            // The cap of 128 comes from the packet byte, whose low seven bits hold the length
            // minus one. Pixels A A A B C C become 0x82 A, 0x00 B, 0x81 C.
            while (x + Run < Count && Run < 128 && Same(x, x + Run))
                ++Run;
            if (Run >= 2) {
                Out.push_back(uint8_t(0x80 | (Run - 1)));
                Out.insert(Out.end(), Row + x * Bytes, Row + (x + 1) * Bytes);
                x += Run;
                continue;
            }
            int32_t Raw = 1;
            // The raw packet stops before a pixel that equals its successor, leaving that pair to
            // start a run packet on the next pass. The pixel at x needs no such test, because the
            // run search above has just ended at length 1.
            while (x + Raw < Count && Raw < 128 && !(x + Raw + 1 < Count && Same(x + Raw, x + Raw + 1)))
                ++Raw;
            Out.push_back(uint8_t(Raw - 1));
            Out.insert(Out.end(), Row + x * Bytes, Row + (x + Raw) * Bytes);
            x += Raw;
        }
    }

private:
    TStream* FStream;
    TIEProgressRecord& FProgress;
};

void Encode(TStream* Stream, TIEBitmap* Source, TIOParamsVals& Params, TIEProgressRecord& Progress, TIEMask* AlphaMask)
{
    // The image may begin anywhere in the stream. The start is kept because the extension offset
    // in the footer is counted from the image's first byte.
    const int64_t Start = Stream->GetPosition();
    const int32_t W = Source->GetWidth(), H = Source->GetHeight();
    // Sizes are 16-bit fields.
    if (W > 65535 || H > 65535) {
        IEProgressAbort(Progress);
        return;
    }
    // The pixel format first: every format but ie1g is written from its
    // ie24RGB form.
    std::unique_ptr<TIEBitmap> Converted;
    TIEBitmap* Bitmap = Source;
    if (Source->GetPixelFormat() != ie24RGB && Source->GetPixelFormat() != ie1g) {
        // The conversion works on a copy, so the caller's bitmap keeps its pixel format. Converted
        // must live as long as Bitmap points into it.
        Converted = std::make_unique<TIEBitmap>();
        Converted->Assign(Source);
        if (!Converted->SetPixelFormat(ie24RGB)) {
            IEProgressAbort(Progress);
            return;
        }
        Bitmap = Converted.get();
    }
    const bool FromBits = Bitmap->GetPixelFormat() == ie1g;

    // The output depth; a request of 2 to 4 bits becomes 8-bit colour-mapped
    // with 16 colours, which every reader takes.
    int32_t Depth = 24;
    int32_t MapColours = 0;
    // A single sample per pixel decides the depth before the mask is looked at, so alpha is
    // written only for full-colour output. The mask must cover the whole picture, since it is read
    // at every pixel; a smaller one is ignored and the depth stays 24.
    const bool OneSample = Params.SamplesPerPixel == 1;
    if (OneSample && Params.BitsPerSample <= 1) {
        Depth = 1;
    } else if (OneSample) {
        Depth = 8;
        if (!Params.TgaGrayLevel)
            MapColours = Params.BitsPerSample <= 4 ? 16 : 256;
    } else if (AlphaMask != nullptr && AlphaMask->GetWidth() >= W && AlphaMask->GetHeight() >= H) {
        Depth = 32;
    }
    const bool Grey = Depth == 8 && MapColours == 0;
    // Packets are built from whole-byte pixels, so 1-bit rows stay plain. 32-bit rows are written
    // plain as well, whatever TgaCompressed says.
    const bool Rle = Params.TgaCompressed && (Depth == 8 || Depth == 24);

    // The rows' source: bits for depth 1, palette indexes or grey for 8.
    std::unique_ptr<TIEBitmap> Bits;
    TRGB Palette[256] = {};
    std::unique_ptr<TIEQuantizer> Quantizer;
    if (Depth == 1 && !FromBits) {
        TRGB Dark, Light;
        // A null result means no two-colour form was obtained, and the general conversion to ie1g
        // takes over. If that fails too, nothing has been written yet.
        Bits = FindTwoColors(Bitmap, Dark, Light);
        if (!Bits) {
            Bits = std::make_unique<TIEBitmap>();
            Bits->Assign(Bitmap);
            if (!Bits->SetPixelFormat(ie1g)) {
                IEProgressAbort(Progress);
                return;
            }
        }
    }
    Palette[1] = TRGB{255, 255, 255};  // ie1g: 0 black, 1 white
    if (MapColours > 0) {
        // Bits need no quantizer: their values 0 and 1 already index the black and white entries,
        // and the remaining map entries stay black. The map is also copied into Params for the
        // caller; a failed allocation there does not stop the writing.
        if (FromBits) {
            Params.FreeColorMap();
            if (TRGB* Map = Params.AllocColorMap(MapColours))
                std::copy(Palette, Palette + MapColours, Map);
        } else {
            // The quantizer gets the same array that is later written as the colour map, and the
            // row loop asks this quantizer for its indexes. Palette must therefore not change
            // between here and the writing of the map.
            Quantizer = std::make_unique<TIEQuantizer>(Bitmap, Palette, MapColours);
            Params.FreeColorMap();
            if (TRGB* Map = Params.AllocColorMap(MapColours))
                std::copy(Palette, Palette + MapColours, Map);
        }
    }

    TTgaHeader Hd;
    // The length field is one byte and also counts the closing 0, so 254 characters are the most
    // that fit. An empty text still gives a field of length 1.
    const std::string Id = Params.TgaImageId.substr(0, 254);
    Hd.IdLength = uint8_t(Id.size() + 1);
    Hd.ColorMapType = MapColours > 0 ? 1 : 0;
    // The base types are 1 for colour-mapped, 2 for true colour and 3 for grey or bits; 8 marks
    // run-length coding. A compressed 256-colour picture gets 1 + 8 = 9, a compressed grey one 3 +
    // 8 = 11.
    Hd.ImageType = uint8_t((Depth == 1 || Grey ? 3 : MapColours > 0 ? 1 : 2) + (Rle ? 8 : 0));
    Hd.MapLength = uint16_t(MapColours);
    Hd.MapEntrySize = MapColours > 0 ? 24 : 0;
    Hd.XOrigin = uint16_t(std::clamp(Params.TgaXPos, 0, 65535));
    Hd.YOrigin = uint16_t(std::clamp(Params.TgaYPos, 0, 65535));
    Hd.Width = uint16_t(W);
    Hd.Height = uint16_t(H);
    Hd.Depth = uint8_t(Depth);
    // 0x20 declares the top row first, matching the loop over Y below. The low bits give the
    // number of alpha bits per pixel, 8 at depth 32.
    Hd.Descriptor = uint8_t(0x20 | (Depth == 32 ? 8 : 0));
    uint8_t HeadBytes[TgaHeaderSize];
    TgaStoreHeader(Hd, HeadBytes);
    TTgaWriter Out(Stream, Progress);
    // Header, identification and map go out as one block in the order the format fixes. The extra
    // 0 is the byte counted in IdLength, and each map entry takes three bytes in blue, green, red
    // order, matching the entry size of 24 bits.
    std::vector<uint8_t> Lead(HeadBytes, HeadBytes + TgaHeaderSize);
    Lead.insert(Lead.end(), Id.begin(), Id.end());
    Lead.push_back(0);
    for (int32_t i = 0; i < MapColours; ++i)
        Lead.insert(Lead.end(), {Palette[i].b, Palette[i].g, Palette[i].r});
    if (!Out.Put(Lead.data(), int64_t(Lead.size())))
        return;

    // The 0 for depth 1 is not used as a pixel size, because Rle is false there.
    const int32_t OutBytes = Depth == 1 ? 0 : Depth / 8;
    // Four bytes per pixel cover the widest output, so one buffer serves each depth. Packed is
    // sized by RleRow itself.
    std::vector<uint8_t> Row(size_t(W) * 4 + 8), Packed;
    IEProgressBegin(Progress, H);
    for (int32_t Y = 0; Y < H; ++Y) {
        int64_t Length = 0;
        if (Depth == 1) {
            // Bits is set only when a colour source had to be reduced; otherwise Bitmap is itself
            // ie1g and its rows can be copied as they are.
            const uint8_t* Src = (Bits ? Bits.get() : Bitmap)->GetScanline(Y);
            Length = ConvertRowDepth(Src, Row.data(), 1, nullptr, Palette, W, 1);
        } else if (Depth == 8) {
            const uint8_t* Src = Bitmap->GetScanline(Y);
            // Grey from colour bypasses ConvertRowDepth, which would look for a palette index and
            // has no quantizer here.
            if (Grey && !FromBits) {
                for (int32_t x = 0; x < W; ++x)
                    Row[size_t(x)] = uint8_t(LuminanceOf(TRGB{Src[x * 3], Src[x * 3 + 1], Src[x * 3 + 2]}));
                Length = W;
            } else {
                Length = ConvertRowDepth(Src, Row.data(), FromBits ? 1 : 24, Quantizer.get(), Palette, W, 8);
                if (Grey)  // bits: 0 and 1 become black and white
                    for (int32_t x = 0; x < W; ++x)
                        Row[size_t(x)] = Row[size_t(x)] ? 255 : 0;
            }
        } else {
            const uint8_t* Src = Bitmap->GetScanline(Y);
            std::vector<uint8_t> Bgr(size_t(W) * 3);
            // Turns the bitmap's red, green, blue order into the file's blue, green, red. For a
            // 1-bit source the black and white set in Palette supply the colours.
            ConvertRowDepth(Src, Bgr.data(), FromBits ? 1 : 24, nullptr, Palette, W, 24);
            if (Depth == 32) {
                for (int32_t x = 0; x < W; ++x) {
                    std::memcpy(&Row[size_t(x) * 4], &Bgr[size_t(x) * 3], 3);
                    const int32_t A = AlphaMask->GetPixel(x, Y);
                    // A 1-bit mask yields only 0 or 1, which would be almost fully transparent as
                    // 8-bit alpha, so set bits are stretched to 255.
                    Row[size_t(x) * 4 + 3] = uint8_t(AlphaMask->GetBitsPerPixel() == 1 ? (A ? 255 : 0) : A);
                }
                Length = int64_t(W) * 4;
            } else {
                std::memcpy(Row.data(), Bgr.data(), Bgr.size());
                Length = int64_t(W) * 3;
            }
        }
        if (Rle) {
            Out.RleRow(Row.data(), W, OutBytes, Packed);
            if (!Out.Put(Packed.data(), int64_t(Packed.size())))
                return;
        } else if (!Out.Put(Row.data(), Length)) {
            return;
        }
        IEProgressStep(Progress);
    }

    // The extension area, then the footer that points at it.
    const int64_t ExtensionOffset = Stream->GetPosition() - Start;
    // Starting from zeros matters: texts rely on it for their terminators, and fields not filled
    // below stay 0.
    uint8_t E[TgaExtensionSize] = {};
    TgaPut16(E, TgaExtensionSize);
    PutText(E + TgaExtAuthor, Params.TgaAuthor);
    TTgaDateTime D;
    // When the date cannot be decoded, the six date fields keep their zeros.
    if (TgaDecodeDateTime(Params.TgaDate, D)) {
        const int32_t Fields[6] = {D.Month, D.Day, D.Year, D.Hour, D.Minute, D.Second};
        for (int32_t i = 0; i < 6; ++i)
            TgaPut16(E + TgaExtDate + 2 * i, uint32_t(Fields[i]));
    }
    PutText(E + TgaExtJobName, Params.TgaJobName);
    // The first byte of the key colour stays 0; red, green and blue follow it.
    E[TgaExtKeyColor + 1] = Params.TgaKeyColor.r;
    E[TgaExtKeyColor + 2] = Params.TgaKeyColor.g;
    E[TgaExtKeyColor + 3] = Params.TgaKeyColor.b;
    PutRatio(E + TgaExtAspect, Params.TgaAspectRatio);
    PutRatio(E + TgaExtGamma, Params.TgaGamma);
    uint8_t Footer[TgaFooterSize] = {};
    // The field has 32 bits, so an offset beyond that is stored as 0, which in TGA means no
    // extension area. Bytes 4 to 7, the developer directory's offset, stay 0.
    TgaPut32(Footer, ExtensionOffset > 0 && ExtensionOffset <= int64_t(UINT32_MAX) ? uint32_t(ExtensionOffset) : 0);
    std::memcpy(Footer + 8, TgaSignature, TgaSignatureSize);
    // Readers find the footer by its signature at the end of the file, so it must come last, and
    // it is skipped if the extension area could not be written.
    if (Out.Put(E, TgaExtensionSize))
        Out.Put(Footer, TgaFooterSize);
}

}  // namespace

// Converts one row of Count pixels and returns the bytes produced, or 0 for an unsupported pair of
// depths. Colour sources are red, green, blue; 24-bit output is blue, green, red. Palette is
// needed only when 1, 4 or 8-bit pixels become 24-bit, and Quantizer only when 24-bit pixels
// become indexes.
int32_t ConvertRowDepth(const uint8_t* Source, uint8_t* Dest, int32_t SourceDepth, const TIEQuantizer* Quantizer,
                        const TRGB* Palette, int32_t Count, int32_t DestDepth)
{
    // The leftmost pixel sits in the highest bit: pixel 10 is in byte 1, shifted right by 5.
    // Nibbles follow the same rule, with even pixels in the high half.
    const auto Bit = [&](int32_t x) { return (Source[x >> 3] >> (7 - (x & 7))) & 1; };
    const auto Nibble = [&](int32_t x) { return (x & 1) ? Source[x >> 1] & 15 : Source[x >> 1] >> 4; };
    const auto Index = [&](TRGB C) {
        // Without a quantizer each colour maps to index 0.
        const int32_t i = Quantizer ? Quantizer->ColorIndex(C) : 0;
        return uint8_t(std::clamp(i, 0, 255));
    };
    const auto PutColour = [&](int32_t x, TRGB C) {
        Dest[x * 3] = C.b;
        Dest[x * 3 + 1] = C.g;
        Dest[x * 3 + 2] = C.r;
    };
    const auto ColourAt = [&](int32_t x) { return TRGB{Source[x * 3], Source[x * 3 + 1], Source[x * 3 + 2]}; };
    switch (DestDepth) {
    case 1:
        if (SourceDepth == 1) {
            std::memcpy(Dest, Source, size_t((Count + 7) / 8));
        } else if (SourceDepth == 8) {
            // The loop only sets bits, so old contents of Dest must be cleared first. Any nonzero
            // source byte becomes a 1.
            std::memset(Dest, 0, size_t((Count + 7) / 8));
            for (int32_t x = 0; x < Count; ++x)
                if (Source[x])
                    Dest[x >> 3] |= uint8_t(0x80 >> (x & 7));
        } else {
            return 0;
        }
        return (Count + 7) / 8;
    case 4:
        if (SourceDepth == 4) {
            std::memcpy(Dest, Source, size_t((Count + 1) / 2));
        } else if (SourceDepth == 24 || SourceDepth == 1) {
            std::memset(Dest, 0, size_t((Count + 1) / 2));
            for (int32_t x = 0; x < Count; ++x) {
                // The mask keeps an index above 15 from spilling into the neighbouring pixel's
                // nibble.
                const uint8_t v = SourceDepth == 1 ? uint8_t(Bit(x)) : uint8_t(Index(ColourAt(x)) & 15);
                Dest[x >> 1] |= uint8_t((x & 1) ? v : v << 4);
            }
        } else {
            return 0;
        }
        return (Count + 1) / 2;
    case 8:
        for (int32_t x = 0; x < Count; ++x) {
            switch (SourceDepth) {
            case 24: Dest[x] = Index(ColourAt(x)); break;
            case 8: Dest[x] = Source[x]; break;
            case 4: Dest[x] = uint8_t(Nibble(x)); break;
            case 1: Dest[x] = uint8_t(Bit(x)); break;
            default: return 0;
            }
        }
        return Count;
    case 24:
        for (int32_t x = 0; x < Count; ++x) {
            switch (SourceDepth) {
            case 24: PutColour(x, ColourAt(x)); break;
            // The fourth byte of a 32-bit pixel is dropped.
            case 32: PutColour(x, TRGB{Source[x * 4], Source[x * 4 + 1], Source[x * 4 + 2]}); break;
            case 8: PutColour(x, Palette[Source[x]]); break;
            case 4: PutColour(x, Palette[Nibble(x)]); break;
            case 1: PutColour(x, Palette[Bit(x)]); break;
            default: return 0;
            }
        }
        return Count * 3;
    default:
        return 0;
    }
}

// Failures are reported only through Progress, and standard exceptions such as a failed allocation
// become aborts too. Bytes written before a failure remain in the stream.
void TgaEncodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                     TIEMask* AlphaMask)
{
    if (Bitmap == nullptr || Bitmap->IsEmpty()) {
        IEProgressAbort(Progress);
        return;
    }
    try {
        Encode(Stream, Bitmap, Params, Progress, AlphaMask);
    } catch (const std::exception&) {
        IEProgressAbort(Progress);
    }
}
