// The PSD reader: header, colour mode data, resources, the layers with
// their masks, and the merged picture. Every channel row is read from its
// own stretch of the file (its offset comes from the row byte counts), so
// rows are decoded one at a time across all channels and nothing larger
// than a row is held besides the bitmaps.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codecs/psd/psd_layout.h"
#include "codecs/psd/psd_resources.h"
#include "codecs/psd/psdfilt.h"
#include "core/bitmap/iebitmap.h"
#include "core/convert/pixel_conversion.h"
#include "core/metadata/ieicc.h"
#include "core/util/untrusted_input.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/exceptions.h"
#include "platform/system/streams.h"
#include "views/layers/ielayer.h"

namespace {

// PackBits paints at most 128 bytes from 2: data that could not paint even
// one channel of a picture at that rate are not allocated for.
constexpr int64_t MaxUnpackRatio = 64;

// Reads from the current position and, when the read succeeds, leaves the stream just behind the
// 26 header bytes. ReadHeader counts on that to find the colour mode data next; PsdIsFormat puts
// the position back itself.
bool IsFormatHeader(TStream* Stream, TPsdHeader& H)
{
    uint8_t Bytes[PsdHeaderSize];
    return IEReadChecked(Stream, Bytes, PsdHeaderSize) && PsdParseHeader(Bytes, H);
}

// Where one channel's rows lie.
struct TPsdChannel {
    // Colour channels are numbered from 0 in the order of the mode; negative ids are
    // PsdChannelAlpha and PsdChannelUserMask.
    int32_t Id = 0;
    uint16_t Compression = psdRaw;
    // Stream position of row 0, behind the compression word and the row counts where there are
    // such.
    int64_t DataStart = 0;
    // End of the bytes this channel may use (its stated length, the
    // stream's end).
    int64_t DataEnd = 0;
    // Height + 1 row offsets from DataStart.
    std::vector<int64_t> RowStart;
    // Stays false until the coding is known and the row table is complete. DecodeRow looks at this
    // before it touches RowStart, which may still be empty.
    bool Readable = false;
};

// Reads Count big-endian 16-bit row byte counts at the position into the
// offsets of Ch (prefix sums).
bool ReadRowCounts(TStream* Stream, int64_t Count, std::vector<int64_t>& Offsets)
{
    // IEReadBlockChecked fills the table before Offsets is sized, so a count the stream cannot
    // back costs no offset array.
    std::vector<uint8_t> Table;
    if (!IEReadBlockChecked(Stream, Count * 2, Table))
        return false;
    // One entry more than there are rows, so that row i spans Offsets[i] to Offsets[i + 1]. Counts
    // of 5, 7 and 3 give 0, 5, 12, 15: row 1 starts at 5 and is 12 - 5 = 7 bytes long.
    Offsets.assign(size_t(Count) + 1, 0);
    for (int64_t i = 0; i < Count; ++i)
        Offsets[size_t(i) + 1] = Offsets[size_t(i)] + PsdGet16(Table.data() + 2 * i);
    return true;
}

// Run walks the document in file order: header, colour mode data, resources, layer section, merged
// picture. The three sections in the middle carry a length, and the reader moves to the end it
// gives whether or not the contents were understood. ReadHeader must come first, since FH, FFormat
// and FStreamSize steer the later steps; the palette and FFacts must be in place before
// PaintChannels and ToRgb use them. Damage is reported through the progress record, and pixels
// decoded up to then are kept.
class TPsdReader {
public:
    // Keeps the stream pointer and references to the other two, so they must outlive the reader;
    // it owns none of them.
    TPsdReader(TStream* Stream, TIOParamsVals& Params, TIEProgressRecord& Progress)
        : FStream(Stream), FParams(Params), FProgress(Progress)
    {
    }

    void Run(TIEBitmap* Bitmap, bool LoadLayers, std::vector<std::unique_ptr<TIELayer>>* Layers);

private:
    // Returns void so that callers can write "return Abort();". The call does not leave the caller
    // by itself: each place that must stop says so with its own return, break or continue.
    void Abort() { IEProgressAbort(FProgress); }
    bool ReadHeader();
    void ReadColorModeData();
    void ReadLayerSection(bool LoadLayers, std::vector<std::unique_ptr<TIELayer>>* Layers);
    void ReadLayerInfo(int64_t Start, int64_t End, std::vector<std::unique_ptr<TIELayer>>& Layers);
    bool ReadMerged(TIEBitmap* Bitmap);
    void ToRgb(TIEBitmap* Bitmap);

    // A channel stored as in a layer: compression, row counts, rows, in
    // Length bytes from Start.
    TPsdChannel LayerChannel(int32_t Id, int64_t Start, int64_t Length, int64_t Height, int64_t RowBytes);
    // Decodes row Y of Ch into Out (RowBytes bytes, zeroed first); false
    // when the row was cut short.
    bool DecodeRow(const TPsdChannel& Ch, int64_t Y, int64_t RowBytes, uint8_t* Out);
    // Paints every channel of Channels into Bitmap (and its alpha channel);
    // ReportRows reports progress per row. False when data were missing.
    bool PaintChannels(const std::vector<TPsdChannel>& Channels, TIEBitmap* Bitmap, bool Mask, bool ReportRows);

    TStream* FStream;
    TIOParamsVals& FParams;
    TIEProgressRecord& FProgress;
    TPsdHeader FH;
    // One format for the layers and the merged picture, as both follow the mode and depth of the
    // document. Masks are the exception and are read as ie8g.
    TIEPixelFormat FFormat = ieEmptyFormat;
    // Upper bound for the stated lengths: channel ends are clamped to it, and a section that
    // claims to go further aborts the load.
    int64_t FStreamSize = 0;
    TRGB FPalette[256]{};
    bool FHasPalette = false;
    TPsdResourceFacts FFacts;
    // Scratch for the row being decoded: FPacked holds its PackBits bytes, FRow the unpacked ones.
    // As members they keep their storage from row to row. FRow is reused for the next channel, so
    // its contents last until the next DecodeRow.
    std::vector<uint8_t> FPacked;
    std::vector<uint8_t> FRow;
};

bool TPsdReader::ReadHeader()
{
    FStreamSize = FStream->GetSize();
    if (!IsFormatHeader(FStream, FH))
        return false;
    // The parameters are filled before the size and format checks, so a caller can still see the
    // dimensions of a document that is then refused.
    FParams.SetImageCount(1);
    FParams.Width = FParams.OriginalWidth = FH.Width;
    FParams.Height = FParams.OriginalHeight = FH.Height;
    FParams.BitsPerSample = FH.Depth;
    FParams.SamplesPerPixel = FH.Channels;
    // A default for documents without a resolution resource; TakeResource overwrites it later when
    // there is one.
    FParams.SetDpiX(96);
    FParams.SetDpiY(96);
    // The size limit comes before any size arithmetic, which keeps the products of height and row
    // bytes further down within 64 bits.
    if (FH.Width < 1 || FH.Height < 1 || FH.Width > PsdMaxDimension || FH.Height > PsdMaxDimension)
        return false;
    FFormat = PsdPixelFormat(FH.Mode, FH.Depth);
    return FFormat != ieEmptyFormat && PsdColorChannels(FH.Mode) > 0;
}

void TPsdReader::ReadColorModeData()
{
    uint8_t L[4];
    if (!IEReadChecked(FStream, L, 4))
        return;
    const int64_t Length = PsdGet32(L);
    const int64_t Start = FStream->GetPosition();
    // The length alone decides, not the mode. Other lengths, such as duotone data, are skipped
    // unread; the palette itself is put to use where FFormat is ie8p.
    if (Length == PsdPaletteSize) {
        uint8_t P[PsdPaletteSize];
        if (IEReadChecked(FStream, P, PsdPaletteSize)) {
            // The palette is stored by plane, not by entry: entry 10 has its red at P[10], green
            // at P[266] and blue at P[522]. TRGB is filled blue first.
            for (int32_t i = 0; i < 256; ++i)
                FPalette[i] = TRGB{P[512 + i], P[256 + i], P[i]};
            FHasPalette = true;
        }
    }
    // Moves past the block by its stated length, whatever was read of it, so the resources are
    // found at the right place. A length beyond the stream stops at the stream's end.
    FStream->SetPosition(std::min(Start + Length, FStreamSize));
}

TPsdChannel TPsdReader::LayerChannel(int32_t Id, int64_t Start, int64_t Length, int64_t Height, int64_t RowBytes)
{
    TPsdChannel Ch;
    Ch.Id = Id;
    // A channel whose stated length runs past the stream is not refused here. Its end is cut, and
    // DecodeRow then reports the rows that fall short.
    Ch.DataEnd = std::min(Start + Length, FStreamSize);
    uint8_t C[2];
    // The compression word is part of Length, so a channel of fewer than 2 bytes has no coding. It
    // goes back unreadable, which PaintChannels turns into zero rows and an incomplete picture.
    if (Length < 2 || !IESeekChecked(FStream, Start) || !IEReadChecked(FStream, C, 2))
        return Ch;
    Ch.Compression = PsdGet16(C);
    // Raw rows have no table in the file. Building the same offsets from the fixed row size (0,
    // 10, 20, ... for 10 bytes) lets DecodeRow find a row without regard to the coding.
    if (Ch.Compression == psdRaw) {
        Ch.RowStart.resize(size_t(Height) + 1);
        for (int64_t y = 0; y <= Height; ++y)
            Ch.RowStart[size_t(y)] = y * RowBytes;
        Ch.DataStart = Start + 2;
    } else if (Ch.Compression == psdPackBits) {
        // The table has two bytes per row and must fit inside the channel. With 3 rows it takes 6
        // bytes, so the packed data begin at Start + 2 + 6.
        if (Start + 2 + Height * 2 > Ch.DataEnd || !ReadRowCounts(FStream, Height, Ch.RowStart))
            return Ch;
        Ch.DataStart = Start + 2 + Height * 2;
    } else {
        // ZIP-compressed channels are not decoded: the file is named as
        // one not read rather than as damaged.
        if (PsdZipCompression(Ch.Compression))
            FParams.PixelFormatUnsupported = true;
        return Ch;
    }
    Ch.Readable = true;
    return Ch;
}

bool TPsdReader::DecodeRow(const TPsdChannel& Ch, int64_t Y, int64_t RowBytes, uint8_t* Out)
{
    // Zeroing comes first because the buffer still holds the previous channel's row, and
    // PsdUnpackBits leaves what it does not paint untouched. A short row thus ends in zeros, not
    // in another channel's samples.
    std::memset(Out, 0, size_t(RowBytes));
    if (!Ch.Readable)
        return false;
    const int64_t Start = Ch.DataStart + Ch.RowStart[size_t(Y)];
    const int64_t Length = Ch.RowStart[size_t(Y) + 1] - Ch.RowStart[size_t(Y)];
    // The bytes of the row that really lie before DataEnd. A row of 100 bytes with 40 left gives
    // 40; one starting behind DataEnd gives a negative difference, clamped to 0.
    const int64_t Have = std::clamp<int64_t>(Ch.DataEnd - Start, 0, Length);
    if (Have > 0 && !IESeekChecked(FStream, Start))
        return false;
    if (Ch.Compression == psdRaw) {
        const int64_t Got = Have > 0 ? FStream->Read(Out, Have) : 0;
        return Got == RowBytes;
    }
    // At least one byte, so that data() points to real storage even for a row without input.
    FPacked.resize(size_t(std::max<int64_t>(Have, 1)));
    const int64_t Got = Have > 0 ? FStream->Read(FPacked.data(), Have) : 0;
    const int64_t Painted = PsdUnpackBits(FPacked.data(), Got, Out, RowBytes);
    // Both sides must fit: the input was there in full and it painted the whole row. A packed row
    // of length 0 passes the first test but fails the second, since it paints nothing.
    return Got == Length && Painted == RowBytes;
}

// One 8-bit sample of a channel row of depth 8 or 16 (the high byte).
inline uint8_t Sample8(const uint8_t* Row, int32_t Depth, int32_t X)
{
    // Samples are big-endian, so the high byte of a 16-bit one comes first: 0xABCD at Row[2 * X]
    // yields 0xAB.
    return Depth == 16 ? Row[2 * X] : Row[X];
}

// Goes row by row and, within a row, channel by channel, interleaving the separate planes of the
// file into the bitmap's pixels. With Mask set the bitmap itself takes the samples and channel ids
// are not looked at. A short row makes the result false but does not stop the painting; an abort
// does.
bool TPsdReader::PaintChannels(const std::vector<TPsdChannel>& Channels, TIEBitmap* Bitmap, bool Mask,
                               bool ReportRows)
{
    const int32_t W = Bitmap->GetWidth(), H = Bitmap->GetHeight();
    const int32_t Depth = FH.Depth;
    const int64_t RowBytes = PsdRowBytes(W, Depth);
    const TIEPixelFormat Format = Bitmap->GetPixelFormat();
    FRow.assign(size_t(RowBytes), 0);
    bool Complete = true;
    // In an indexed document, transparency may be one palette index named by a resource instead of
    // a channel. Masks are left out, since their samples are coverage and not indices.
    const bool IndexedAlpha = !Mask && Format == ie8p && FFacts.TransparentIndex >= 0;
    if (ReportRows)
        IEProgressBegin(FProgress, H);
    for (int32_t y = 0; y < H; ++y) {
        if (IEProgressAborting(FProgress))
            return false;
        for (const TPsdChannel& Ch : Channels) {
            const bool ToAlpha = Ch.Id == PsdChannelAlpha && !Mask;
            // Skips channels that have no place in the pixel, such as ids at or above the mode's
            // colour count. The check also protects the writes below, which use the id as an
            // offset within the pixel.
            if (!ToAlpha && (Ch.Id < 0 || Ch.Id >= PsdColorChannels(FH.Mode)) && !Mask)
                continue;
            if (!DecodeRow(Ch, y, RowBytes, FRow.data()))
                Complete = false;
            const uint8_t* S = FRow.data();
            if (ToAlpha || Mask) {
                uint8_t* A = (ToAlpha ? Bitmap->GetAlphaChannel() : Bitmap)->GetScanline(y);
                for (int32_t x = 0; x < W; ++x)
                    A[x] = Sample8(S, Depth, x);
                continue;
            }
            uint8_t* D = Bitmap->GetScanline(y);
            const int32_t C = Ch.Id;
            switch (Format) {
            // The bits are inverted on the way in, which would also set the unused bits at the end
            // of the last byte. The mask clears those: for W = 10 there are 2 bytes, and 0xFF00 >>
            // 2 is 0x3FC0, whose low byte 0xC0 keeps the top two bits.
            case ie1g: {
                const int64_t Bytes = (int64_t(W) + 7) / 8;
                for (int64_t i = 0; i < Bytes; ++i)
                    D[i] = uint8_t(~S[i]);
                if (W % 8)
                    D[Bytes - 1] &= uint8_t(0xFF00 >> (W % 8));
                break;
            }
            case ie8g:
            case ie8p:
                for (int32_t x = 0; x < W; ++x)
                    D[x] = Sample8(S, Depth, x);
                break;
            case ie16g: {
                auto* D16 = reinterpret_cast<uint16_t*>(D);
                for (int32_t x = 0; x < W; ++x)
                    D16[x] = PsdGet16(S + 2 * x);
                break;
            }
            // The bitmap holds blue first, so red (C = 0) goes to byte 2 of the pixel and blue (C
            // = 2) to byte 0. The 48-bit format below keeps the order of the file.
            case ie24RGB:
                for (int32_t x = 0; x < W; ++x)
                    D[3 * x + 2 - C] = Sample8(S, Depth, x);
                break;
            case ieRGB48: {
                auto* D16 = reinterpret_cast<uint16_t*>(D);
                for (int32_t x = 0; x < W; ++x)
                    D16[3 * x + C] = PsdGet16(S + 2 * x);
                break;
            }
            case ieCMYK:
                for (int32_t x = 0; x < W; ++x)
                    D[4 * x + C] = Sample8(S, Depth, x);
                break;
            // Flipping the top bit subtracts 128 in two's complement: a stored 128 becomes 0, 200
            // becomes 72 and 28 becomes -100. Lightness (C = 0) is unsigned and passes unchanged.
            case ieCIELab: {
                // a and b are stored around 128; the bitmap holds them signed.
                const uint8_t Flip = C == 0 ? 0 : 0x80;
                for (int32_t x = 0; x < W; ++x)
                    D[3 * x + C] = uint8_t(Sample8(S, Depth, x) ^ Flip);
                break;
            }
            default:
                break;
            }
            // Runs after the indices of this row are in the bitmap, as it compares those with the
            // transparent index: a match gets alpha 0, other pixels 255.
            if (IndexedAlpha) {
                uint8_t* A = Bitmap->GetAlphaChannel()->GetScanline(y);
                const uint8_t* I = Bitmap->GetScanline(y);
                for (int32_t x = 0; x < W; ++x)
                    A[x] = I[x] == FFacts.TransparentIndex ? 0 : 255;
            }
        }
        if (ReportRows)
            IEProgressStep(FProgress);
    }
    return Complete;
}

// Works in two passes, because the file puts the records of all layers first and their pixel data
// after them. The first pass creates the layers and notes rectangles and channel lengths; the
// second walks the pixel data with Cursor, adding up those lengths. Layers is changed in place, so
// layers read before a failure stay in it.
void TPsdReader::ReadLayerInfo(int64_t Start, int64_t End, std::vector<std::unique_ptr<TIELayer>>& Layers)
{
    struct TRecord {
        int32_t Top, Left, Bottom, Right;
        std::vector<std::pair<int32_t, int64_t>> Channels;  // id, length
        int32_t MaskTop = 0, MaskLeft = 0, MaskBottom = 0, MaskRight = 0;
        bool HasMaskRect = false;
        TIELayer* Layer = nullptr;
    };
    uint8_t B[18];
    if (!IESeekChecked(FStream, Start) || Start + 2 > End || !IEReadChecked(FStream, B, 2))
        return;
    // The count is signed and its sign is a flag, not part of the number: 0xFFFD is -3 and means
    // three layers.
    const int32_t Count = std::abs(int32_t(int16_t(PsdGet16(B))));
    std::vector<TRecord> Records;
    for (int32_t i = 0; i < Count; ++i) {
        TRecord R;
        if (FStream->GetPosition() + 18 > End || !IEReadChecked(FStream, B, 18))
            return Abort();
        // Coordinates are signed, since a layer may begin above or left of the canvas: 0xFFFFFFF6
        // is -10.
        R.Top = int32_t(PsdGet32(B));
        R.Left = int32_t(PsdGet32(B + 4));
        R.Bottom = int32_t(PsdGet32(B + 8));
        R.Right = int32_t(PsdGet32(B + 12));
        const int32_t NChannels = PsdGet16(B + 16);
        if (NChannels > PsdMaxChannels)
            return Abort();
        std::vector<uint8_t> Ch;
        // A channel entry is 6 bytes: a 16-bit id and a 32-bit length. The 16 more are the fixed
        // fields read below, so one test covers both reads.
        if (FStream->GetPosition() + NChannels * 6 + 16 > End || !IEReadBlockChecked(FStream, NChannels * 6, Ch))
            return Abort();
        // The id goes through int16_t to keep its sign: 0xFFFF becomes -1, the alpha channel, and
        // 0xFFFE becomes -2, the user mask.
        for (int32_t c = 0; c < NChannels; ++c)
            R.Channels.emplace_back(int32_t(int16_t(PsdGet16(Ch.data() + 6 * c))), PsdGet32(Ch.data() + 6 * c + 2));
        uint8_t F[16];
        if (!IEReadChecked(FStream, F, 16) || std::memcmp(F, PsdResourceSignature, 4) != 0)
            return Abort();
        const int64_t ExtraStart = FStream->GetPosition();
        const int64_t ExtraEnd = ExtraStart + PsdGet32(F + 12);
        if (ExtraEnd > End)
            return Abort();
        auto Layer = std::make_unique<TIELayer>(nullptr, false, nullptr);
        Layer->PosX = R.Left;
        Layer->PosY = R.Top;
        Layer->Transparency = F[8];
        // Clipping 0 is the base clipping: the layer shows inside the canvas.
        Layer->ClipToBase = F[9] == 0;
        Layer->Visible = (F[10] & PsdLayerHidden) == 0;
        // Layer mask data, blending ranges, then the name.
        uint8_t L[4];
        if (IEReadChecked(FStream, L, 4)) {
            const int64_t MaskLength = PsdGet32(L);
            const int64_t MaskStart = FStream->GetPosition();
            uint8_t M[16];
            // The first 16 bytes are the mask's rectangle. A shorter block, usually of length 0,
            // means there is no mask, and the rectangle stays 0, 0, 0, 0, so a mask channel has no
            // area and is not read.
            if (MaskLength >= 16 && MaskStart + MaskLength <= ExtraEnd && IEReadChecked(FStream, M, 16)) {
                R.MaskTop = int32_t(PsdGet32(M));
                R.MaskLeft = int32_t(PsdGet32(M + 4));
                R.MaskBottom = int32_t(PsdGet32(M + 8));
                R.MaskRight = int32_t(PsdGet32(M + 12));
                R.HasMaskRect = true;
            }
            if (MaskStart + MaskLength + 4 <= ExtraEnd && IESeekChecked(FStream, MaskStart + MaskLength) &&
                IEReadChecked(FStream, L, 4)) {
                // Jumps over the blending ranges by their length. The name behind them is a length
                // byte followed by that many characters, and it is dropped when it would cross the
                // end of the extra data.
                const int64_t NameAt = FStream->GetPosition() + PsdGet32(L);
                uint8_t NameLength = 0;
                std::vector<uint8_t> Name;
                if (NameAt < ExtraEnd && IESeekChecked(FStream, NameAt) && IEReadChecked(FStream, &NameLength, 1) &&
                    NameAt + 1 + NameLength <= ExtraEnd && IEReadBlockChecked(FStream, NameLength, Name))
                    Layer->Name.assign(Name.begin(), Name.end());
            }
        }
        // Goes to the stated end of the extra data, past blocks not read here, as the next record
        // or the pixel data start exactly there.
        FStream->SetPosition(ExtraEnd);
        // A plain pointer beside the owning one in Layers. It stays valid when that vector grows
        // or gets masks inserted, because the layer object itself does not move.
        R.Layer = Layer.get();
        Layers.push_back(std::move(Layer));
        Records.push_back(std::move(R));
    }

    // Channel image data, in the records' order.
    int64_t Cursor = FStream->GetPosition();
    // Goes forward only, because Records and Layers share one order. With layers A and B, a mask
    // of A is inserted at 1, so B is found at 2 and not at its record number 1.
    size_t Insert = 0;
    for (size_t i = 0; i < Records.size(); ++i) {
        const TRecord& R = Records[i];
        // Where this record's layer sits now (masks go in after layers).
        while (Insert < Layers.size() && Layers[Insert].get() != R.Layer)
            ++Insert;
        // Widened before subtracting, since the difference of two 32-bit coordinates can exceed 32
        // bits.
        const int64_t W = int64_t(R.Right) - R.Left, H = int64_t(R.Bottom) - R.Top;
        const int64_t MW = int64_t(R.MaskRight) - R.MaskLeft, MH = int64_t(R.MaskBottom) - R.MaskTop;
        int64_t DataBytes = 0;
        for (const auto& [Id, Length] : R.Channels)
            DataBytes += Length;
        std::vector<TPsdChannel> Colour, MaskChannels;
        bool Sizes = W >= 0 && H >= 0 && W <= PsdMaxDimension && H <= PsdMaxDimension;
        for (const auto& [Id, Length] : R.Channels) {
            const bool IsMask = Id == PsdChannelUserMask;
            const int64_t CH = IsMask ? MH : H;
            const int64_t CW = IsMask ? MW : W;
            // A channel that is empty, too large or beyond the section is not opened, yet Cursor
            // still moves by its length below. Without that, the channels after it would be read
            // from the wrong place.
            if (CW > 0 && CH > 0 && CW <= PsdMaxDimension && CH <= PsdMaxDimension && Cursor + Length <= End) {
                TPsdChannel Ch = LayerChannel(Id, Cursor, Length, CH, PsdRowBytes(CW, FH.Depth));
                (IsMask ? MaskChannels : Colour).push_back(std::move(Ch));
            }
            Cursor += Length;
        }
        if (Cursor > End) {
            Abort();
            break;
        }
        if (!Sizes || (R.HasMaskRect && (MW < 0 || MH < 0 || MW > PsdMaxDimension || MH > PsdMaxDimension))) {
            Abort();
            continue;
        }
        if (W > 0 && H > 0) {
            // The stated lengths must be able to yield at least one plane. At 1000 x 1000 pixels
            // of 8 bits that is 1000000 / 64 = 15625 bytes; with fewer, no bitmap is allocated.
            if (DataBytes * MaxUnpackRatio < H * PsdRowBytes(W, FH.Depth) ||
                !IEAllocateChecked(R.Layer->Bitmap, W, H, FFormat, FProgress)) {
                Abort();
            } else {
                if (FFormat == ie8p && FHasPalette)
                    std::memcpy(R.Layer->Bitmap->GetPaletteBuffer(), FPalette, sizeof FPalette);
                if (!PaintChannels(Colour, R.Layer->Bitmap, false, false))
                    Abort();
            }
        }
        if (!MaskChannels.empty() && MW > 0 && MH > 0) {
            auto MaskLayer = std::make_unique<TIELayer>(nullptr, false, nullptr);
            MaskLayer->PosX = R.MaskLeft;
            MaskLayer->PosY = R.MaskTop;
            MaskLayer->IsMask = true;
            MaskLayer->Visible = false;
            if (IEAllocateChecked(MaskLayer->Bitmap, MW, MH, ie8g, FProgress)) {
                if (!PaintChannels(MaskChannels, MaskLayer->Bitmap, true, false))
                    Abort();
                // The mask goes directly behind its layer. That neighbourhood is the sole link
                // between the two, and the clean-up below depends on it.
                Layers.insert(Layers.begin() + std::ptrdiff_t(Insert) + 1, std::move(MaskLayer));
            }
        }
        IEProgressReport(FProgress, int32_t(int64_t(i + 1) * 100 / int64_t(Records.size())));
        if (IEProgressAborting(FProgress))
            break;
    }
    // Layers without pixels go, with the masks that follow them.
    for (size_t i = 0; i < Layers.size();) {
        TIEBitmap* B2 = Layers[i]->Bitmap;
        if (!Layers[i]->IsMask && (B2->GetWidth() == 0 || B2->GetHeight() == 0)) {
            const size_t Drop = i + 1 < Layers.size() && Layers[i + 1]->IsMask ? 2 : 1;
            Layers.erase(Layers.begin() + std::ptrdiff_t(i), Layers.begin() + std::ptrdiff_t(i + Drop));
            continue;
        }
        ++i;
    }
}

void TPsdReader::ReadLayerSection(bool LoadLayers, std::vector<std::unique_ptr<TIELayer>>* Layers)
{
    uint8_t L[4];
    if (!IEReadChecked(FStream, L, 4))
        return;
    const int64_t SectionStart = FStream->GetPosition();
    // The length does not count its own 4 bytes, so the end is measured from behind them.
    const int64_t SectionEnd = SectionStart + PsdGet32(L);
    if (SectionEnd > FStreamSize) {
        Abort();
        return;
    }
    if (SectionEnd > SectionStart && Layers != nullptr && IEReadChecked(FStream, L, 4)) {
        const int64_t InfoEnd = SectionStart + 4 + PsdGet32(L);
        uint8_t C[2];
        // InfoEnd must leave room for the 2-byte layer count behind the 4-byte length, hence
        // SectionStart + 6. The count is read here just to decide; ReadLayerInfo seeks back and
        // reads it again.
        if (InfoEnd <= SectionEnd && InfoEnd >= SectionStart + 6 && IEReadChecked(FStream, C, 2)) {
            const int32_t Count = std::abs(int32_t(int16_t(PsdGet16(C))));
            // A single layer is read even when layers were not asked for, as long as the caller
            // passed a vector to receive it.
            if (Count == 1 || LoadLayers)
                ReadLayerInfo(SectionStart + 4, InfoEnd, *Layers);
        }
    }
    // The merged picture starts here, wherever the layer reading stopped.
    FStream->SetPosition(SectionEnd);
}

bool TPsdReader::ReadMerged(TIEBitmap* Bitmap)
{
    const int64_t W = FH.Width, H = FH.Height;
    const int64_t RowBytes = PsdRowBytes(W, FH.Depth);
    const int64_t Start = FStream->GetPosition();
    uint8_t C[2];
    if (!IEReadChecked(FStream, C, 2))
        return false;
    const uint16_t Compression = PsdGet16(C);
    if (PsdZipCompression(Compression))
        FParams.PixelFormatUnsupported = true;
    if (Compression > psdPackBits)
        return false;
    const int64_t Remaining = FStreamSize - Start;
    if (Remaining * MaxUnpackRatio < H * RowBytes)
        return false;
    // Colour channels, then transparency where the mode has it.
    const int32_t Colours = PsdColorChannels(FH.Mode);
    // Channels beyond colour and transparency are not decoded. An RGB document with 5 channels
    // uses 4, provided its mode has alpha.
    const int32_t Used = std::min(FH.Channels, Colours + (PsdModeHasAlpha(FH.Mode) ? 1 : 0));
    std::vector<TPsdChannel> Channels(static_cast<size_t>(Used));
    if (Compression == psdPackBits) {
        std::vector<int64_t> All;
        // The table lists the rows of all channels in the file, used or not, and the data begin
        // behind the whole of it. For 5 channels of 100 rows that is 5 x 100 x 2 = 1000 bytes
        // after the compression word.
        if (!ReadRowCounts(FStream, int64_t(FH.Channels) * H, All))
            return false;
        int64_t Data = Start + 2 + int64_t(FH.Channels) * H * 2;
        for (int32_t c = 0; c < Used; ++c) {
            TPsdChannel& Ch = Channels[size_t(c)];
            Ch.RowStart.resize(size_t(H) + 1);
            for (int64_t y = 0; y <= H; ++y)
                Ch.RowStart[size_t(y)] = All[size_t(c * H + y)] - All[size_t(c * H)];
            Ch.DataStart = Data;
            Data += Ch.RowStart[size_t(H)];
        }
    } else {
        for (int32_t c = 0; c < Used; ++c) {
            TPsdChannel& Ch = Channels[size_t(c)];
            Ch.RowStart.resize(size_t(H) + 1);
            for (int64_t y = 0; y <= H; ++y)
                Ch.RowStart[size_t(y)] = y * RowBytes;
            Ch.DataStart = Start + 2 + int64_t(c) * H * RowBytes;
        }
    }
    for (int32_t c = 0; c < Used; ++c) {
        Channels[size_t(c)].Id = c < Colours ? c : PsdChannelAlpha;
        Channels[size_t(c)].Compression = Compression;
        Channels[size_t(c)].DataEnd = FStreamSize;
        Channels[size_t(c)].Readable = true;
    }
    // The bitmap is allocated after the row table has been read and the size test passed, so a
    // truncated file fails before this memory is taken.
    if (!IEAllocateChecked(Bitmap, W, H, FFormat, FProgress))
        return false;
    if (FFormat == ie8p && FHasPalette)
        std::memcpy(Bitmap->GetPaletteBuffer(), FPalette, sizeof FPalette);
    return PaintChannels(Channels, Bitmap, false, true);
}

// Prefers the embedded profile, which applies when this document brought one, colour management is
// on and the profile is not marked as applied. If that conversion is not possible or fails, the
// plain change of pixel format does the work. Bilevel pictures keep their format.
void TPsdReader::ToRgb(TIEBitmap* Bitmap)
{
    const TIEPixelFormat Format = Bitmap->GetPixelFormat();
    if (Bitmap->IsEmpty() || Format == ie1g)
        return;
    if (FFacts.HasIcc && ColorManagement && FParams.InputIccProfile && FParams.InputIccProfile->IsValid() &&
        !FParams.InputIccProfile->Applied) {
        TIEICC* Output = FParams.GetOutputIccProfile();
        if (Output->IsValid() && FParams.InputIccProfile->ConvertBitmap(Bitmap, ie24RGB, Output))
            return;
    }
    if (Format != ie24RGB)
        Bitmap->SetPixelFormat(ie24RGB);
}

void TPsdReader::Run(TIEBitmap* Bitmap, bool LoadLayers, std::vector<std::unique_ptr<TIELayer>>* Layers)
{
    IEProgressReport(FProgress, 0);
    if (!ReadHeader())
        return Abort();
    ReadColorModeData();

    uint8_t L[4];
    if (!IEReadChecked(FStream, L, 4))
        return Abort();
    const int64_t ResourcesEnd = FStream->GetPosition() + PsdGet32(L);
    if (ResourcesEnd > FStreamSize)
        return Abort();
    FFacts = PsdReadResources(FStream, ResourcesEnd, FParams);
    FStream->SetPosition(ResourcesEnd);

    // The thumbnail replaces the picture, so the layers, the merged data and the RGB conversion
    // are skipped.
    if (FFacts.HasThumbnail && FParams.HdpUseEmbeddedThumbnail && Bitmap != nullptr) {
        Bitmap->Assign(FParams.ExifThumbnail.get());
        return;
    }

    ReadLayerSection(LoadLayers, Layers);
    const bool LayersLoaded = Layers != nullptr && !Layers->empty();
    // The merged picture is read unless layers were asked for and found. A document whose layers
    // turn out empty thus still yields a picture.
    if (Bitmap != nullptr && (!LoadLayers || !LayersLoaded) && !IEProgressAborting(FProgress)) {
        if (!ReadMerged(Bitmap))
            Abort();
    }

    if (!FParams.NativePixelFormat) {
        if (Layers != nullptr)
            for (const auto& Layer : *Layers)
                if (!Layer->IsMask)
                    ToRgb(Layer->Bitmap);
        if (Bitmap != nullptr)
            ToRgb(Bitmap);
    }
}

}  // namespace

// Restores the position for a match as well as a mismatch, so a caller can try other formats or
// decode from the same place.
bool PsdIsFormat(TStream* Stream)
{
    const int64_t Position = Stream->GetPosition();
    TPsdHeader H;
    const bool Result = IsFormatHeader(Stream, H);
    Stream->SetPosition(Position);
    return Result;
}

void PsdDecodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                     bool LoadLayers, std::vector<std::unique_ptr<TIELayer>>* Layers)
{
    // A platform bitmap is filled through one of ours, assigned at the end.
    std::unique_ptr<TIEBitmap> Work;
    TIEBitmap* Target = Bitmap;
    if (Bitmap != nullptr && Bitmap->GetLocation() == ieTBitmap) {
        Work = std::make_unique<TIEBitmap>();
        Target = Work.get();
    }
    try {
        TPsdReader(Stream, Params, Progress).Run(Target, LoadLayers, Layers);
    } catch (...) {
        IEAbortUnlessProgramFailure(Progress);
    }
    // Reached after a failure too, unless the handler throws on, so the rows painted before it
    // still arrive in the caller's bitmap.
    if (Work)
        Bitmap->Assign(Work.get());
}
