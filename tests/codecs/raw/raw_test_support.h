#pragma once

// What the camera-raw tests share: small colour-filter DNGs and Canon CIFF
// heaps made in memory, LibRaw's own tools (dcraw_emu, raw-identify) as the
// peers, and our reader run on memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "codecs/raw/ieraw.h"
#include "core/bitmap/iebitmap.h"
#include "core/streams/iestreams.h"
#include "core/params/ioparams.h"
#include "tests/peer_tools.h"
#include "tests/platform/system/scratch_dir.h"

namespace rawtest {

using peer::Bytes;

// Little-endian TIFF directories laid out by hand: entries are added in
// any order and written sorted, values longer than four bytes after the
// directory.
class TTiffBuilder {
public:
    struct TEntry {
        uint16_t Tag, Type;
        uint32_t Count;
        Bytes Value;
    };
    using TIfd = std::vector<TEntry>;

    static Bytes Shorts(std::initializer_list<uint16_t> V)
    {
        Bytes B;
        for (uint16_t X : V)
            B.insert(B.end(), {uint8_t(X), uint8_t(X >> 8)});
        return B;
    }
    static Bytes Longs(std::initializer_list<uint32_t> V)
    {
        Bytes B;
        for (uint32_t X : V)
            B.insert(B.end(), {uint8_t(X), uint8_t(X >> 8), uint8_t(X >> 16), uint8_t(X >> 24)});
        return B;
    }
    static Bytes Text(const std::string& S)
    {
        Bytes B(S.begin(), S.end());
        B.push_back(0);
        return B;
    }
    static void Put32(Bytes& B, size_t At, uint32_t V)
    {
        for (int I = 0; I < 4; ++I)
            B[At + I] = uint8_t(V >> (8 * I));
    }

    // The file: header, then each directory followed by its values, the
    // directories chained; Blobs appended at the end. Patch is called with
    // the offset each blob got, so directories can point at them: it gets
    // the blob offsets and returns the directories to write.
    static Bytes Build(const std::vector<Bytes>& Blobs, const std::function<std::vector<TIfd>(const std::vector<uint32_t>&)>& Make)
    {
        // Two passes: the directories' sizes do not depend on the offsets.
        std::vector<uint32_t> Offsets(Blobs.size(), 0);
        Bytes File;
        for (int Pass = 0; Pass < 2; ++Pass) {
            const std::vector<TIfd> Ifds = Make(Offsets);
            File = {'I', 'I', 42, 0, 8, 0, 0, 0};
            for (size_t I = 0; I < Ifds.size(); ++I) {
                TIfd Sorted = Ifds[I];
                std::sort(Sorted.begin(), Sorted.end(), [](const TEntry& A, const TEntry& B) { return A.Tag < B.Tag; });
                const size_t At = File.size();
                const size_t DataAt = At + 2 + 12 * Sorted.size() + 4;
                Bytes Dir = Shorts({uint16_t(Sorted.size())}), Data;
                for (const TEntry& E : Sorted) {
                    Bytes Head = Shorts({E.Tag, E.Type});
                    Bytes Count = Longs({E.Count});
                    Dir.insert(Dir.end(), Head.begin(), Head.end());
                    Dir.insert(Dir.end(), Count.begin(), Count.end());
                    if (E.Value.size() <= 4) {
                        Bytes V = E.Value;
                        V.resize(4, 0);
                        Dir.insert(Dir.end(), V.begin(), V.end());
                    } else {
                        Bytes Off = Longs({uint32_t(DataAt + Data.size())});
                        Dir.insert(Dir.end(), Off.begin(), Off.end());
                        Data.insert(Data.end(), E.Value.begin(), E.Value.end());
                        if (Data.size() % 2)
                            Data.push_back(0);
                    }
                }
                Dir.resize(Dir.size() + 4, 0);
                File.insert(File.end(), Dir.begin(), Dir.end());
                File.insert(File.end(), Data.begin(), Data.end());
                if (I + 1 < Ifds.size())
                    Put32(File, At + 2 + 12 * Sorted.size(), uint32_t(File.size()));
            }
            for (size_t I = 0; I < Blobs.size(); ++I) {
                if (File.size() % 2)
                    File.push_back(0);
                Offsets[I] = uint32_t(File.size());
                File.insert(File.end(), Blobs[I].begin(), Blobs[I].end());
            }
        }
        return File;
    }
};

// A colour-filter DNG: an RGGB mosaic of 16-bit samples in IFD0, and an
// optional JPEG preview as IFD1 (where TIFF-structured raws keep their
// thumbnail).
struct TDngSpec {
    int32_t Width = 96;
    int32_t Height = 64;
    std::string Make = "Quirecam";
    std::string Model = "Q1";
    // Sample at (X, Y); the default a smooth colour field with a bright spot.
    std::function<uint16_t(int32_t X, int32_t Y)> Sample;
    Bytes PreviewJpeg;
    int32_t PreviewWidth = 0, PreviewHeight = 0;
};

inline uint16_t DefaultSample(int32_t X, int32_t Y)
{
    const int32_t Colour = (Y % 2) * 2 + (X % 2);  // 0 red, 1 and 2 green, 3 blue
    static const int32_t Base[4] = {9000, 14000, 14000, 6000};
    int32_t V = Base[Colour] + X * 180 + Y * 90 + ((X * 7 + Y * 13) % 11) * 40;
    if ((X - 40) * (X - 40) + (Y - 20) * (Y - 20) < 30)
        V = 60000;
    return uint16_t(std::min(V, 65535));
}

inline Bytes MakeDng(const TDngSpec& Spec)
{
    using B = TTiffBuilder;
    Bytes Mosaic;
    for (int32_t Y = 0; Y < Spec.Height; ++Y)
        for (int32_t X = 0; X < Spec.Width; ++X) {
            const uint16_t V = Spec.Sample ? Spec.Sample(X, Y) : DefaultSample(X, Y);
            Mosaic.push_back(uint8_t(V));
            Mosaic.push_back(uint8_t(V >> 8));
        }
    std::vector<Bytes> Blobs{Mosaic};
    if (!Spec.PreviewJpeg.empty())
        Blobs.push_back(Spec.PreviewJpeg);
    return B::Build(Blobs, [&](const std::vector<uint32_t>& At) {
        std::vector<B::TIfd> Ifds;
        Ifds.push_back({
            {254, 4, 1, B::Longs({0})},
            {256, 4, 1, B::Longs({uint32_t(Spec.Width)})},
            {257, 4, 1, B::Longs({uint32_t(Spec.Height)})},
            {258, 3, 1, B::Shorts({16})},
            {259, 3, 1, B::Shorts({1})},
            {262, 3, 1, B::Shorts({32803})},  // colour filter array
            {271, 2, uint32_t(Spec.Make.size() + 1), B::Text(Spec.Make)},
            {272, 2, uint32_t(Spec.Model.size() + 1), B::Text(Spec.Model)},
            {273, 4, 1, B::Longs({At[0]})},
            {277, 3, 1, B::Shorts({1})},
            {278, 4, 1, B::Longs({uint32_t(Spec.Height)})},
            {279, 4, 1, B::Longs({uint32_t(Mosaic.size())})},
            {33421, 3, 2, B::Shorts({2, 2})},       // CFARepeatPatternDim
            {33422, 1, 4, Bytes{0, 1, 1, 2}},       // CFAPattern: RGGB
            {50706, 1, 4, Bytes{1, 4, 0, 0}},       // DNGVersion 1.4
            {50717, 4, 1, B::Longs({65535})},       // WhiteLevel
        });
        if (!Spec.PreviewJpeg.empty())
            Ifds.push_back({
                {254, 4, 1, B::Longs({1})},
                {256, 4, 1, B::Longs({uint32_t(Spec.PreviewWidth)})},
                {257, 4, 1, B::Longs({uint32_t(Spec.PreviewHeight)})},
                {259, 3, 1, B::Shorts({6})},
                {513, 4, 1, B::Longs({At[1]})},
                {514, 4, 1, B::Longs({uint32_t(Spec.PreviewJpeg.size())})},
            });
        return Ifds;
    });
}

// A JPEG of W x H from ImageMagick; empty when it is missing.
inline Bytes PeerJpeg(int32_t W, int32_t H, const std::string& Gradient = "orange-navy")
{
    return peer::RunCaptureBytes("convert -size " + std::to_string(W) + "x" + std::to_string(H) + " gradient:" +
                                 Gradient + " -quality 92 jpeg:- 2>/dev/null");
}

// A Canon CIFF heap: records laid out as the walk expects them.
class TCiffBuilder {
public:
    struct TRecord {
        uint16_t Type;
        Bytes Data;            // heap records' data (or a sub-heap's bytes)
        uint32_t InRecord[2];  // the 8 bytes of an in-record value
    };

    // One heap: its records' data, then the table, then the table's offset.
    static Bytes Heap(const std::vector<TRecord>& Records)
    {
        Bytes H, Table = TTiffBuilder::Shorts({uint16_t(Records.size())});
        for (const TRecord& R : Records) {
            const bool Inline = (R.Type >> 14) == 1;
            Bytes Entry = TTiffBuilder::Shorts({R.Type});
            if (Inline) {
                Bytes V = TTiffBuilder::Longs({R.InRecord[0], R.InRecord[1]});
                Entry.insert(Entry.end(), V.begin(), V.end());
            } else {
                Bytes V = TTiffBuilder::Longs({uint32_t(R.Data.size()), uint32_t(H.size())});
                Entry.insert(Entry.end(), V.begin(), V.end());
                H.insert(H.end(), R.Data.begin(), R.Data.end());
            }
            Table.insert(Table.end(), Entry.begin(), Entry.end());
        }
        const uint32_t TableAt = uint32_t(H.size());
        H.insert(H.end(), Table.begin(), Table.end());
        Bytes Link = TTiffBuilder::Longs({TableAt});
        H.insert(H.end(), Link.begin(), Link.end());
        return H;
    }

    // A whole CRW file around the root heap.
    static Bytes File(const Bytes& Root)
    {
        Bytes F = {'I', 'I', 26, 0, 0, 0, 'H', 'E', 'A', 'P', 'C', 'C', 'D', 'R', 2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        F.insert(F.end(), Root.begin(), Root.end());
        return F;
    }
};

struct TRawResult {
    TIEBitmap Bitmap;
    TIOParamsVals Params{nullptr};
    bool Aborted = false;
};

// Our reader on Data, with Setup applied to the parameters first.
inline void Decode(const Bytes& Data, TRawResult& Out, bool ParamsOnly = false,
                   const std::function<void(TIOParamsVals&)>& Setup = {})
{
    if (Setup)
        Setup(Out.Params);
    TMemoryStream Stream;
    Stream.Write(Data.data(), int64_t(Data.size()));
    Stream.SetPosition(0);
    TIEProgressRecord Progress;
    Progress.Aborting = &Out.Aborted;
    RawDecodeStream(&Stream, &Out.Bitmap, Out.Params, Progress, ParamsOnly);
}

// A binary PPM (8 or 16 bits, big-endian samples) as samples; empty when
// it does not parse.
struct TPpm {
    int32_t Width = 0, Height = 0, Max = 0;
    std::vector<uint16_t> Samples;
};

inline TPpm ReadPpm(const Bytes& Data)
{
    TPpm P;
    std::string Head(Data.begin(), Data.begin() + std::min<size_t>(Data.size(), 64));
    std::istringstream In(Head);
    std::string Magic;
    In >> Magic >> P.Width >> P.Height >> P.Max;
    if (Magic != "P6" || !In)
        return {};
    size_t At = size_t(In.tellg()) + 1;
    const size_t Count = size_t(P.Width) * P.Height * 3;
    const size_t Width = P.Max > 255 ? 2 : 1;
    if (Data.size() < At + Count * Width)
        return {};
    for (size_t I = 0; I < Count; ++I, At += Width)
        P.Samples.push_back(Width == 2 ? uint16_t(Data[At] << 8 | Data[At + 1]) : Data[At]);
    return P;
}

}  // namespace rawtest
