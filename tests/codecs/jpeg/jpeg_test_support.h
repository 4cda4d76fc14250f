#pragma once

// Fixtures of the JPEG codec tests: pictures made here, PNM files for the
// peers (cjpeg, djpeg, ImageMagick), byte-level JPEG edits, and one-call
// decode and encode through the codec.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>

#include "codecs/jpeg/jpegfilt.h"
#include "core/bitmap/iebitmap.h"
#include "core/streams/iestreams.h"
#include "core/params/ioparams.h"
#include "tests/peer_tools.h"

namespace jpegtest {

using Bytes = std::vector<uint8_t>;

using peer::HaveTool;
using peer::ReadFileBytes;
using peer::RunQuiet;
using peer::WriteFileBytes;
using peer::WritePnm;

inline Bytes StreamBytes(TMemoryStream& S)
{
    const uint8_t* P = static_cast<const uint8_t*>(S.Memory());
    return Bytes(P, P + S.GetSize());
}

// A photograph-like picture: smooth gradients, a sharp-edged block and fine
// stripes, so every DCT method and sampling leaves its own trace.
inline std::unique_ptr<TIEBitmap> TestPicture(int32_t W, int32_t H)
{
    auto B = std::make_unique<TIEBitmap>(W, H, ie24RGB);
    for (int32_t Y = 0; Y < H; ++Y) {
        uint8_t* Row = B->GetScanline(Y);
        for (int32_t X = 0; X < W; ++X) {
            uint8_t* P = Row + X * 3;
            const bool Block = X > W / 3 && X < W / 2 && Y > H / 4 && Y < H / 2;
            P[0] = Block ? 20 : uint8_t(X * 255 / (W > 1 ? W - 1 : 1));          // blue
            P[1] = Block ? 220 : uint8_t(Y * 255 / (H > 1 ? H - 1 : 1));         // green
            P[2] = uint8_t(((X / 3) % 2) ? 240 : (X * 3 + Y * 5) & 0xFF);          // red
        }
    }
    return B;
}

struct Pnm {
    int32_t Width = 0, Height = 0, Channels = 0;
    Bytes Pixels;  // red, green, blue (or grey), rows top first
};

// A binary PGM or PPM with maxval 255 (what djpeg writes).
inline Pnm ReadPnm(const std::string& File)
{
    Pnm P;
    std::ifstream In(File, std::ios::binary);
    std::string Magic;
    int MaxVal = 0;
    In >> Magic >> P.Width >> P.Height >> MaxVal;
    In.get();
    P.Channels = Magic == "P5" ? 1 : Magic == "P6" ? 3 : 0;
    if (P.Channels == 0 || MaxVal != 255 || P.Width <= 0 || P.Height <= 0)
        return Pnm();
    P.Pixels.resize(size_t(P.Width) * size_t(P.Height) * size_t(P.Channels));
    In.read(reinterpret_cast<char*>(P.Pixels.data()), std::streamsize(P.Pixels.size()));
    return P;
}

// Number of pixels of an ie24RGB or ie8g bitmap that differ from the PNM
// (grey PNM against a 24-bit bitmap compares each channel with the grey);
// -1 when the sizes differ.
inline int64_t PixelsDiffering(TIEBitmap& B, const Pnm& P)
{
    if (B.GetWidth() != P.Width || B.GetHeight() != P.Height)
        return -1;
    int64_t Differing = 0;
    const bool Grey = B.GetPixelFormat() == ie8g;
    for (int32_t Y = 0; Y < P.Height; ++Y) {
        const uint8_t* Row = B.GetScanline(Y);
        for (int32_t X = 0; X < P.Width; ++X) {
            const uint8_t* Q = P.Pixels.data() + (size_t(Y) * size_t(P.Width) + size_t(X)) * size_t(P.Channels);
            bool Same;
            if (Grey)
                Same = Row[X] == Q[0];
            else if (P.Channels == 1)
                Same = Row[X * 3] == Q[0] && Row[X * 3 + 1] == Q[0] && Row[X * 3 + 2] == Q[0];
            else
                Same = Row[X * 3] == Q[2] && Row[X * 3 + 1] == Q[1] && Row[X * 3 + 2] == Q[0];
            Differing += Same ? 0 : 1;
        }
    }
    return Differing;
}

// Mean absolute difference of the channels of two ie24RGB bitmaps of one
// size.
inline double MeanChannelDifference(TIEBitmap& A, TIEBitmap& B)
{
    int64_t Sum = 0;
    for (int32_t Y = 0; Y < A.GetHeight(); ++Y) {
        std::vector<uint8_t> RowA(A.GetScanline(Y), A.GetScanline(Y) + A.GetWidth() * 3);
        const uint8_t* RowB = B.GetScanline(Y);
        for (int32_t i = 0; i < A.GetWidth() * 3; ++i)
            Sum += std::abs(int32_t(RowA[size_t(i)]) - int32_t(RowB[i]));
    }
    return double(Sum) / (double(A.GetWidth()) * A.GetHeight() * 3);
}

struct DecodeOptions {
    bool ParamsOnly = false;
    bool NoColorConversion = false;
    bool ReadMetadata = true;
    bool InvertCMYK = false;
    bool ApplyIcc = true;
    bool ReadIcc = true;
    int32_t MaxRows = -1;
    bool NativePixelFormat = false;
    const Bytes* Tables = nullptr;
    // When set, the size above which the bitmap goes to a temporary file.
    int64_t MinFileSize = -1;
};

struct Decoded {
    std::unique_ptr<TIEBitmap> Bitmap = std::make_unique<TIEBitmap>();
    std::unique_ptr<TIOParamsVals> Params = std::make_unique<TIOParamsVals>(nullptr);
    bool Aborting = false;
    int32_t Rows = 0;
    std::vector<int32_t> Percents;
};

// Decodes Data as the I/O component's load does (or with the options given).
// Prepare, when given, sets up the parameters first.
template <class TPrepare>
Decoded Decode(const Bytes& Data, const DecodeOptions& O, TPrepare&& Prepare)
{
    Decoded D;
    if (O.MinFileSize >= 0)
        D.Bitmap->MinFileSize = O.MinFileSize;
    Prepare(*D.Params);
    TIEMemStream In(Data.data(), int64_t(Data.size()));
    std::unique_ptr<TIEMemStream> Tables;
    if (O.Tables)
        Tables = std::make_unique<TIEMemStream>(O.Tables->data(), int64_t(O.Tables->size()));
    TIEProgressRecord Progress;
    Progress.Aborting = &D.Aborting;
    Progress.OnProgress = [&D](TObject*, int32_t Percent) { D.Percents.push_back(Percent); };
    D.Rows = JpegDecodeStream(&In, Tables.get(), D.Bitmap.get(), *D.Params, Progress, O.ParamsOnly,
                              O.NoColorConversion, O.ReadMetadata, O.InvertCMYK, O.ApplyIcc, O.ReadIcc, O.MaxRows,
                              O.NativePixelFormat);
    return D;
}

inline Decoded Decode(const Bytes& Data, const DecodeOptions& O = DecodeOptions())
{
    return Decode(Data, O, [](TIOParamsVals&) {});
}

// Encodes Bitmap with Params; Aborting receives the flag.
inline Bytes Encode(TIEBitmap& Bitmap, TIOParamsVals& Params, bool* Aborting = nullptr)
{
    TMemoryStream Out;
    bool Flag = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Flag;
    JpegEncodeStream(&Out, &Bitmap, Params, Progress);
    if (Aborting)
        *Aborting = Flag;
    return StreamBytes(Out);
}

// A JPEG made by the library directly, row by row: RowOf(Y) gives row Y's
// samples (Components bytes per pixel), so that a huge plain picture needs
// no more than a row in memory. For layouts our writer does not make: CMYK
// with plain ink values and no Adobe marker, two-component pictures,
// arithmetic coding, scan scripts of our own (Script, when not empty, wins
// over Progressive), restart intervals of RestartRows MCU rows, a quality of
// our own, the first component sampled as LumaSampling says (across and
// down; 0 x 0 leaves the library's choice, 2 x 2 for YCbCr, and 1 x 1 puts
// YCbCr's chroma at full resolution, 4:4:4).
struct Sampling {
    int H = 0, V = 0;
};

template <class TRowOf>
Bytes JpegFromRows(int32_t W, int32_t H, int32_t Components, J_COLOR_SPACE Space, bool AdobeMarker, TRowOf&& RowOf,
                   bool Arithmetic = false, bool Progressive = false, const std::vector<jpeg_scan_info>& Script = {},
                   int RestartRows = 0, int Quality = 95, Sampling LumaSampling = {})
{
    jpeg_compress_struct Info;
    jpeg_error_mgr Error;
    Info.err = jpeg_std_error(&Error);
    jpeg_create_compress(&Info);
    unsigned char* Out = nullptr;
    unsigned long OutSize = 0;
    jpeg_mem_dest(&Info, &Out, &OutSize);
    Info.image_width = JDIMENSION(W);
    Info.image_height = JDIMENSION(H);
    Info.input_components = Components;
    Info.in_color_space = Space;
    jpeg_set_defaults(&Info);
    jpeg_set_colorspace(&Info, Space);
    Info.write_Adobe_marker = AdobeMarker ? TRUE : FALSE;
    jpeg_set_quality(&Info, Quality, TRUE);
    Info.arith_code = Arithmetic ? TRUE : FALSE;
    Info.restart_in_rows = RestartRows;
    if (LumaSampling.H > 0 && LumaSampling.V > 0) {
        Info.comp_info[0].h_samp_factor = LumaSampling.H;
        Info.comp_info[0].v_samp_factor = LumaSampling.V;
    }
    if (!Script.empty()) {
        Info.scan_info = Script.data();
        Info.num_scans = int(Script.size());
    } else if (Progressive) {
        jpeg_simple_progression(&Info);
    }
    jpeg_start_compress(&Info, TRUE);
    for (int32_t Y = 0; Y < H; ++Y) {
        JSAMPROW Row = const_cast<uint8_t*>(RowOf(Y));
        jpeg_write_scanlines(&Info, &Row, 1);
    }
    jpeg_finish_compress(&Info);
    jpeg_destroy_compress(&Info);
    Bytes Result(Out, Out + OutSize);
    std::free(Out);
    return Result;
}

// The same from all samples at once (rows top first).
inline Bytes RawJpeg(int32_t W, int32_t H, int32_t Components, J_COLOR_SPACE Space, bool AdobeMarker,
                     const Bytes& Samples, bool Arithmetic = false, bool Progressive = false,
                     const std::vector<jpeg_scan_info>& Script = {}, int RestartRows = 0)
{
    return JpegFromRows(
        W, H, Components, Space, AdobeMarker,
        [&](int32_t Y) { return Samples.data() + size_t(Y) * size_t(W) * size_t(Components); }, Arithmetic,
        Progressive, Script, RestartRows);
}

// ---- Byte-level views of a JPEG file

struct Segment {
    uint8_t Code;
    size_t Offset;  // of the FF
    size_t Length;  // whole segment: FF, code, length field and data
};

// The marker segments from SOI up to and including the first SOS header.
inline std::vector<Segment> HeaderSegments(const Bytes& J)
{
    std::vector<Segment> S;
    size_t P = 2;
    if (J.size() < 2)
        return S;
    S.push_back({0xD8, 0, 2});
    while (P + 4 <= J.size() && J[P] == 0xFF) {
        const uint8_t Code = J[P + 1];
        const size_t Length = 2 + ((size_t(J[P + 2]) << 8) | J[P + 3]);
        S.push_back({Code, P, Length});
        if (Code == 0xDA)
            break;
        P += Length;
    }
    return S;
}

inline const Segment* FindSegment(const std::vector<Segment>& S, uint8_t Code)
{
    for (const Segment& Seg : S)
        if (Seg.Code == Code)
            return &Seg;
    return nullptr;
}

// Where each scan's entropy-coded data begin (just after its SOS header)
// and end, found by walking the segments and stepping over each scan's data.
inline std::vector<std::pair<size_t, size_t>> ScanData(const Bytes& J)
{
    std::vector<std::pair<size_t, size_t>> Scans;
    size_t P = 2;
    while (P + 4 <= J.size() && J[P] == 0xFF) {
        const uint8_t Code = J[P + 1];
        if (Code == 0xD9)
            break;
        P += 2 + ((size_t(J[P + 2]) << 8) | J[P + 3]);
        if (Code != 0xDA)
            continue;
        const size_t Start = P;
        // Data run to an FF that is neither stuffing (FF 00) nor a restart.
        while (P + 1 < J.size() && !(J[P] == 0xFF && J[P + 1] != 0 && (J[P + 1] < 0xD0 || J[P + 1] > 0xD7)))
            ++P;
        Scans.emplace_back(Start, P);
    }
    return Scans;
}

inline int32_t CountSegments(const Bytes& J, uint8_t Code)
{
    int32_t N = 0;
    for (const Segment& Seg : HeaderSegments(J))
        N += Seg.Code == Code ? 1 : 0;
    return N;
}

// A marker segment with its length field.
inline Bytes MarkerSegment(uint8_t Code, const Bytes& Payload)
{
    const size_t Length = Payload.size() + 2;
    Bytes S = {0xFF, Code, uint8_t(Length >> 8), uint8_t(Length & 0xFF)};
    S.insert(S.end(), Payload.begin(), Payload.end());
    return S;
}

// Data with Segment inserted right after SOI.
inline Bytes InsertAfterSoi(const Bytes& J, const Bytes& Segment)
{
    Bytes Out(J.begin(), J.begin() + 2);
    Out.insert(Out.end(), Segment.begin(), Segment.end());
    Out.insert(Out.end(), J.begin() + 2, J.end());
    return Out;
}

// YCbCr samples of a textured picture: gradients under strong noise, so that
// the coded data spread evenly over the rows and no block is cheap.
inline Bytes TexturedSamples(int32_t W, int32_t H, uint32_t Seed)
{
    std::mt19937 Random(Seed);
    Bytes S(size_t(W) * size_t(H) * 3);
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X) {
            uint8_t* P = S.data() + (size_t(Y) * size_t(W) + size_t(X)) * 3;
            P[0] = uint8_t(((X + Y) & 0x7F) + (Random() & 0x7F));
            P[1] = uint8_t((X & 0x7F) + (Random() & 0x3F));
            P[2] = uint8_t((Y & 0x7F) + (Random() & 0x3F));
        }
    return S;
}

// Data with the frame header's height and width replaced.
inline Bytes ClaimingSize(Bytes Data, uint16_t Width, uint16_t Height)
{
    size_t Sof = 0;
    for (const Segment& S : HeaderSegments(Data))
        if (S.Code >= 0xC0 && S.Code <= 0xCB && S.Code != 0xC4 && S.Code != 0xC8)
            Sof = S.Offset;
    EXPECT_GT(Sof, 0u);
    Data[Sof + 5] = uint8_t(Height >> 8);
    Data[Sof + 6] = uint8_t(Height);
    Data[Sof + 7] = uint8_t(Width >> 8);
    Data[Sof + 8] = uint8_t(Width);
    return Data;
}

}  // namespace jpegtest
