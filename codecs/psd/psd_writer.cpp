// The PSD writer: header, colour mode data, resources, the layers (each
// converted, resampled and given alpha on a copy of its own, one at a
// time), and the merged picture, all channel data PackBits-coded. Lengths
// that precede what they measure are written as placeholders and filled in
// by seeking back once the data are out.

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codecs/psd/psd_layout.h"
#include "codecs/psd/psd_resources.h"
#include "codecs/psd/psdfilt.h"
#include "core/bitmap/iebitmap.h"
#include "core/bitmap/iebitmap_access_scope.h"
#include "core/resample/resample_filtered.h"
#include "core/streams/iestreams.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/streams.h"
#include "views/layers/ielayer.h"

namespace {

// Mode and depth of a pixel format; false for formats PSD has no mode for.
bool ModeOf(TIEPixelFormat Format, int32_t& Mode, int32_t& Depth)
{
    // Eight bits is the default depth, which the 1-bit and 16-bit cases overwrite. On a false
    // answer Mode is left as it was, and Run aborts without using it.
    Depth = 8;
    switch (Format) {
    case ie1g:
        Mode = psdBitmap;
        Depth = 1;
        return true;
    case ie8p:
        Mode = psdIndexed;
        return true;
    case ie8g:
        Mode = psdGrayscale;
        return true;
    case ie16g:
        Mode = psdGrayscale;
        Depth = 16;
        return true;
    case ie24RGB:
    case ie32RGB:
        Mode = psdRGB;
        return true;
    case ieRGB48:
        Mode = psdRGB;
        Depth = 16;
        return true;
    case ieCMYK:
        Mode = psdCMYK;
        return true;
    case ieCIELab:
        Mode = psdLab;
        return true;
    default:
        return false;
    }
}

// A fourth, unused byte: the ie32RGB picture is written as RGB.
TIEPixelFormat StoredFormat(TIEPixelFormat Format)
{
    return Format == ie32RGB ? ie24RGB : Format;
}

// What one channel takes from a bitmap's rows.
enum class TSource { Colour, Alpha, Grey };

// One object writes one document. Run settles FMode, FDepth and FFormat first; PrepareLayer,
// GatherRow and the section writers read them and must not be called before. FRow and FPacked are
// scratch buffers that are refilled for each row.
class TPsdWriter {
public:
    TPsdWriter(TStream* Stream, TIOParamsVals& Params, TIEProgressRecord& Progress)
        : FStream(Stream), FParams(Params), FProgress(Progress)
    {
    }

    void Run(TIEBitmap* Bitmap, const std::vector<TIELayer*>& Layers);

private:
    void Abort() { IEProgressAbort(FProgress); }
    // Two things stop the work: a failed write, kept in FFailed, and the abort flag of the
    // progress record. A failed write sets FFailed alone; Run turns it into an abort between the
    // sections.
    bool Failed() const { return FFailed || IEProgressAborting(FProgress); }
    void Write(const void* Data, int64_t Count) { StreamWriteFlagged(FStream, FFailed, Data, Count); }
    void Put16(uint16_t V)
    {
        uint8_t B[2];
        PsdPut16(B, V);
        Write(B, 2);
    }
    void Put32(uint32_t V)
    {
        uint8_t B[4];
        PsdPut32(B, V);
        Write(B, 4);
    }
    // Writes a 32-bit value at At and comes back to the end.
    void Patch32(int64_t At, uint32_t V);

    std::unique_ptr<TIEBitmap> PrepareLayer(const TIELayer& Layer, bool IsMask);
    void WriteLayers(const std::vector<TIELayer*>& Layers);
    // Packs rows 0..Height-1 of the channel: the row count table, then the
    // rows. Returns the bytes written.
    int64_t WriteChannelRows(TIEBitmap* Bitmap, TSource Source, int32_t Channel, int64_t CountsAt);
    // The channel row as the file holds it.
    void GatherRow(TIEBitmap* Bitmap, TSource Source, int32_t Channel, int32_t Y, uint8_t* Out);
    void WriteMerged(TIEBitmap* Merged, int32_t Channels);

    TStream* FStream;
    TIOParamsVals& FParams;
    TIEProgressRecord& FProgress;
    bool FFailed = false;
    int32_t FMode = 0;
    int32_t FDepth = 8;
    TIEPixelFormat FFormat = ieEmptyFormat;
    std::vector<uint8_t> FRow;
    std::vector<uint8_t> FPacked;
};

void TPsdWriter::Patch32(int64_t At, uint32_t V)
{
    // After a failed write the position no longer tells where the data end, so nothing is patched.
    // Otherwise the position returns to the end, so that the next Write appends again.
    if (FFailed)
        return;
    const int64_t End = FStream->GetPosition();
    FStream->SetPosition(At);
    Put32(V);
    FStream->SetPosition(End);
}

void TPsdWriter::GatherRow(TIEBitmap* Bitmap, TSource Source, int32_t Channel, int32_t Y, uint8_t* Out)
{
    const int32_t W = Bitmap->GetWidth();
    const bool Wide = FDepth == 16;
    if (Source != TSource::Colour) {
        // Alpha and masks are 8-bit; a 16-bit document stretches them.
        const uint8_t* A = (Source == TSource::Alpha ? Bitmap->GetAlphaChannel() : Bitmap)->GetScanline(Y);
        for (int32_t x = 0; x < W; ++x) {
            if (Wide) {
                // The same byte in both halves multiplies the value by 257: 0x80 becomes 0x8080
                // and 0xFF becomes 0xFFFF, so full opacity stays full.
                Out[2 * x] = A[x];
                Out[2 * x + 1] = A[x];
            } else {
                Out[x] = A[x];
            }
        }
        return;
    }
    const uint8_t* S = Bitmap->GetScanline(Y);
    switch (Bitmap->GetPixelFormat()) {
    case ie1g: {
        // PSD bitmap mode: 1 is black.
        const int32_t Bytes = (W + 7) / 8;
        for (int32_t i = 0; i < Bytes; ++i)
            Out[i] = uint8_t(~S[i]);
        // The inversion has also turned over the padding bits past the width, so they are cleared.
        // For W = 10 the row has 2 bytes, 0xFF00 >> 2 is 0x3FC0, and its low byte 0xC0 keeps the
        // top two bits of the last one.
        if (W % 8)
            Out[Bytes - 1] &= uint8_t(0xFF00 >> (W % 8));
        break;
    }
    case ie8g:
    case ie8p:
        std::memcpy(Out, S, size_t(W));
        break;
    case ie16g: {
        const auto* S16 = reinterpret_cast<const uint16_t*>(S);
        for (int32_t x = 0; x < W; ++x)
            PsdPut16(Out + 2 * x, S16[x]);
        break;
    }
    case ie24RGB:
        // The bitmap keeps blue, green, red, while channel 0 in PSD is red: for the first pixel,
        // channel 0 reads S[2] and channel 2 reads S[0]. The 48-bit format below runs red first
        // and needs no reversal.
        for (int32_t x = 0; x < W; ++x)
            Out[x] = S[3 * x + 2 - Channel];
        break;
    case ieRGB48: {
        const auto* S16 = reinterpret_cast<const uint16_t*>(S);
        for (int32_t x = 0; x < W; ++x)
            PsdPut16(Out + 2 * x, S16[3 * x + Channel]);
        break;
    }
    case ieCMYK:
        for (int32_t x = 0; x < W; ++x)
            Out[x] = S[4 * x + Channel];
        break;
    case ieCIELab: {
        // Lightness goes out as it is. For the other two channels flipping the top bit turns a
        // signed value into one offset by 128: 0 becomes 0x80, -128 becomes 0 and 127 becomes
        // 0xFF.
        const uint8_t Flip = Channel == 0 ? 0 : 0x80;
        for (int32_t x = 0; x < W; ++x)
            Out[x] = uint8_t(S[3 * x + Channel] ^ Flip);
        break;
    }
    default:
        break;
    }
}

int64_t TPsdWriter::WriteChannelRows(TIEBitmap* Bitmap, TSource Source, int32_t Channel, int64_t CountsAt)
{
    const int32_t H = Bitmap->GetHeight();
    // Alpha and masks take 8 bits per pixel, or 16 in a 16-bit document, just as GatherRow puts
    // them out. The row buffer is sized from this depth, so the two must change together.
    const int32_t Depth = Source == TSource::Colour ? FDepth : (FDepth == 16 ? 16 : 8);
    const int64_t RowBytes = PsdRowBytes(Bitmap->GetWidth(), Depth);
    FRow.assign(size_t(RowBytes), 0);
    std::vector<uint8_t> Counts(size_t(H) * 2);
    int64_t Total = 0;
    for (int32_t y = 0; y < H && !Failed(); ++y) {
        GatherRow(Bitmap, Source, Channel, y, FRow.data());
        FPacked.clear();
        // Each row is packed by itself, and its packed length goes into a 16-bit count. The
        // longest row, 30000 pixels of 16 bits, is 60000 bytes; PackBits adds about one byte per
        // 128 at worst, some 469, which still fits.
        const int64_t Packed = PsdPackBits(FRow.data(), RowBytes, FPacked);
        PsdPut16(Counts.data() + 2 * y, uint16_t(Packed));
        Write(FPacked.data(), Packed);
        Total += Packed;
    }
    // The callers have already written zeros at CountsAt, so this overwrites H * 2 bytes there and
    // goes back to the end for the next channel.
    if (!Failed()) {
        const int64_t End = FStream->GetPosition();
        FStream->SetPosition(CountsAt);
        Write(Counts.data(), int64_t(Counts.size()));
        FStream->SetPosition(End);
    }
    return Total;
}

std::unique_ptr<TIEBitmap> TPsdWriter::PrepareLayer(const TIELayer& Layer, bool IsMask)
{
    auto Copy = std::make_unique<TIEBitmap>();
    // A layer without pixels gives an empty bitmap, which WriteLayers stores as channels without
    // data. A null pointer means failure and aborts the document, so the two must stay distinct.
    if (Layer.Bitmap == nullptr || Layer.Bitmap->IsEmpty())
        return Copy;
    Copy->Assign(Layer.Bitmap);
    const TIEPixelFormat Want = IsMask ? ie8g : FFormat;
    if (Copy->IsEmpty() || (Copy->GetPixelFormat() != Want && !Copy->SetPixelFormat(Want)))
        return nullptr;
    // The layer's displayed size decides, because the record written earlier already gives that
    // rectangle. If IEResampleInPlace is not set, a copy of another size fails the comparison
    // below and the result is null.
    const int32_t W = Layer.GetWidth(), H = Layer.GetHeight();
    if (W > 0 && H > 0 && (Copy->GetWidth() != W || Copy->GetHeight() != H)) {
        if (IEResampleInPlace)
            IEResampleInPlace(Copy.get(), W, H, Layer.UseResampleFilter ? Layer.ResampleFilter : rfNone);
    }
    if (Copy->GetWidth() != Layer.GetWidth() || Copy->GetHeight() != Layer.GetHeight())
        return nullptr;
    // The call is made for its effect, not its result: each layer record announces an alpha
    // channel, so the copy needs one before GatherRow reads it. A mask is grey data itself and
    // needs none.
    if (!IsMask && !Copy->HasAlphaChannel())
        Copy->GetAlphaChannel();
    return Copy;
}

void TPsdWriter::WriteLayers(const std::vector<TIELayer*>& Layers)
{
    // SectionAt marks the outer length and InfoAt, further down, the one nested in it. When no
    // layers are to be written, the function returns with this zero in place, which is a complete,
    // empty section.
    const int64_t SectionAt = FStream->GetPosition();
    Put32(0);
    std::vector<size_t> Index;  // the non-mask layers
    for (size_t i = 0; i < Layers.size(); ++i)
        if (Layers[i] != nullptr && !Layers[i]->IsMask)
            Index.push_back(i);
    // Bitmap and indexed documents have no layers in PSD.
    if (Index.empty() || Index.size() > 0x7FFF || FMode == psdBitmap || FMode == psdIndexed)
        return;
    // A mask counts only directly after its layer. One that stands first or follows another mask
    // belongs to no layer and is not written, since Index leaves masks out.
    const auto MaskOf = [&](size_t i) -> const TIELayer* {
        return i + 1 < Layers.size() && Layers[i + 1] != nullptr && Layers[i + 1]->IsMask ? Layers[i + 1] : nullptr;
    };
    const int32_t Colours = PsdColorChannels(FMode);
    for (size_t i : Index) {
        const TIELayer* L = Layers[i];
        const TIELayer* M = MaskOf(i);
        if (L->GetWidth() > PsdMaxDimension || L->GetHeight() > PsdMaxDimension ||
            (M && (M->GetWidth() > PsdMaxDimension || M->GetHeight() > PsdMaxDimension)))
            return Abort();
    }

    const int64_t InfoAt = FStream->GetPosition();
    Put32(0);
    // The count is a signed 16-bit field in which a negative number has a meaning of its own,
    // hence the limit of 0x7FFF above.
    Put16(uint16_t(Index.size()));
    // The records; the channel length fields are remembered for later.
    std::vector<std::vector<int64_t>> LengthAt(Index.size());
    for (size_t n = 0; n < Index.size() && !Failed(); ++n) {
        const TIELayer* L = Layers[Index[n]];
        const TIELayer* M = MaskOf(Index[n]);
        Put32(uint32_t(L->PosY));
        Put32(uint32_t(L->PosX));
        // The rectangle is stored as top, left, bottom, right. The sum is made in 64 bits so that
        // a position near the int32 limit does not overflow.
        Put32(uint32_t(int64_t(L->PosY) + L->GetHeight()));
        Put32(uint32_t(int64_t(L->PosX) + L->GetWidth()));
        const int32_t Channels = Colours + 1 + (M ? 1 : 0);
        Put16(uint16_t(Channels));
        for (int32_t c = 0; c < Channels; ++c) {
            // Alpha comes first, then the colours, then the mask. An RGB layer with a mask has
            // five channels: c = 1 to 3 give the ids 0 to 2, and c = 4 is the mask. The data loop
            // below must keep this order, because it finds the length fields by n and c.
            const int32_t Id = c == 0 ? PsdChannelAlpha : c <= Colours ? c - 1 : PsdChannelUserMask;
            Put16(uint16_t(int16_t(Id)));
            LengthAt[n].push_back(FStream->GetPosition());
            Put32(0);
        }
        Write(PsdResourceSignature, 4);
        Write("norm", 4);
        // These are opacity, clipping, flags and a filler byte. Transparency is used as the
        // opacity, and the clamp makes 300 come out as 255 instead of wrapping to 44.
        const uint8_t Flags[4] = {uint8_t(std::clamp(L->Transparency, 0, 255)), 0,
                                  uint8_t(L->Visible ? 0 : PsdLayerHidden), 0};
        Write(Flags, 4);
        // Extra data: mask data, blending ranges, the name.
        std::vector<uint8_t> Extra;
        const auto Add32 = [&](uint32_t V) {
            uint8_t B[4];
            PsdPut32(B, V);
            Extra.insert(Extra.end(), B, B + 4);
        };
        if (M) {
            Add32(PsdMaskDataSize);
            Add32(uint32_t(M->PosY));
            Add32(uint32_t(M->PosX));
            Add32(uint32_t(int64_t(M->PosY) + M->GetHeight()));
            Add32(uint32_t(int64_t(M->PosX) + M->GetWidth()));
            // Default colour, flags and two bytes of padding bring the 16 bytes of coordinates to
            // 20.
            Extra.insert(Extra.end(), {0, 0, 0, 0});
        } else {
            Add32(0);
        }
        Add32(0);
        // A Pascal name of at most 255 bytes, padded with zeros so that
        // with its length byte it fills a multiple of 4.
        const size_t NameLength = std::min<size_t>(L->Name.size(), 255);
        Extra.push_back(uint8_t(NameLength));
        Extra.insert(Extra.end(), L->Name.begin(), L->Name.begin() + std::ptrdiff_t(NameLength));
        // A name of 5 bytes takes 6 with its length byte and gets 2 zeros; one of 3 bytes takes 4
        // and gets none, because the outer % 4 turns a padding of 4 into 0.
        Extra.insert(Extra.end(), (4 - (NameLength + 1) % 4) % 4, uint8_t(0));
        Put32(uint32_t(Extra.size()));
        Write(Extra.data(), int64_t(Extra.size()));
    }

    // Channel data, layer by layer, in the records' order.
    for (size_t n = 0; n < Index.size() && !Failed(); ++n) {
        const TIELayer* L = Layers[Index[n]];
        const TIELayer* M = MaskOf(Index[n]);
        // The copy lives for one turn of the loop, so no more than one converted layer, with its
        // mask during the last channel, is in memory at a time.
        std::unique_ptr<TIEBitmap> Copy = PrepareLayer(*L, false);
        if (!Copy)
            return Abort();
        const int32_t Channels = Colours + 1 + (M ? 1 : 0);
        for (int32_t c = 0; c < Channels && !Failed(); ++c) {
            std::unique_ptr<TIEBitmap> MaskCopy;
            TIEBitmap* Source = Copy.get();
            TSource Kind = c == 0 ? TSource::Alpha : TSource::Colour;
            if (c > Colours) {
                MaskCopy = PrepareLayer(*M, true);
                if (!MaskCopy)
                    return Abort();
                Source = MaskCopy.get();
                Kind = TSource::Grey;
            }
            const int64_t Start = FStream->GetPosition();
            // An empty source gets the compression word alone, so its length field is patched to
            // 2.
            if (Source->IsEmpty()) {
                Put16(psdRaw);
            } else {
                TAccessModeScope ReadOnly(Source, ieaRead);
                Put16(psdPackBits);
                const int64_t CountsAt = FStream->GetPosition();
                std::vector<uint8_t> Zeros(size_t(Source->GetHeight()) * 2);
                Write(Zeros.data(), int64_t(Zeros.size()));
                WriteChannelRows(Source, Kind, c - 1, CountsAt);
            }
            // Start lies before the compression word, so the length takes in that word and the
            // count table as well as the rows.
            Patch32(LengthAt[n][size_t(c)], uint32_t(FStream->GetPosition() - Start));
        }
        IEProgressReport(FProgress, int32_t(int64_t(n + 1) * 100 / int64_t(Index.size())));
    }
    if (Failed())
        return;
    // The layer info's length is kept even.
    if ((FStream->GetPosition() - InfoAt) & 1) {
        const uint8_t Zero = 0;
        Write(&Zero, 1);
    }
    // The padding byte is written first so that it is counted; the 4 bytes of the length field
    // itself are not.
    Patch32(InfoAt, uint32_t(FStream->GetPosition() - InfoAt - 4));
    Put32(0);  // global layer mask info
    Patch32(SectionAt, uint32_t(FStream->GetPosition() - SectionAt - 4));
}

void TPsdWriter::WriteMerged(TIEBitmap* Merged, int32_t Channels)
{
    const int32_t H = Merged->GetHeight();
    const int32_t Colours = PsdColorChannels(FMode);
    TAccessModeScope ReadOnly(Merged, ieaRead);
    Put16(psdPackBits);
    const int64_t TableAt = FStream->GetPosition();
    // Unlike the layers, the merged picture has one compression word and one table for its
    // channels together, ahead of the data. With H = 100, the counts of channel 2 start at TableAt
    // + 400.
    std::vector<uint8_t> Zeros(size_t(H) * 2 * size_t(Channels));
    Write(Zeros.data(), int64_t(Zeros.size()));
    IEProgressBegin(FProgress, Channels);
    for (int32_t c = 0; c < Channels && !Failed(); ++c) {
        WriteChannelRows(Merged, c < Colours ? TSource::Colour : TSource::Alpha, c,
                         TableAt + int64_t(c) * H * 2);
        IEProgressStep(FProgress);
    }
}

void TPsdWriter::Run(TIEBitmap* Bitmap, const std::vector<TIELayer*>& Layers)
{
    // Without a merged picture, the first layer stands in for it.
    std::unique_ptr<TIEBitmap> Standin;
    if (Bitmap == nullptr || Bitmap->IsEmpty()) {
        const TIELayer* First = nullptr;
        for (const TIELayer* L : Layers)
            if (L != nullptr && !L->IsMask && L->Bitmap != nullptr && !L->Bitmap->IsEmpty()) {
                First = L;
                break;
            }
        if (First == nullptr)
            return Abort();
        Standin = std::make_unique<TIEBitmap>();
        Standin->Assign(First->Bitmap);
        Bitmap = Standin.get();
    }
    // This check and the size check below come before the first write, so a refused picture leaves
    // the stream untouched.
    if (!ModeOf(Bitmap->GetPixelFormat(), FMode, FDepth))
        return Abort();
    FFormat = StoredFormat(Bitmap->GetPixelFormat());
    // The caller's picture is only read; an ie32RGB one is written from an
    // RGB copy.
    std::unique_ptr<TIEBitmap> RgbCopy;
    TIEBitmap* Merged = Bitmap;
    if (Bitmap->GetPixelFormat() != FFormat) {
        RgbCopy = std::make_unique<TIEBitmap>();
        RgbCopy->Assign(Bitmap);
        if (!RgbCopy->SetPixelFormat(FFormat))
            return Abort();
        Merged = RgbCopy.get();
    }
    if (Merged->GetWidth() > PsdMaxDimension || Merged->GetHeight() > PsdMaxDimension)
        return Abort();
    const int32_t Colours = PsdColorChannels(FMode);
    // The same number goes into the header and to WriteMerged, which must agree, or a reader would
    // look for the rows in the wrong place.
    const int32_t Channels = Colours + (PsdModeHasAlpha(FMode) && Merged->HasAlphaChannel() ? 1 : 0);

    TPsdHeader H;
    H.Channels = Channels;
    H.Height = Merged->GetHeight();
    H.Width = Merged->GetWidth();
    H.Depth = FDepth;
    H.Mode = FMode;
    uint8_t Header[PsdHeaderSize];
    PsdStoreHeader(H, Header);
    Write(Header, PsdHeaderSize);

    if (FMode == psdIndexed) {
        // The palette is stored by component: 256 reds, then the greens, then the blues. Its size
        // is fixed, so entries past the bitmap's own count stay zero.
        uint8_t Palette[PsdPaletteSize] = {};
        const int32_t Count = std::min(Merged->GetPaletteCount(), 256);
        for (int32_t i = 0; i < Count; ++i) {
            const TRGB C = Merged->GetPaletteEntry(i);
            Palette[i] = C.r;
            Palette[256 + i] = C.g;
            Palette[512 + i] = C.b;
        }
        Put32(PsdPaletteSize);
        Write(Palette, PsdPaletteSize);
    } else {
        Put32(0);
    }
    PsdWriteResources(FStream, FFailed, FParams);
    if (Failed())
        return Abort();
    WriteLayers(Layers);
    if (Failed())
        return Abort();
    WriteMerged(Merged, Channels);
    if (Failed())
        Abort();
}

}  // namespace

void PsdEncodeStream(TStream* Stream, TIOParamsVals& Params, TIEProgressRecord& Progress, TIEBitmap* Bitmap,
                     const std::vector<TIELayer*>& Layers)
{
    try {
        // An exception ends here as an abort; what was written before it stays in the stream.
        TPsdWriter(Stream, Params, Progress).Run(Bitmap, Layers);
    } catch (...) {
        IEProgressAbort(Progress);
    }
}
