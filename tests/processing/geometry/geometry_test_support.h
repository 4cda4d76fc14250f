#pragma once

// Fixtures of the geometry tests: pictures of every pixel format with
// distinct pixels, and ImageMagick as the judge of exact pixel moves. A
// picture goes to ImageMagick as PNM (1-bit, grey, 16-bit grey, RGB, RGB48,
// palette pictures as RGB) or as raw samples of its pixel size (CMYK, the
// 32-bit formats, Lab); ImageMagick moves whole pixels the same way whatever
// they mean, so its output, read back in our layout, must equal ours byte for
// byte.

#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/bitmap/iebitmap_test_support.h"
#include "peer_tools.h"
#include "tests/platform/system/scratch_dir.h"

namespace geotest {

inline const char* FormatName(TIEPixelFormat F)
{
    static const char* Names[] = {"Empty", "1g", "8p", "8g", "16g", "24RGB", "32f", "CMYK", "RGB48", "CIELab", "32RGB"};
    return unsigned(F) < 11 ? Names[F] : "?";
}

inline int32_t BytesPerPixel(TIEPixelFormat F)
{
    return BitCountOf(F) >= 8 ? BitCountOf(F) / 8 : 0;
}

// A W x H picture of format F in storage S whose pixels differ from their
// neighbours (every byte from a hash of position and Seed); ie8p gets a
// palette of distinct colours.
inline std::unique_ptr<TIEBitmap> MakePicture(int32_t W, int32_t H, TIEPixelFormat F, TStorage S = TStorage::Block,
                                              uint32_t Seed = 1)
{
    auto B = std::make_unique<TIEBitmap>();
    if (!AllocateIn(*B, S, W, H, F))
        return nullptr;
    const int64_t Bytes = RowLength(W, BitCountOf(F), 8);
    for (int32_t Y = 0; Y < H; ++Y) {
        uint8_t* Row = B->GetScanline(Y);
        for (int64_t X = 0; X < Bytes; ++X) {
            uint32_t V = uint32_t(X) * 2654435761u ^ uint32_t(Y) * 40503u ^ Seed * 2246822519u;
            V ^= V >> 13;
            Row[X] = uint8_t(V * 16777619u >> 24);
        }
    }
    if (F == ie8p)
        for (int32_t I = 0; I < 256; ++I)
            B->SetPaletteEntry(I, uint32_t(I) * 0x010305u ^ 0x123456u);
    return B;
}

// The pixel bytes of row Y without row padding; an ie1g row has its unused
// trailing bits cleared.
inline std::vector<uint8_t> RowBytes(TIEBitmap& B, int32_t Y)
{
    const int32_t W = B.GetWidth();
    const int64_t N = RowLength(W, B.GetBitCount(), 8);
    const uint8_t* Row = B.GetScanline(Y);
    std::vector<uint8_t> Out(Row, Row + N);
    if (B.GetPixelFormat() == ie1g && W % 8 != 0)
        Out.back() &= uint8_t(0xFF << (8 - W % 8));
    return Out;
}

// How a format travels to and from ImageMagick.
struct TPeerForm {
    bool Pnm;          // PNM file (else raw samples)
    std::string Kind;  // pbm/pgm/ppm, or the raw kind gray/rgb/rgba/cmyk
    int32_t Depth;     // bits per sample
};

inline TPeerForm PeerForm(TIEPixelFormat F)
{
    switch (F) {
    case ie1g:
        return {true, "pbm", 1};
    case ie8g:
        return {true, "pgm", 8};
    case ie16g:
        return {true, "pgm", 16};
    case ie24RGB:
    case ie8p:
        return {true, "ppm", 8};
    case ieRGB48:
        return {true, "ppm", 16};
    case ieCMYK:
        return {false, "cmyk", 8};
    case ieCIELab:
        return {false, "rgb", 8};
    default:  // ie32f, ie32RGB: four bytes moved as one pixel
        return {false, "rgba", 8};
    }
}

// The picture's samples as the peer sees them (PNM data without header, or
// raw bytes): big-endian 16-bit samples in red, green, blue order; palette
// pictures expanded to their colours.
inline std::vector<uint8_t> PeerSamples(TIEBitmap& B)
{
    std::vector<uint8_t> Out;
    const TIEPixelFormat F = B.GetPixelFormat();
    for (int32_t Y = 0; Y < B.GetHeight(); ++Y) {
        const std::vector<uint8_t> Row = RowBytes(B, Y);
        switch (F) {
        case ie24RGB:
            for (size_t X = 0; X < Row.size(); X += 3)
                Out.insert(Out.end(), {Row[X + 2], Row[X + 1], Row[X]});
            break;
        case ie8p:
            for (uint8_t I : Row) {
                const TRGB C = B.GetPaletteEntry(I);
                Out.insert(Out.end(), {C.r, C.g, C.b});
            }
            break;
        case ie16g:
        case ieRGB48:
            for (size_t X = 0; X < Row.size(); X += 2)
                Out.insert(Out.end(), {Row[X + 1], Row[X]});
            break;
        default:
            Out.insert(Out.end(), Row.begin(), Row.end());
            break;
        }
    }
    return Out;
}

// A fresh path in the temporary folder.
inline std::string TempPath(const std::string& Name)
{
    static int Counter = 0;
    return ProcessScratchFile(std::to_string(++Counter) + "_" + Name);
}

// Skips PNM whitespace and comments.
inline size_t SkipPnmSpace(const peer::Bytes& D, size_t P)
{
    while (P < D.size()) {
        if (D[P] == '#') {
            while (P < D.size() && D[P] != '\n')
                ++P;
        } else if (std::isspace(D[P])) {
            ++P;
        } else {
            break;
        }
    }
    return P;
}

inline int64_t ReadPnmNumber(const peer::Bytes& D, size_t& P)
{
    P = SkipPnmSpace(D, P);
    int64_t V = 0;
    while (P < D.size() && std::isdigit(D[P]))
        V = V * 10 + (D[P++] - '0');
    return V;
}

// The result of running ImageMagick's convert with Operations on Source:
// its samples (as PeerSamples lays them out) and size. Ok false when the
// tool failed.
struct TPeerResult {
    bool Ok = false;
    int64_t Width = 0, Height = 0;
    std::vector<uint8_t> Samples;
};

inline TPeerResult RunPeer(TIEBitmap& Source, const std::string& Operations)
{
    TPeerResult R;
    const TPeerForm Form = PeerForm(Source.GetPixelFormat());
    const std::string In = TempPath("in." + Form.Kind), Out = TempPath("out." + Form.Kind);
    std::vector<uint8_t> Data = PeerSamples(Source);
    std::string InArg, OutArg;
    const std::string Size = std::to_string(Source.GetWidth()) + "x" + std::to_string(Source.GetHeight());
    if (Form.Pnm) {
        const char* Magic = Form.Kind == "pbm" ? "P4" : Form.Kind == "pgm" ? "P5" : "P6";
        std::string Header = std::string(Magic) + "\n" + std::to_string(Source.GetWidth()) + " " +
                             std::to_string(Source.GetHeight()) + "\n";
        if (Form.Kind != "pbm")
            Header += Form.Depth == 16 ? "65535\n" : "255\n";
        Data.insert(Data.begin(), Header.begin(), Header.end());
        InArg = Form.Kind + ":" + In;
        OutArg = "-depth " + std::to_string(Form.Depth) + " " + Form.Kind + ":" + Out;
    } else {
        InArg = "-size " + Size + " -depth 8 " + Form.Kind + ":" + In;
        OutArg = "-depth 8 " + Form.Kind + ":" + Out;
    }
    if (!peer::WriteFileBytes(In, Data.data(), Data.size()))
        return R;
    const bool Ran = peer::RunQuiet("convert " + InArg + " " + Operations + " " + OutArg);
    peer::Bytes D = peer::ReadFileBytes(Out);
    unlink(In.c_str());
    unlink(Out.c_str());
    if (!Ran)
        return R;
    if (Form.Pnm) {
        size_t P = 2;
        R.Width = ReadPnmNumber(D, P);
        R.Height = ReadPnmNumber(D, P);
        if (Form.Kind != "pbm")
            ReadPnmNumber(D, P);
        ++P;  // the single whitespace before the samples
        if (P > D.size())
            return R;
        R.Samples.assign(D.begin() + std::ptrdiff_t(P), D.end());
    } else {
        R.Samples.assign(D.begin(), D.end());
        R.Width = R.Height = -1;  // raw output carries no size
    }
    R.Ok = true;
    return R;
}

// Peak signal-to-noise ratio in dB between two equally sized ie24RGB
// pictures over the rectangle (X0, Y0) .. (X0 + W, Y0 + H) of A and
// (X1, Y1) .. of B.
inline double Psnr(TIEBitmap& A, int32_t XA, int32_t YA, TIEBitmap& B, int32_t XB, int32_t YB, int32_t W, int32_t H)
{
    double Sum = 0;
    for (int32_t Y = 0; Y < H; ++Y) {
        std::vector<uint8_t> RA = RowBytes(A, YA + Y), RB = RowBytes(B, YB + Y);
        for (int32_t X = 0; X < W * 3; ++X) {
            const double D = double(RA[size_t(XA * 3 + X)]) - RB[size_t(XB * 3 + X)];
            Sum += D * D;
        }
    }
    const double Mse = Sum / (double(W) * H * 3);
    return Mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / Mse);
}

}  // namespace geotest
