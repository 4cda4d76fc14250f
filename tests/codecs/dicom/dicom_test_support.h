#pragma once

// Fixtures of the DICOM tests: a small writer of uncompressed data sets
// (explicit or implicit VR little-endian, explicit big-endian) with the
// image pixel module, pictures of every depth and sign made by the test,
// reads through the codec on memory streams, and the dcmtk and GDCM tools
// that turn a file into the other transfer syntaxes and render it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "codecs/dicom/iedicom.h"
#include "core/bitmap/iebitmap.h"
#include "core/streams/iestreams.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/streams.h"
#include "tests/codecs/codec_test_pixels.h"
#include "tests/peer_tools.h"
#include "tests/platform/system/scratch_dir.h"

namespace dicomtest {

using Bytes = std::vector<uint8_t>;

enum class TForm { ExplicitLE, ImplicitLE, ExplicitBE };

inline const char* SyntaxUid(TForm Form)
{
    switch (Form) {
    case TForm::ImplicitLE: return "1.2.840.10008.1.2";
    case TForm::ExplicitBE: return "1.2.840.10008.1.2.2";
    default: return "1.2.840.10008.1.2.1";
    }
}

struct TElement {
    uint16_t Group = 0, Element = 0;
    std::string VR;
    Bytes Value;
    bool Undefined = false;  // written with length FFFFFFFF (sequences)
};

inline void Put16(Bytes& Out, uint32_t V, bool Le = true)
{
    if (Le)
        Out.insert(Out.end(), {uint8_t(V), uint8_t(V >> 8)});
    else
        Out.insert(Out.end(), {uint8_t(V >> 8), uint8_t(V)});
}

inline void Put32(Bytes& Out, uint32_t V, bool Le = true)
{
    if (Le)
        Out.insert(Out.end(), {uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(V >> 24)});
    else
        Out.insert(Out.end(), {uint8_t(V >> 24), uint8_t(V >> 16), uint8_t(V >> 8), uint8_t(V)});
}

inline bool LongVR(const std::string& VR)
{
    for (const char* L : {"OB", "OD", "OF", "OL", "OV", "OW", "SQ", "SV", "UC", "UN", "UR", "UT", "UV"})
        if (VR == L)
            return true;
    return false;
}

// One element in the given form; values of VR US/SS/UL/OW are given
// little-endian and swapped here for a big-endian data set.
inline void PutElement(Bytes& Out, const TElement& E, TForm Form)
{
    const bool Le = Form != TForm::ExplicitBE || E.Group == 0x0002;
    const bool Explicit = Form != TForm::ImplicitLE || E.Group == 0x0002;
    Put16(Out, E.Group, Le);
    Put16(Out, E.Element, Le);
    Bytes Value = E.Value;
    if (!Le && (E.VR == "US" || E.VR == "SS" || E.VR == "OW"))
        for (size_t I = 0; I + 1 < Value.size(); I += 2)
            std::swap(Value[I], Value[I + 1]);
    if (!Le && (E.VR == "UL" || E.VR == "SL"))
        for (size_t I = 0; I + 3 < Value.size(); I += 4) {
            std::swap(Value[I], Value[I + 3]);
            std::swap(Value[I + 1], Value[I + 2]);
        }
    const uint32_t Length = E.Undefined ? 0xFFFFFFFFu : uint32_t(Value.size());
    if (Explicit && E.Group != 0xFFFE) {
        Out.insert(Out.end(), E.VR.begin(), E.VR.end());
        if (LongVR(E.VR)) {
            Put16(Out, 0, Le);
            Put32(Out, Length, Le);
        } else {
            Put16(Out, Length, Le);
        }
    } else {
        Put32(Out, Length, Le);
    }
    Out.insert(Out.end(), Value.begin(), Value.end());
}

inline Bytes Text(std::string S, char Pad = ' ')
{
    if (S.size() % 2)
        S += Pad;
    return Bytes(S.begin(), S.end());
}

inline TElement US(uint16_t G, uint16_t E, uint32_t V)
{
    TElement X{G, E, "US", {}};
    Put16(X.Value, V);
    return X;
}
inline TElement Str(uint16_t G, uint16_t E, const std::string& VR, const std::string& V)
{
    return TElement{G, E, VR, Text(V, VR == "UI" ? '\0' : ' ')};
}

// Preamble, "DICM", the meta group and the data set (in the order given).
inline Bytes DicomFile(const std::vector<TElement>& DataSet, TForm Form, const std::string& Syntax = "",
                       bool Preamble = true)
{
    Bytes Meta;
    const std::vector<TElement> MetaElements = {
        TElement{0x0002, 0x0001, "OB", {0, 1}},
        Str(0x0002, 0x0002, "UI", "1.2.840.10008.5.1.4.1.1.7"),
        Str(0x0002, 0x0003, "UI", "1.2.826.0.1.3680043.2.1143.1"),
        Str(0x0002, 0x0010, "UI", Syntax.empty() ? SyntaxUid(Form) : Syntax),
        Str(0x0002, 0x0012, "UI", "1.2.826.0.1.3680043.2.1143"),
    };
    for (const TElement& E : MetaElements)
        PutElement(Meta, E, Form);
    Bytes Out;
    if (Preamble) {
        Out.assign(128, 0);
        Out.insert(Out.end(), {'D', 'I', 'C', 'M'});
        TElement Length{0x0002, 0x0000, "UL", {}};
        Put32(Length.Value, uint32_t(Meta.size()));
        PutElement(Out, Length, Form);
        Out.insert(Out.end(), Meta.begin(), Meta.end());
    }
    for (const TElement& E : DataSet)
        PutElement(Out, E, Form);
    return Out;
}

// A picture's description and its native samples (little-endian words for
// more than 8 bits allocated).
struct TPicture {
    int32_t Width = 5, Height = 4, Frames = 1, Samples = 1;
    int32_t BitsAllocated = 8, BitsStored = 8, PixelRepresentation = 0, Planar = 0;
    std::string Photometric = "MONOCHROME2";
    std::string WindowCenter, WindowWidth, Intercept, Slope;
    std::vector<TElement> Extra;  // more image elements (palette tables...), in tag order
    Bytes Pixels;
};

// Sample (X, Y) of frame F and channel C spread over the range of the bits
// stored, negative ones included for signed pictures.
inline int64_t PatternValue(const TPicture& P, int32_t X, int32_t Y, int32_t F, int32_t C)
{
    const int64_t Range = int64_t(1) << P.BitsStored;
    const int64_t Steps = int64_t(P.Width) * P.Height;
    const int64_t Index = (int64_t(Y) * P.Width + X + F * 7 + C * 5) % Steps;
    int64_t V = Index * (Range - 1) / std::max<int64_t>(Steps - 1, 1);
    if (P.PixelRepresentation == 1)
        V -= Range / 2;
    return V;
}

// Fills Pixels with PatternValue in the native layout.
inline void FillPattern(TPicture& P)
{
    P.Pixels.clear();
    const uint64_t Mask = (uint64_t(1) << P.BitsStored) - 1;
    auto Put = [&](int64_t V) {
        const uint32_t Raw = uint32_t(uint64_t(V) & Mask);
        if (P.BitsAllocated == 8)
            P.Pixels.push_back(uint8_t(Raw));
        else
            Put16(P.Pixels, Raw);
    };
    for (int32_t F = 0; F < P.Frames; ++F) {
        if (P.Planar == 1) {
            for (int32_t C = 0; C < P.Samples; ++C)
                for (int32_t Y = 0; Y < P.Height; ++Y)
                    for (int32_t X = 0; X < P.Width; ++X)
                        Put(PatternValue(P, X, Y, F, C));
        } else {
            for (int32_t Y = 0; Y < P.Height; ++Y)
                for (int32_t X = 0; X < P.Width; ++X)
                    for (int32_t C = 0; C < P.Samples; ++C)
                        Put(PatternValue(P, X, Y, F, C));
        }
    }
    if (P.Pixels.size() % 2)
        P.Pixels.push_back(0);
}

// The data set of a picture: patient, SOP and image pixel module, pixel
// data as OW (OB for 8 bits allocated).
inline std::vector<TElement> PictureDataSet(const TPicture& P)
{
    std::vector<TElement> D = {
        Str(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.7"),
        Str(0x0008, 0x0018, "UI", "1.2.826.0.1.3680043.2.1143.1"),
        Str(0x0008, 0x0060, "CS", "OT"),
        Str(0x0010, 0x0010, "PN", "Test^Picture"),
        Str(0x0020, 0x000D, "UI", "1.2.826.0.1.3680043.2.1143.2"),
        Str(0x0020, 0x000E, "UI", "1.2.826.0.1.3680043.2.1143.3"),
        US(0x0028, 0x0002, uint32_t(P.Samples)),
        Str(0x0028, 0x0004, "CS", P.Photometric),
    };
    if (P.Samples > 1)
        D.push_back(US(0x0028, 0x0006, uint32_t(P.Planar)));
    if (P.Frames > 1)
        D.push_back(Str(0x0028, 0x0008, "IS", std::to_string(P.Frames)));
    D.push_back(US(0x0028, 0x0010, uint32_t(P.Height)));
    D.push_back(US(0x0028, 0x0011, uint32_t(P.Width)));
    D.push_back(US(0x0028, 0x0100, uint32_t(P.BitsAllocated)));
    D.push_back(US(0x0028, 0x0101, uint32_t(P.BitsStored)));
    D.push_back(US(0x0028, 0x0102, uint32_t(P.BitsStored - 1)));
    D.push_back(US(0x0028, 0x0103, uint32_t(P.PixelRepresentation)));
    if (!P.WindowCenter.empty())
        D.push_back(Str(0x0028, 0x1050, "DS", P.WindowCenter));
    if (!P.WindowWidth.empty())
        D.push_back(Str(0x0028, 0x1051, "DS", P.WindowWidth));
    if (!P.Intercept.empty())
        D.push_back(Str(0x0028, 0x1052, "DS", P.Intercept));
    if (!P.Slope.empty())
        D.push_back(Str(0x0028, 0x1053, "DS", P.Slope));
    D.insert(D.end(), P.Extra.begin(), P.Extra.end());
    D.push_back(TElement{0x7FE0, 0x0010, P.BitsAllocated > 8 ? "OW" : "OB", P.Pixels});
    return D;
}

inline Bytes PictureFile(const TPicture& P, TForm Form = TForm::ExplicitLE)
{
    return DicomFile(PictureDataSet(P), Form);
}

// A read through the codec on a memory stream.
struct TRead {
    TIEBitmap Bitmap;
    TIOParamsVals Params{nullptr};
    TIEProgressRecord Progress;
    bool Aborting = false;
    TRead() { Progress.Aborting = &Aborting; }
};

inline std::unique_ptr<TRead> ReadDicom(const Bytes& File, int32_t Frame = 0, bool ParamsOnly = false)
{
    auto R = std::make_unique<TRead>();
    TIEMemStream Stream(File.data(), int64_t(File.size()));
    R->Params.SetImageIndex(Frame);
    DicomDecodeStream(&Stream, R->Params, ParamsOnly ? nullptr : &R->Bitmap, R->Progress, ParamsOnly);
    return R;
}

// The samples of a grey picture (8 or 16 bits) or the red, green and blue
// of a colour one (bytes or words), top row first.
inline std::vector<uint32_t> Samples(TIEBitmap& B)
{
    std::vector<uint32_t> Out;
    const TIEPixelFormat F = B.GetPixelFormat();
    for (int32_t Y = 0; Y < B.GetHeight(); ++Y) {
        const uint8_t* Row = B.GetScanline(Y);
        for (int32_t X = 0; X < B.GetWidth(); ++X) {
            if (F == ie8g)
                Out.push_back(Row[X]);
            else if (F == ie16g)
                Out.push_back(reinterpret_cast<const uint16_t*>(Row)[X]);
            else if (F == ie24RGB)
                Out.insert(Out.end(), {Row[X * 3 + 2], Row[X * 3 + 1], Row[X * 3]});
            else if (F == ieRGB48) {
                const uint16_t* Words = reinterpret_cast<const uint16_t*>(Row) + X * 3;
                Out.insert(Out.end(), {Words[0], Words[1], Words[2]});
            }
        }
    }
    return Out;
}

// The samples of a PGM or PPM file, binary or ASCII, 8 or 16 bits.
inline std::vector<uint32_t> PnmSamples(const std::string& Data, int32_t& Width, int32_t& Height)
{
    std::vector<uint32_t> Out;
    std::istringstream In(Data);
    std::string Magic;
    int32_t Max = 0;
    In >> Magic >> Width >> Height >> Max;
    const int32_t Channels = (Magic == "P3" || Magic == "P6") ? 3 : 1;
    const size_t Count = size_t(Width) * size_t(Height) * size_t(Channels);
    if (Magic == "P2" || Magic == "P3") {
        uint32_t V;
        while (Out.size() < Count && In >> V)
            Out.push_back(V);
    } else {
        In.get();
        for (size_t I = 0; I < Count && In; ++I) {
            uint32_t V = uint8_t(In.get());
            if (Max > 255)
                V = V << 8 | uint8_t(In.get());
            Out.push_back(V);
        }
    }
    return Out;
}

}  // namespace dicomtest
