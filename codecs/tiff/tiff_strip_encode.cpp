// The pixel rows of a TIFF page as strips: rows packed by pixel format and
// photometric interpretation, compressed (none, CCITT, LZW, PackBits,
// Deflate, JPEG), and the strip tags.

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "codecs/ccitt/tifccitt.h"
#include "codecs/jpeg/jpegfilt.h"
#include "codecs/tiff/tiff_write_layout.h"
#include "codecs/tiff/tiff_tags.h"
#include "codecs/zlib/iezlib.h"
#include "core/bitmap/iebitmap.h"
#include "core/convert/pixel_conversion.h"
#include "core/convert/quantizer.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/rounding.h"

namespace {

// Bitmap bytes per strip the strip count aims at.
constexpr int64_t StripTargetBytes = 524288;

// One row of the page in the file's sample layout.
class TRowPacker {
public:
    // Width and format are read once here, so the bitmap must keep both for the packer's lifetime;
    // Info is held by reference and must outlive it too.
    TRowPacker(TIEBitmap* Bitmap, const TTiffWriteInfo& Info) : FBitmap(Bitmap), FInfo(Info)
    {
        FWidth = Bitmap->GetWidth();
        FFormat = Bitmap->GetPixelFormat();
        // The CMYK branch of PackColour needs an intermediate row of four bytes per pixel; sizing
        // it here spares an allocation for each row.
        if (FFormat == ie24RGB && (Info.Photometric == tiffSelCMYK || Info.Photometric == tiffSelCIELab))
            FConverted.resize(size_t(FWidth) * 4);
    }

    // Out must hold RowBytes bytes. The plain copies trust that RowBytes, computed from the tags'
    // bits and samples, matches the bitmap's own row layout.
    void Pack(int32_t Y, uint8_t* Out, int64_t RowBytes)
    {
        const uint8_t* Src = FBitmap->GetScanline(Y);
        switch (FFormat) {
        case ie24RGB:
            PackColour(Src, Out, Y);
            break;
        case ieCMYK:
            // The bitmap holds the complement of the file's ink amounts, so a stored 0 goes out as
            // 255. The page reader applies the same subtraction on the way back.
            for (int64_t i = 0; i < int64_t(FWidth) * 4; ++i)
                Out[i] = uint8_t(255 - Src[i]);
            break;
        case ie1g:
            if (FInfo.InvertBilevel) {
                // Whole bytes are inverted, padding included: a row of 10 pixels takes 2 bytes,
                // and its 6 unused bits flip as well.
                for (int64_t i = 0; i < RowBytes; ++i)
                    Out[i] = uint8_t(~Src[i]);
                break;
            }
            std::memcpy(Out, Src, size_t(RowBytes));
            break;
        default:
            // ie8g, ie8p, ie16g and ieRGB48 rows are the file's rows.
            std::memcpy(Out, Src, size_t(RowBytes));
            break;
        }
    }

private:
    // Photometric is settled before alpha and predictor, so those two matter only for pages that
    // reach the end of the switch. From there on the work is turning the bitmap's blue, green, red
    // order into the file's red, green, blue.
    void PackColour(const uint8_t* Src, uint8_t* Out, int32_t Y)
    {
        const int32_t W = FWidth;
        switch (FInfo.Photometric) {
        case tiffSelCMYK:
            DefConvertPixelRow(Src, iecsBGR, FConverted.data(), iecsCMYK, W, FInfo.Params);
            // The converter yields CMYK in the bitmap's sense, so it gets the same complement as a
            // row taken from a CMYK bitmap.
            for (int64_t i = 0; i < int64_t(W) * 4; ++i)
                Out[i] = uint8_t(255 - FConverted[size_t(i)]);
            return;
        case tiffSelCIELab:
            DefConvertPixelRow(Src, iecsBGR, Out, iecsCIELab, W, FInfo.Params);
            return;
        case tiffSelBlackIsZero:
        case tiffSelPalette:
            PackIndexes(reinterpret_cast<const TRGB*>(Src), Out);
            return;
        default:
            break;
        }
        if (FInfo.Alpha) {
            // Alpha comes from a separate bitmap, row for row with the picture, and is stored as
            // the fourth sample without being multiplied into the colours.
            const uint8_t* A = FInfo.AlphaChannel->GetScanline(Y);
            for (int32_t x = 0; x < W; ++x, Src += 3, Out += 4) {
                Out[0] = Src[2];
                Out[1] = Src[1];
                Out[2] = Src[0];
                Out[3] = A[x];
            }
            return;
        }
        // Horizontal differencing: the first pixel is stored as it is, each later one as its
        // difference from its left neighbour modulo 256. Reds of 250 then 10 are written as 250
        // and 16, and a reader gets 250 + 16 = 266, which wraps to 10. Differences are taken from
        // Src, which stays unmodified, so the row can run left to right.
        if (FInfo.Predictor == 2 && W > 0) {
            Out[0] = Src[2];
            Out[1] = Src[1];
            Out[2] = Src[0];
            for (int32_t x = 1; x < W; ++x) {
                const uint8_t* P = Src + 3 * (x - 1);
                const uint8_t* C = P + 3;
                uint8_t* O = Out + 3 * x;
                O[0] = uint8_t(C[2] - P[2]);
                O[1] = uint8_t(C[1] - P[1]);
                O[2] = uint8_t(C[0] - P[0]);
            }
            return;
        }
        for (int32_t x = 0; x < W; ++x, Src += 3, Out += 3) {
            Out[0] = Src[2];
            Out[1] = Src[1];
            Out[2] = Src[0];
        }
    }

    // Maps each pixel to its index in the page's quantizer, which must exist for these pages, and
    // stores it at the page's sample width.
    void PackIndexes(const TRGB* Src, uint8_t* Out)
    {
        const int32_t W = FWidth;
        const int32_t Bits = FInfo.BitsPerSample;
        const TIEQuantizer& Q = *FInfo.Quantizer;
        // A negative result becomes index 0. Without this the mask below would turn -1 into the
        // highest index.
        auto Index = [&](int32_t x) { return std::max(Q.ColorIndex(Src[x]), 0); };
        if (Bits == 8) {
            for (int32_t x = 0; x < W; ++x)
                Out[x] = uint8_t(Index(x));
        } else if (Bits == 16) {
            for (int32_t x = 0; x < W; ++x) {
                // Multiplying by 257 spreads 0..255 over the full 16-bit range: 255 becomes 65535
                // and 1 becomes 0x0101. The low byte goes first.
                const uint16_t V = uint16_t(Index(x) * 257);
                Out[2 * x] = uint8_t(V);
                Out[2 * x + 1] = uint8_t(V >> 8);
            }
        } else {
            // Packed most significant first; the last byte's unused bits 0.
            const int64_t Bytes = (int64_t(W) * Bits + 7) / 8;
            // Indexes are ORed in below and the caller reuses one row buffer, so bits of the
            // previous row would otherwise show through.
            std::memset(Out, 0, size_t(Bytes));
            const uint32_t Mask = (1u << Bits) - 1;
            int64_t Bit = 0;
            for (int32_t x = 0; x < W; ++x, Bit += Bits) {
                const uint32_t V = uint32_t(Index(x)) & Mask;
                const int64_t Byte = Bit >> 3;
                // Places the value in a 16-bit window that starts at Byte. With 3-bit samples, x =
                // 2 starts at bit 6, so Shift is 16 - 3 - 6 = 7; index 5 becomes 0x280, giving
                // 0x02 to this byte and 0x80 to the next.
                const int32_t Shift = 16 - Bits - int32_t(Bit & 7);
                const uint32_t Wide = V << Shift;  // over two bytes at most
                Out[Byte] |= uint8_t(Wide >> 8);
                // In the row's last byte no value spills over, and writing the next byte would go
                // past the packed row.
                if (Byte + 1 < Bytes)
                    Out[Byte + 1] |= uint8_t(Wide);
            }
        }
    }

    TIEBitmap* FBitmap;
    // A reference, not a copy: the quantizer, alpha bitmap and parameters reached through it must
    // stay alive while rows are packed.
    const TTiffWriteInfo& FInfo;
    int32_t FWidth = 0;
    TIEPixelFormat FFormat = ieEmptyFormat;
    std::vector<uint8_t> FConverted;
};

// The coder of one strip.
class TStripCoder {
public:
    TStripCoder(TTiffSink& Sink, TTiffWriteInfo& Info, int32_t Width) : FSink(Sink), FInfo(Info), FWidth(Width) {}
    ~TStripCoder() { Abandon(); }

    // Call before the first row of every strip. Coder state starts afresh so that a strip can be
    // decoded without the ones before it.
    void Begin()
    {
        FPendingByte = 0;
        FPendingBits = 0;
        FRefLine = nullptr;
        FLzw = nullptr;
        if (FInfo.Compression == 32946) {
            // Levels: fastest, zlib's default, best.
            const int32_t Setting = FInfo.Params ? FInfo.Params->TiffZipCompression : 1;
            // Setting 0 gives level 1, setting 2 gives level 3, and anything else, including a
            // page without parameters, gives level 2.
            const uint8_t Level = Setting == 0 ? 1 : Setting == 2 ? 3 : 2;
            FZip = std::make_unique<TZCompressionStream>(FSink.Out, Level);
        }
    }

    // Takes the strip's rows from top to bottom, since several coders carry state from one row to
    // the next. Errors are not returned: they mark the output stream as failed, and the caller
    // tests the sink after each row.
    void Row(uint8_t* Data, int64_t Size)
    {
        bool Short = false;
        switch (FInfo.Compression) {
        case 2:
            CcittEncodeRowMH(Data, FWidth, FSink.Out, &Short, FInfo.FillOrder);
            break;
        case 3:
            if (FInfo.TwoDimensional)
                CcittEncodeG3Row2D(Data, FWidth, FSink.Out, FPendingByte, FPendingBits, FRefLine, &Short,
                                   FInfo.FillOrder);
            else {
                // Group 3 rows begin with an end of line: readers find the
                // rows by it (the one-dimensional coder writes none).
                PutEndOfLine();
                CcittEncodeG3Row1D(Data, FWidth, FSink.Out, FPendingByte, FPendingBits, &Short, FInfo.FillOrder);
            }
            break;
        case 4:
            CcittEncodeG4Row(Data, FWidth, FSink.Out, FPendingByte, FPendingBits, FRefLine, &Short,
                             FInfo.FillOrder);
            break;
        case 5:
            FInfo.LzwCompress(Data, int32_t(Size), FSink.Out, FLzw);
            break;
        case 32773:
            TiffPackBitsRow(Data, int32_t(Size), FSink.Out);
            break;
        case 32946:
            try {
                // An exception from the compressor is turned into a failed stream here, so the row
                // loop ends by its ordinary test and End still runs.
                FZip->Write(Data, Size);
            } catch (...) {
                FSink.Out->Fail();
            }
            break;
        default:
            FSink.Write(Data, Size);
            break;
        }
        if (Short)
            FSink.Out->Fail();
    }

    // Must follow the strip's last row and precede measuring its byte count, because coders may
    // still hold output that belongs to the strip.
    void End()
    {
        bool Short = false;
        switch (FInfo.Compression) {
        case 3:
            if (FInfo.TwoDimensional)
                CcittEncodeG3Row2D(nullptr, 0, FSink.Out, FPendingByte, FPendingBits, FRefLine, &Short,
                                   FInfo.FillOrder);
            // The last, partly filled byte goes out with its unused bits 0, so the next strip
            // begins on a byte boundary.
            if (FPendingBits > 0)
                FSink.Write(&FPendingByte, 1);
            break;
        case 4:
            CcittEncodeG4Row(nullptr, 0, FSink.Out, FPendingByte, FPendingBits, FRefLine, &Short, FInfo.FillOrder);
            break;
        case 5:
            // A null row is the closing call for the LZW state. The pointer stays null if the
            // strip had no row, and is cleared afterwards so the destructor does not close it
            // again.
            if (FLzw)
                FInfo.LzwCompress(nullptr, 0, FSink.Out, FLzw);
            FLzw = nullptr;
            break;
        case 32946:
            try {
                FZip->Finish();
            } catch (...) {
                FSink.Out->Fail();
            }
            FZip.reset();
            break;
        default:
            break;
        }
        if (Short)
            FSink.Out->Fail();
        FPendingBits = 0;
    }

private:
    // Eleven 0 bits and a 1 after the pending bits, in the strip's fill
    // order.
    void PutEndOfLine()
    {
        // Zero bits only advance the count, as the pending byte starts cleared. With 3 bits
        // pending, five zeros complete that byte; six more and the 1 go into the next as 0x80 >> 6
        // = 0x02, leaving 7 bits pending.
        for (int32_t i = 0; i < 12; ++i) {
            if (i == 11)
                FPendingByte |= uint8_t(FInfo.FillOrder == 2 ? 1 << FPendingBits : 0x80 >> FPendingBits);
            if (++FPendingBits == 8) {
                FSink.Write(&FPendingByte, 1);
                FPendingByte = 0;
                FPendingBits = 0;
            }
        }
    }

    // A strip left unfinished (an exception on the way) still frees its
    // coders' state.
    void Abandon()
    {
        // The closing calls get a null stream, since this runs from the destructor and is only
        // meant to release state, not to add bytes to the file.
        if (FRefLine) {
            bool Ignored = false;
            if (FInfo.Compression == 4)
                CcittEncodeG4Row(nullptr, 0, nullptr, FPendingByte, FPendingBits, FRefLine, &Ignored, 1);
            else
                CcittEncodeG3Row2D(nullptr, 0, nullptr, FPendingByte, FPendingBits, FRefLine, &Ignored, 1);
        }
        if (FLzw)
            FInfo.LzwCompress(nullptr, 0, nullptr, FLzw);
        FZip.reset();
    }

    TTiffSink& FSink;
    TTiffWriteInfo& FInfo;
    int32_t FWidth;
    // Bits of Group 3 and Group 4 codes that do not yet fill a byte. They carry over between rows,
    // because a row may end in the middle of a byte.
    uint8_t FPendingByte = 0;
    int32_t FPendingBits = 0;
    uint8_t* FRefLine = nullptr;
    // Opaque state owned by the page's LZW function, which receives it by reference; null means no
    // strip is under way.
    void* FLzw = nullptr;
    std::unique_ptr<TZCompressionStream> FZip;
};

void AddStripTags(TTiffSink& Sink, TTiffTagList& Tags, uint32_t RowsPerStrip, const std::vector<uint32_t>& Offsets,
                  const std::vector<uint32_t>& Counts)
{
    TiffAddLong(Sink, Tags, tagRowsPerStrip, RowsPerStrip);
    // A single strip is stored as a plain value, several as arrays. Both lists must have the same
    // length and at least one entry.
    if (Offsets.size() == 1) {
        TiffAddLong(Sink, Tags, tagStripOffsets, Offsets[0]);
        TiffAddLong(Sink, Tags, tagStripByteCounts, Counts[0]);
    } else {
        TiffAddLongs(Sink, Tags, tagStripOffsets, Offsets.data(), int32_t(Offsets.size()));
        TiffAddLongs(Sink, Tags, tagStripByteCounts, Counts.data(), int32_t(Counts.size()));
    }
}

// The JPEG writer's settings for a page: the quality and colour space the
// page asks for, and the subsampling written in the page's tags.
void PrepareJpegParams(TIOParamsVals& P, const TTiffWriteInfo& Info)
{
    P.JpegQuality = Info.JpegQuality;
    P.JpegColorSpace = Info.JpegColorSpace;
    P.JpegCromaSubsampling = uint8_t(Info.JpegChromaSubsampling);
    // Without page parameters the resolution keeps the default of the fresh settings object.
    if (Info.Params) {
        P.SetDpiX(Info.Params->DpiX());
        P.SetDpiY(Info.Params->DpiY());
    }
}

// Runs the JPEG writer; its failures (a raise included) fail the page.
void EncodeJpeg(TStream* Target, TIEBitmap* Bitmap, TIOParamsVals& P, TIEProgressRecord& Progress, TTiffSink& Sink)
{
    try {
        JpegEncodeStream(Target, Bitmap, P, Progress);
    } catch (...) {
        Sink.Out->Fail();
    }
}

}  // namespace

void TiffJpegSubsampling(int32_t Code, uint16_t& Horizontal, uint16_t& Vertical)
{
    // The JPEG writer's table by JpegCromaSubsampling; other codes keep the
    // library's default of 2 by 2.
    static const uint16_t Factors[3][2] = {{2, 1}, {2, 2}, {1, 1}};
    // A code outside 0..2 falls back to row 1, so the table is never read out of bounds.
    const int32_t i = Code >= 0 && Code < 3 ? Code : 1;
    Horizontal = Factors[i][0];
    Vertical = Factors[i][1];
}

// Each row is packed on its own, so no run or literal crosses a row boundary. A literal is a count
// byte N - 1 and N bytes; a run is a count byte 1 - N and the repeated byte.
void TiffPackBitsRow(const uint8_t* Row, int32_t Size, TStream* Stream)
{
    std::vector<uint8_t> Out;
    // Worst case: nothing repeats, and each 128 bytes cost one count byte.
    Out.reserve(size_t(Size) + size_t(Size) / 128 + 2);
    int32_t LiteralStart = 0;  // the pending literal is Row[LiteralStart, p)
    auto FlushLiteral = [&](int32_t End) {
        while (LiteralStart < End) {
            const int32_t N = std::min(End - LiteralStart, 128);
            Out.push_back(uint8_t(N - 1));
            Out.insert(Out.end(), Row + LiteralStart, Row + LiteralStart + N);
            LiteralStart += N;
        }
    };
    int32_t p = 0;
    while (p < Size) {
        int32_t Run = 1;
        // The cap of 128 keeps the count byte at -127 or above; -128 is a code that readers skip.
        while (p + Run < Size && Run < 128 && Row[p + Run] == Row[p])
            ++Run;
        // Runs of two or three stay in the literal, where splitting would save little or nothing.
        // Four equal bytes shrink to two: 0xFD (1 - 4 = -3) and the value. The pending literal has
        // to go out first to keep the byte order.
        if (Run >= 4) {
            FlushLiteral(p);
            Out.push_back(uint8_t(int8_t(1 - Run)));
            Out.push_back(Row[p]);
            p += Run;
            LiteralStart = p;
        } else {
            ++p;
            // A full literal is written at once, so the one pending before a run is always shorter
            // than 128 bytes.
            if (p - LiteralStart == 128)
                FlushLiteral(p);
        }
    }
    FlushLiteral(Size);
    if (!Out.empty())
        Stream->Write(Out.data(), int64_t(Out.size()));
}

void TiffWriteStrips(TTiffSink& Sink, TIEBitmap* Bitmap, TTiffTagList& Tags, TIEProgressRecord& Progress,
                     TTiffWriteInfo& Info)
{
    const int32_t W = Bitmap->GetWidth();
    const int32_t H = Bitmap->GetHeight();
    std::vector<uint32_t> Offsets, Counts;

    // The JPEG writer reads the bitmap itself, so the packer and strip coder are bypassed and the
    // whole page becomes one strip.
    if (Info.Compression == 7) {
        TIOParamsVals P(nullptr);
        PrepareJpegParams(P, Info);
        Sink.AlignEven();
        const uint32_t Start = Sink.Offset();
        EncodeJpeg(Sink.Out, Bitmap, P, Progress, Sink);
        Offsets.push_back(Start);
        // The length is known only from how far the sink has moved, so nothing else may be written
        // between the two offsets.
        Counts.push_back(Sink.Offset() - Start);
        AddStripTags(Sink, Tags, uint32_t(H), Offsets, Counts);
        return;
    }

    // Rounded up to whole bytes: 10 pixels of one 1-bit sample give (10 + 7) / 8 = 2.
    const int64_t RowBytes = (int64_t(W) * Info.BitsPerSample * Info.Samples + 7) / 8;
    int64_t RowsPerStrip = H;
    // Deflate pages stay in one strip of H rows. For others, 3000 rows of 6000 bitmap bytes give
    // 18000000 / 524288 = 34 strips aimed at, hence 3000 / 34 = 88 rows each. The division rounds
    // down, so there are really 35 strips, the last with 8 rows.
    if (Info.Compression != 32946) {
        const int64_t Strips = std::max<int64_t>(int64_t(H) * Bitmap->GetRowLen() / StripTargetBytes, 1);
        // Rows wider than a strip's aim make strips of one row each.
        RowsPerStrip = std::max<int64_t>(H / Strips, 1);
    }

    std::vector<uint8_t> Row(size_t(RowBytes) + 8, 0);
    TRowPacker Packer(Bitmap, Info);
    TStripCoder Coder(Sink, Info, W);
    const double F = H > 0 ? 100.0 / H : 0.0;
    const bool ReportRows = bool(Progress.OnProgress);
    bool Stopped = false;
    for (int64_t First = 0; First < H && !Stopped; First += RowsPerStrip) {
        const int64_t Last = std::min<int64_t>(First + RowsPerStrip, H);
        // Taken before Begin, so anything a coder writes on being set up counts towards the strip.
        const uint32_t Start = Sink.Offset();
        Coder.Begin();
        for (int64_t y = First; y < Last; ++y) {
            if (ReportRows)
                IEProgressReport(Progress, Trunc(double(y) * F));
            Packer.Pack(int32_t(y), Row.data(), RowBytes);
            Coder.Row(Row.data(), RowBytes);
            // Failure and user abort both leave only the row loop: End below still closes the
            // coder and the partial strip is still recorded, then Stopped ends the outer loop.
            if (Sink.Failed() || IEProgressAborting(Progress)) {
                Stopped = true;
                break;
            }
        }
        Coder.End();
        Offsets.push_back(Start);
        Counts.push_back(Sink.Offset() - Start);
    }
    // A page without rows still gets one strip of zero bytes, as AddStripTags needs an entry.
    if (Offsets.empty()) {
        Offsets.push_back(Sink.Offset());
        Counts.push_back(0);
    }
    AddStripTags(Sink, Tags, uint32_t(RowsPerStrip), Offsets, Counts);
}

void TiffWriteOldJpeg(TTiffSink& Sink, TIEBitmap* Bitmap, TTiffTagList& Tags, TIEProgressRecord& Progress,
                      TTiffWriteInfo& Info)
{
    TIOParamsVals P(nullptr);
    PrepareJpegParams(P, Info);
    // Encoded in memory first, because the tags need the total size and the position of the scan.
    // A failed encode therefore puts no bytes or tags into the file.
    TMemoryStream Jpeg;
    bool Failed = false;
    try {
        JpegEncodeStream(&Jpeg, Bitmap, P, Progress);
    } catch (...) {
        Failed = true;
    }
    const uint8_t* Data = static_cast<const uint8_t*>(Jpeg.Memory());
    const int64_t Size = Jpeg.GetSize();
    // The length tags are 32 bits wide, so a larger stream fails the page instead of being cut.
    if (Failed || Size <= 0 || Size > int64_t(UINT32_MAX)) {
        Sink.Out->Fail();
        return;
    }
    // The scan starts at the first start-of-scan marker.
    int64_t ScanStart = 0;
    for (int64_t i = 0; i + 1 < Size; ++i)
        if (Data[i] == 0xFF && Data[i + 1] == 0xDA) {
            ScanStart = i;
            break;
        }
    Sink.AlignEven();
    const uint32_t At = Sink.Offset();
    Sink.Write(Data, Size);
    TiffAddLong(Sink, Tags, tagJpegInterchangeFormat, At);
    TiffAddLong(Sink, Tags, tagJpegInterchangeFormatLength, uint32_t(Size));
    TiffAddLong(Sink, Tags, tagRowsPerStrip, uint32_t(Bitmap->GetHeight()));
    // The strip points inside the stream just written. With the stream at 1000, 5000 bytes long
    // and its scan at 620, the strip offset is 1620 and its byte count 4380. If no marker is
    // found, the strip covers the whole stream.
    TiffAddLong(Sink, Tags, tagStripOffsets, At + uint32_t(ScanStart));
    TiffAddLong(Sink, Tags, tagStripByteCounts, uint32_t(Size - ScanStart));
    TiffAddShort(Sink, Tags, tagJpegProc, 1);
    // Pages that are not YCbCr declare 1 by 1, meaning no subsampling.
    uint16_t Sub[2] = {1, 1};
    if (Info.Photometric == tiffSelYCbCr)
        TiffJpegSubsampling(Info.JpegChromaSubsampling, Sub[0], Sub[1]);
    TiffAddShorts(Sink, Tags, tagYCbCrSubsampling, Sub, 2);
}
