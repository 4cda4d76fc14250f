// The JPEG 2000 decode inside the decoding program: OpenJPEG over the
// file's bytes in memory, the planes written as rows into the result file.
// Only OpenJPEG and the standard library: the program links nothing else of
// ours.

#include "codecs/jpeg2000/jpeg2000_isolated.h"

#include <openjpeg.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "codecs/jpeg2000/jpeg2000_area_stream.h"
#include "codecs/jpeg2000/jpeg2000_codestream.h"
#include "codecs/jpeg2000/jpeg2000_planes.h"
#include "core/hyiedefs.h"

namespace {

// Spare bytes behind the last row, as a bitmap's own block has them.
constexpr size_t RowSlack = 64;
// The library's buffer between it and the callbacks.
constexpr OPJ_SIZE_T StreamBufferSize = 1 << 16;

// The bytes as the library reads them. Ended: the library wanted bytes
// past their end (a read that found nothing, a skip cut short); a whole
// file never does, so this is how a cut one shows, even when the library
// decodes what it got without complaint.
struct TMemory {
    const uint8_t* Data = nullptr;
    size_t Size = 0;
    size_t At = 0;
    bool Ended = false;
    // Copies the bytes the library keeps (a tile's data) and lets go of
    // those it skips.
    TDecodeOutput* Output = nullptr;
    // The library warned that code-block data it decoded were corrupt.
    bool Corrupt = false;
};

OPJ_SIZE_T ReadBytes(void* Buffer, OPJ_SIZE_T Count, void* User)
{
    auto& M = *static_cast<TMemory*>(User);
    if (M.At >= M.Size) {
        M.Ended = true;
        return OPJ_SIZE_T(-1);  // the library's "end of stream"
    }
    const size_t N = std::min<size_t>(Count, M.Size - M.At);
    M.Output->ReadInput(Buffer, M.Data + M.At, N);
    M.At += N;
    return N;
}

OPJ_OFF_T SkipBytes(OPJ_OFF_T Count, void* User)
{
    auto& M = *static_cast<TMemory*>(User);
    int64_t Target = int64_t(M.At) + int64_t(Count);
    if (Target > int64_t(M.Size)) {
        M.Ended = true;
        Target = int64_t(M.Size);
    }
    if (Target < 0)
        return -1;
    const OPJ_OFF_T Moved = OPJ_OFF_T(Target - int64_t(M.At));
    if (Moved > 0)
        M.Output->DropInput(M.Data + M.At, size_t(Moved));
    M.At = size_t(Target);
    return Moved;
}

OPJ_BOOL SeekBytes(OPJ_OFF_T To, void* User)
{
    auto& M = *static_cast<TMemory*>(User);
    if (To < 0 || uint64_t(To) > M.Size)
        return OPJ_FALSE;
    M.At = size_t(To);
    return OPJ_TRUE;
}

void Quiet(const char*, void*) {}

// The library's warnings: its check of the end of predictably terminated
// code-block data finds data that are corrupt, which it decodes all the
// same.
void Warnings(const char* Message, void* User)
{
    if (Message != nullptr && std::strstr(Message, "PTERM check failure") != nullptr)
        static_cast<TMemory*>(User)->Corrupt = true;
}

// The library's errors: memory it could not have is told to the output,
// which knows whether the system or the job's own limit refused it. The
// library says so in words of its own ("memory", "system limits") or not
// at all; an allocation refused leaves ENOMEM in errno, which the job
// clears when it starts.
void Refusals(const char* Message, void* User)
{
    const int Error = errno;
    if (Error == ENOMEM ||
        (Message != nullptr && (std::strstr(Message, "memory") != nullptr || std::strstr(Message, "system limits") != nullptr)))
        static_cast<TDecodeOutput*>(User)->MemoryRefused(0);
}

// Owns what one pass over the bytes holds of the library.
struct TDecoder {
    TMemory Bytes;
    opj_stream_t* Stream = nullptr;
    opj_codec_t* Codec = nullptr;
    opj_image_t* Image = nullptr;

    TDecoder(const uint8_t* Data, size_t Size, TDecodeOutput& Output)
    {
        Bytes = TMemory{Data, Size, 0, false, &Output};
    }
    TDecoder(const TDecoder&) = delete;
    TDecoder& operator=(const TDecoder&) = delete;
    ~TDecoder() { Close(); }

    void Close()
    {
        if (Image)
            opj_image_destroy(Image);
        if (Codec)
            opj_destroy_codec(Codec);
        if (Stream)
            opj_stream_destroy(Stream);
        Image = nullptr;
        Codec = nullptr;
        Stream = nullptr;
    }

    // What the library held dropped, and the header read again from the
    // start at the resolution Factor.
    bool Reopen(int32_t Factor)
    {
        Close();
        Bytes.At = 0;
        Bytes.Ended = false;
        return ReadHeader() && (Factor == 0 || opj_set_decoded_resolution_factor(Codec, OPJ_UINT32(Factor)));
    }

    // The header read; false when the library refuses it.
    bool ReadHeader()
    {
        static const uint8_t Jp2Signature[12] = {0, 0, 0, 12, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
        const bool Jp2 = Bytes.Size >= 12 && std::memcmp(Bytes.Data, Jp2Signature, 12) == 0;
        Stream = opj_stream_create(StreamBufferSize, OPJ_TRUE);
        Codec = opj_create_decompress(Jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
        if (Stream == nullptr || Codec == nullptr)
            return false;
        opj_stream_set_user_data(Stream, &Bytes, nullptr);
        opj_stream_set_user_data_length(Stream, OPJ_UINT64(Bytes.Size));
        opj_stream_set_read_function(Stream, ReadBytes);
        opj_stream_set_skip_function(Stream, SkipBytes);
        opj_stream_set_seek_function(Stream, SeekBytes);
        opj_set_info_handler(Codec, Quiet, nullptr);
        opj_set_warning_handler(Codec, Warnings, &Bytes);
        opj_set_error_handler(Codec, Refusals, Bytes.Output);
        opj_dparameters_t Parameters;
        opj_set_default_decoder_parameters(&Parameters);
        return opj_setup_decoder(Codec, &Parameters) && opj_read_header(Stream, Codec, &Image) && Image != nullptr;
    }

    // The resolutions every component of the main header's coding style
    // has (each halving of a side is one of them); 1 when unknown.
    int32_t Resolutions() const
    {
        opj_codestream_info_v2_t* Info = opj_get_cstr_info(Codec);
        if (Info == nullptr)
            return 1;
        uint32_t Fewest = 0;
        const opj_tccp_info_t* Styles = Info->m_default_tile_info.tccp_info;
        for (uint32_t C = 0; Styles != nullptr && C < Info->nbcomps; ++C)
            Fewest = C == 0 ? Styles[C].numresolutions : std::min(Fewest, Styles[C].numresolutions);
        opj_destroy_cstr_info(&Info);
        return int32_t(std::clamp<uint32_t>(Fewest, 1, 33));
    }
};

// The layout at Factor within the request's bound, or false.
bool LayoutWithin(const opj_image_t& Image, int32_t Factor, int64_t MaxBytes, TJ2kLayout& Layout)
{
    if (!J2kChooseLayout(Image, Factor, Layout) || Layout.Width > INT32_MAX || Layout.Height > INT32_MAX)
        return false;
    const int64_t RowLength = J2kRowLength(Layout);
    const int64_t Room = MaxBytes - int64_t(RowSlack) * 2;
    if (RowLength > Room / Layout.Height)
        return false;
    return J2kPlaneBytes(Image, Factor, MaxBytes) >= 0;
}

void Describe(const TJ2kLayout& Layout, const opj_image_t& Image, TJpeg2000Answer& A)
{
    A.Width = int32_t(Layout.Width);
    A.Height = int32_t(Layout.Height);
    A.Factor = Layout.Factor;
    A.Format = Layout.OneBit ? ie1g : ie24RGB;
    A.BitsPerSample = int32_t(std::clamp<uint32_t>(Image.comps[Layout.Used[0]].prec, 1, 16));
    A.SamplesPerPixel = Layout.UsedCount;
    A.HasAlpha = Layout.Alpha >= 0 ? 1 : 0;
    A.RowLength = J2kRowLength(Layout);
    A.AlphaRowLength = A.HasAlpha ? J2kAlphaRowLength(Layout) : 0;
    A.AlphaAt = A.HasAlpha ? (A.RowLength * A.Height + int64_t(RowSlack) + 63) / 64 * 64 : 0;
}

// The pages under Bytes bytes at At made at once; a failure leaves them to
// the first write to each.
void MakePages(uint8_t* At, size_t Bytes)
{
    const uintptr_t Page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t Start = reinterpret_cast<uintptr_t>(At) & ~(Page - 1);
    madvise(reinterpret_cast<void*>(Start), reinterpret_cast<uintptr_t>(At) + Bytes - Start, MADV_POPULATE_WRITE);
}

void PutAnswer(TDecodeOutput& Output, const TJpeg2000Answer& Answer)
{
    std::memcpy(Output.Head().Values, &Answer, sizeof Answer);
}

// Where the picture's rows go: into the result's room, mapped here, the
// last row first as a bitmap's own block holds them, or (a result in
// bands, in the temporary folder) through a buffer of a few megabytes
// written into the result file, the first row first as a bitmap's own
// temporary file holds them.
class TRowsOut {
public:
    TRowsOut(TDecodeOutput& Output, const TJpeg2000Answer& A) : FOutput(Output), FA(A) {}

    // The result's room for the whole answer; Whole: every row comes at
    // once, its pages are made in one call.
    bool Open(bool Whole)
    {
        const int64_t Bytes =
            FA.HasAlpha ? FA.AlphaAt + FA.AlphaRowLength * FA.Height : FA.RowLength * FA.Height + int64_t(RowSlack);
        if (FOutput.InBands())
            return FOutput.Resize(size_t(Bytes));
        FRows = FOutput.Reserve(size_t(Bytes), Whole);
        if (FRows != nullptr && Whole)
            MakePages(FRows, size_t(Bytes));
        return FRows != nullptr;
    }

    // Count rows of Layout from its row First, which are the picture's rows
    // from At on; the layout's columns are the picture's from Column on
    // (an area narrower than the picture starts on a whole byte of a
    // one-bit row).
    bool Put(const TJ2kLayout& Layout, const TJ2kPlane* Planes, const TJ2kPlane* Alpha, int32_t First, int32_t Count,
             int32_t At, int64_t Column)
    {
        const int64_t Length = FA.RowLength, AlphaLength = FA.AlphaRowLength;
        const bool WithAlpha = Alpha != nullptr && FA.HasAlpha;
        const int64_t Skip = Layout.OneBit ? Column / 8 : Column * 3;
        if (FRows != nullptr) {
            // The block holds the last row first.
            J2kWriteRows(Layout, Planes, WithAlpha ? Alpha : nullptr, First, Count,
                         FRows + (int64_t(FA.Height) - 1 - At) * Length + Skip, -Length,
                         WithAlpha ? FRows + FA.AlphaAt + int64_t(At) * AlphaLength + Column : nullptr, AlphaLength);
            return true;
        }
        if (Column == 0 && Layout.Width == FA.Width)
            return PutWholeRows(Layout, Planes, WithAlpha ? Alpha : nullptr, First, Count, At);
        // Part of each row: every row's part is written on its own.
        const int64_t Part = Layout.OneBit ? (Layout.Width + 7) / 8 : Layout.Width * 3;
        const int64_t AlphaPart = WithAlpha ? Layout.Width : 0;
        const int32_t PerChunk = int32_t(std::clamp<int64_t>(ChunkBytes / (Part + AlphaPart), 1, Count));
        FChunk.resize(size_t(PerChunk * Part));
        FAlphaChunk.resize(size_t(PerChunk * AlphaPart));
        for (int32_t Done = 0; Done < Count; Done += PerChunk) {
            const int32_t N = std::min(PerChunk, Count - Done);
            J2kWriteRows(Layout, Planes, WithAlpha ? Alpha : nullptr, First + Done, N, FChunk.data(), Part,
                         WithAlpha ? FAlphaChunk.data() : nullptr, AlphaPart);
            for (int32_t I = 0; I < N; ++I) {
                const int64_t Row = int64_t(At) + Done + I;
                if (!FOutput.Write(size_t(Row * Length + Skip), FChunk.data() + I * Part, size_t(Part)))
                    return false;
                if (WithAlpha && !FOutput.Write(size_t(FA.AlphaAt + Row * AlphaLength + Column),
                                                FAlphaChunk.data() + I * AlphaPart, size_t(AlphaPart)))
                    return false;
            }
        }
        return true;
    }

private:
    // Whole rows into the result file, as many at once as a chunk holds.
    bool PutWholeRows(const TJ2kLayout& Layout, const TJ2kPlane* Planes, const TJ2kPlane* Alpha, int32_t First,
                      int32_t Count, int32_t At)
    {
        const int64_t Length = FA.RowLength, AlphaLength = FA.AlphaRowLength;
        const bool WithAlpha = Alpha != nullptr;
        const int32_t PerChunk = int32_t(std::clamp<int64_t>(ChunkBytes / (Length + AlphaLength), 1, Count));
        FChunk.resize(size_t(PerChunk * Length));
        FAlphaChunk.resize(WithAlpha ? size_t(PerChunk * AlphaLength) : 0);
        for (int32_t Done = 0; Done < Count; Done += PerChunk) {
            const int32_t N = std::min(PerChunk, Count - Done);
            const int64_t Row = int64_t(At) + Done;
            J2kWriteRows(Layout, Planes, Alpha, First + Done, N, FChunk.data(), Length,
                         WithAlpha ? FAlphaChunk.data() : nullptr, AlphaLength);
            if (!FOutput.Write(size_t(Row * Length), FChunk.data(), size_t(N * Length)))
                return false;
            if (WithAlpha && !FOutput.Write(size_t(FA.AlphaAt + Row * AlphaLength), FAlphaChunk.data(),
                                            size_t(N * AlphaLength)))
                return false;
        }
        return true;
    }

    // The rows converted at a time on their way to the result file.
    static constexpr int64_t ChunkBytes = int64_t(4) << 20;
    TDecodeOutput& FOutput;
    const TJpeg2000Answer& FA;
    uint8_t* FRows = nullptr;
    std::vector<uint8_t> FChunk, FAlphaChunk;
};

// The used components' planes and the alpha plane of a decoded image.
bool MakePlanes(const opj_image_t& Image, const TJ2kLayout& Layout, TJ2kPlane (&Planes)[3], TJ2kPlane& AlphaPlane)
{
    for (int32_t I = 0; I < Layout.UsedCount; ++I)
        if (!J2kMakePlane(Image, Layout, Layout.Used[I], Planes[I]))
            return false;
    return Layout.Alpha < 0 || J2kMakePlane(Image, Layout, Layout.Alpha, AlphaPlane);
}

// Whether two layouts make the same kind of rows (a band's against the
// first band's).
bool SameRows(const TJ2kLayout& A, const TJ2kLayout& B)
{
    bool Same = A.Model == B.Model && A.UsedCount == B.UsedCount && A.Alpha == B.Alpha && A.Width == B.Width &&
                A.StepX == B.StepX && A.StepY == B.StepY && A.OneBit == B.OneBit;
    for (int32_t I = 0; I < A.UsedCount && Same; ++I)
        Same = A.Used[I] == B.Used[I];
    return Same;
}

// A JP2 file whose header box holds a palette or channel definitions: the
// library changes the components after each decode, which only a decoder
// of its own per area gets right.
bool ChangesComponents(const uint8_t* Data, size_t Size)
{
    // The boxes of [At, End) one after the other, each within it.
    const auto Box = [&](size_t At, size_t End, uint64_t& Length, uint32_t& Head, uint32_t& Type) {
        return At < End && J2kBoxHead(Data + At, End - At, End - At, Length, Head, Type) && Length <= End - At;
    };
    uint64_t Length = 0;
    uint32_t Head = 0, Type = 0;
    for (size_t At = 0; Box(At, Size, Length, Head, Type); At += size_t(Length)) {
        if (Type != 0x6A703268)  // 'jp2h'
            continue;
        const size_t End = At + size_t(Length);
        uint64_t Inner = 0;
        for (size_t In = At + Head; Box(In, End, Inner, Head, Type); In += size_t(Inner))
            if (Type == 0x70636C72 || Type == 0x63646566)  // 'pclr', 'cdef'
                return true;
        return false;
    }
    return false;
}

int64_t CeilDiv(int64_t A, int64_t B)
{
    return (A + B - 1) / B;
}

int64_t Lcm(int64_t A, int64_t B)
{
    int64_t X = A, Y = B;
    while (Y != 0) {
        const int64_t T = X % Y;
        X = Y;
        Y = T;
    }
    return A / X * B;
}

// The tiles' grid on the reference grid.
struct TTileRows {
    bool Many = false;
    int64_t X0 = 0, Y0 = 0;
    int64_t Width = 0, Height = 0;
};

// The end of the next run of Count grid rows (or columns) from Start,
// within Limit, ended on a multiple of Align (so that every component's
// samples split between areas as a whole decode has them).
int64_t AlignedEnd(int64_t Start, int64_t Limit, int64_t Count, int64_t Align)
{
    const int64_t End = (Start + std::max(Count, Align)) / Align * Align;
    return std::min(Limit, End > Start ? End : (Start / Align + 1) * Align);
}

// The next band's end on the reference grid, from Top: Rows grid rows
// aligned as AlignedEnd has them, or on the tile grid when whole rows of
// tiles fit.
int64_t BandEnd(const opj_image_t& Header, const TTileRows& Tiles, int64_t Top, int64_t Rows, int64_t Align)
{
    if (Tiles.Many && Tiles.Height <= Rows) {
        const int64_t Row = (Top - Tiles.Y0) / Tiles.Height + Rows / Tiles.Height;
        return std::min<int64_t>(Header.y1, Tiles.Y0 + Row * Tiles.Height);
    }
    return AlignedEnd(Top, Header.y1, Rows, Align);
}

// The least common multiple of 64 and every component's step on Axis (0
// across, 1 down) at Factor halvings; 0 past a gigabyte.
int64_t GridAlign(const opj_image_t& Header, int32_t Factor, int Axis)
{
    int64_t Align = int64_t(64) << Factor;
    for (uint32_t C = 0; C < Header.numcomps && Align <= (int64_t(1) << 30); ++C)
        Align = Lcm(Align, int64_t(Axis == 0 ? Header.comps[C].dx : Header.comps[C].dy) << Factor);
    return Align <= (int64_t(1) << 30) ? Align : 0;
}

// Whether a component of the main header's coding style has
// high-throughput code blocks, which the library leaves out of a decode of
// part of a tile (and says nothing).
bool HighThroughputBlocks(opj_codec_t* Codec)
{
    opj_codestream_info_v2_t* Info = opj_get_cstr_info(Codec);
    if (Info == nullptr)
        return true;
    bool Found = false;
    const opj_tccp_info_t* Styles = Info->m_default_tile_info.tccp_info;
    for (uint32_t C = 0; Styles != nullptr && C < Info->nbcomps; ++C)
        Found = Found || (Styles[C].cblksty & J2kBlockHighThroughput) != 0;
    opj_destroy_cstr_info(&Info);
    return Found;
}

// The part [X0, X1) x [Y0, Y1) of the reference grid of Image, decoded
// whole at Factor halvings, as an image of its own over Image's samples:
// each component's first sample of the part, its rows Image's component's
// width apart (the width a plane takes its rows by). False when the part
// is not within Image.
bool PartOf(const opj_image_t& Image, int32_t Factor, int64_t X0, int64_t Y0, int64_t X1, int64_t Y1,
            opj_image_t& Part, std::vector<opj_image_comp_t>& Comps)
{
    Part = Image;
    Comps.assign(Image.comps, Image.comps + Image.numcomps);
    Part.comps = Comps.data();
    Part.x0 = OPJ_UINT32(X0);
    Part.y0 = OPJ_UINT32(Y0);
    Part.x1 = OPJ_UINT32(X1);
    Part.y1 = OPJ_UINT32(Y1);
    for (opj_image_comp_t& C : Comps) {
        const int64_t Sx = int64_t(C.dx) << Factor, Sy = int64_t(C.dy) << Factor;
        const int64_t Left = CeilDiv(X0, Sx) - CeilDiv(Image.x0, Sx), Top = CeilDiv(Y0, Sy) - CeilDiv(Image.y0, Sy);
        const int64_t W = CeilDiv(X1, Sx) - CeilDiv(X0, Sx), H = CeilDiv(Y1, Sy) - CeilDiv(Y0, Sy);
        if (C.data == nullptr || Left < 0 || Top < 0 || W < 1 || H < 1 || Left + W > int64_t(C.w) ||
            Top + H > int64_t(C.h))
            return false;
        C.data += Top * int64_t(C.w) + Left;
        C.h = OPJ_UINT32(H);
        C.x0 = OPJ_UINT32(CeilDiv(X0, int64_t(C.dx)));
        C.y0 = OPJ_UINT32(CeilDiv(Y0, int64_t(C.dy)));
    }
    return true;
}

// How the components of a high-throughput area's own code stream are
// decoded: all at once, or one at a time, so that the library holds one
// plane of the stream's (larger) region at once; Joined of them (0 or 3)
// by a colour transform, which is then ours to apply, the stream declaring
// them as Wide has them (and for the irreversible transform, decoded again
// as Fine has them).
struct TByComponent {
    bool One = false;
    size_t Joined = 0;
    bool Irreversible = false;
    TJ2kDeclared Wide, Fine;
};

// One at a time where the components are several and the colour
// transform, if the code stream has one, is the reversible one over three
// components of the reversible wavelet, which gives the same integers
// whoever applies it. The irreversible one's rounding is the library's
// own: such components are decoded together where that fits (see
// IrreversibleRoad).
TByComponent ComponentRoad(opj_codec_t* Codec, const opj_image_t& Header)
{
    TByComponent Road;
    if (Header.numcomps < 2)
        return Road;
    opj_codestream_info_v2_t* Info = opj_get_cstr_info(Codec);
    if (Info == nullptr)
        return Road;
    const opj_tile_info_v2_t& Tile = Info->m_default_tile_info;
    bool Exact = Tile.mct == 0;
    if (Tile.mct == 1 && Header.numcomps >= 3 && Tile.tccp_info != nullptr) {
        Exact = true;
        for (uint32_t C = 0; C < 3; ++C)
            Exact = Exact && Tile.tccp_info[C].qmfbid == 1 && Header.comps[C].prec < 31 &&
                    Header.comps[C].dx == Header.comps[0].dx && Header.comps[C].dy == Header.comps[0].dy;
        Road.Joined = 3;
        Road.Wide = {3, 1, 0};
    }
    opj_destroy_cstr_info(&Info);
    Road.One = Exact;
    return Road;
}

// The components the irreversible colour transform joins, one at a time,
// for areas whose three planes do not fit (the least area's own stream
// reaches a step or two of the largest code blocks past it). The library
// turns floats and rounds each sample once, after its transform; a
// component decoded alone comes rounded, before ours. So each is decoded
// declared signed and as wide as the library takes (31 bits), its step
// sizes a power of two larger: the library then hands back its float
// times that power, exact wherever the float has no finer bits. Twice:
// with as few guard bits as the quantization allows, for a range of two
// or four times the component's with one or two guard bits (exact for
// 8-bit floats of 2 or 4 and more; without a guard bit, the component's
// range alone, and a sample past it finds no road), then with as many,
// for the floats the first pass rounded (exact down to 2^-6 or 2^-5).
// Nothing smaller is rounded, and its last bits have not been seen to move
// the transform's sum across a rounding edge. None for samples of more
// than 16 bits.
TByComponent IrreversibleRoad(opj_codec_t* Codec, const opj_image_t& Header, const TJ2kAreaStreams& Cutter)
{
    TByComponent Road;
    if (Header.numcomps < 3)
        return Road;
    opj_codestream_info_v2_t* Info = opj_get_cstr_info(Codec);
    if (Info == nullptr)
        return Road;
    const opj_tile_info_v2_t& Tile = Info->m_default_tile_info;
    bool Separable = Tile.mct == 1 && Tile.tccp_info != nullptr;
    uint32_t Precision = 0;
    for (uint32_t C = 0; C < 3 && Separable; ++C) {
        const opj_image_comp_t& Comp = Header.comps[C];
        Separable = Tile.tccp_info[C].qmfbid == 0 && Comp.prec >= 1 && Comp.prec <= 16 &&
                    Comp.dx == Header.comps[0].dx && Comp.dy == Header.comps[0].dy;
        Precision = std::max(Precision, Comp.prec);
    }
    opj_destroy_cstr_info(&Info);
    const TJ2kQuantization::TShifts Shifts = Cutter.StepShifts(3);
    if (!Separable || Shifts.Least > 0 || Shifts.Least > Shifts.Most)
        return Road;
    const int32_t Bits = 31 - int32_t(Precision);
    Road.One = true;
    Road.Joined = 3;
    Road.Irreversible = true;
    Road.Wide = {3, Bits, Shifts.Least};
    Road.Fine = {3, Bits, Shifts.Most};
    return Road;
}

// The components decoded one at a time, their samples of an area.
struct TComponentParts {
    std::vector<std::vector<int32_t>> Samples;
    std::vector<opj_image_comp_t> Comps;
    opj_image_t Image{};
};

// Component C of the Count of the code stream Stream, decoded whole alone
// at Factor halvings: its samples of the area [X0, X1) x [Y0, Y1), row
// after row, into Samples, and the component as the library declares it,
// its size that of the area, in Got (its data not kept).
bool DecodeComponent(const std::vector<uint8_t>& Stream, int32_t Factor, uint32_t Count, uint32_t C, int64_t X0,
                     int64_t Y0, int64_t X1, int64_t Y1, TDecodeOutput& Output, bool& Cut,
                     std::vector<int32_t>& Samples, opj_image_comp_t& Got)
{
    TDecoder D(Stream.data(), Stream.size(), Output);
    if (!D.ReadHeader() || D.Image->numcomps != Count ||
        (Factor > 0 && !opj_set_decoded_resolution_factor(D.Codec, OPJ_UINT32(Factor))) ||
        !opj_set_decoded_components(D.Codec, 1, &C, OPJ_FALSE))
        return false;
    D.Bytes.Ended = false;
    if (!opj_decode(D.Codec, D.Stream, D.Image))
        return false;
    Cut = Cut || D.Bytes.Ended || D.Bytes.Corrupt;
    // The library keeps the decoded component only.
    opj_image_t One = *D.Image;
    One.numcomps = 1;
    if (D.Image->numcomps != 1)
        One.comps = D.Image->comps + C;
    opj_image_t Part{};
    std::vector<opj_image_comp_t> PartComps;
    if (!PartOf(One, Factor, X0, Y0, X1, Y1, Part, PartComps))
        return false;
    Got = PartComps[0];
    const int64_t Step = int64_t(Got.dx) << Factor;
    const size_t Width = size_t(CeilDiv(X1, Step) - CeilDiv(X0, Step));
    Samples.resize(Width * Got.h);
    for (uint32_t Y = 0; Y < Got.h; ++Y)
        std::memcpy(Samples.data() + Y * Width, Got.data + int64_t(Y) * Got.w, Width * sizeof(int32_t));
    Got.w = OPJ_UINT32(Width);
    Got.data = nullptr;
    return true;
}

// A sample decoded of a component declared Precision bits wide, signed, at
// the edge of that range: the library may have clipped it.
bool AtEdge(int32_t Sample, uint32_t Precision)
{
    const int64_t Edge = (int64_t(1) << (Precision - 1)) - 1;
    return Sample >= Edge || Sample <= -Edge;
}

// Where the components of an area decoded one at a time come from: the
// code stream of Cutter's Area, written into Stream with one component's
// data at a time (Data: the file, whose pages the copy read go back).
struct TAreaSource {
    const TJ2kAreaStreams& Cutter;
    TJ2kAreaStreams::TArea Area;
    std::vector<uint8_t>& Stream;
    const uint8_t* Data;
    size_t Size;

    bool Write(uint32_t Component, const TJ2kDeclared& Declared, TDecodeOutput& Output)
    {
        if (!Cutter.Write(Area, Stream, Declared, int32_t(Component)))
            return false;
        Output.DropInput(Data, Size);
        return true;
    }
};

// A float of 24 bits is decoded exactly where it comes to 2^23 or more.
constexpr int32_t ExactFrom = int32_t(1) << 23;

// Component C of those the irreversible transform joins, decoded as
// Road.Wide has it (Samples, declared Got): each sample's float, its bits
// in Samples, and where the first pass rounded any, decoded again from
// Source.Stream redeclared as Road.Fine has it. Beyond: a sample at the
// edge of the wide pass's range (a picture no area road reads right).
bool IrreversibleFloats(TAreaSource& Source, int32_t Factor, const opj_image_t& Header, const TByComponent& Road,
                        uint32_t C, int64_t X0, int64_t Y0, int64_t X1, int64_t Y1, TDecodeOutput& Output, bool& Cut,
                        std::vector<int32_t>& Samples, const opj_image_comp_t& Got, bool& Beyond)
{
    if (Got.prec != Header.comps[C].prec + uint32_t(Road.Wide.Bits))
        return false;
    bool Rounded = false;
    const int32_t Scale = Road.Wide.Bits + Road.Wide.StepShift;
    for (int32_t& V : Samples) {
        if (AtEdge(V, Got.prec)) {
            Beyond = true;
            return false;
        }
        Rounded = Rounded || (V < ExactFrom && V > -ExactFrom);
        V = std::bit_cast<int32_t>(std::ldexp(float(V), -Scale));
    }
    if (!Rounded || Road.Fine.StepShift <= Road.Wide.StepShift)
        return true;
    // The samples whose floats the first pass rounded, again with finer
    // steps where they are within its range.
    std::vector<int32_t> Fine;
    opj_image_comp_t Again{};
    if (!Source.Cutter.Redeclare(Source.Area, Source.Stream, Road.Fine) ||
        !DecodeComponent(Source.Stream, Factor, Header.numcomps, C, X0, Y0, X1, Y1, Output, Cut, Fine, Again) ||
        Fine.size() != Samples.size())
        return false;
    const int32_t FineScale = Road.Fine.Bits + Road.Fine.StepShift;
    for (size_t I = 0; I < Fine.size(); ++I)
        if (!AtEdge(Fine[I], Again.prec))
            Samples[I] = std::bit_cast<int32_t>(std::ldexp(float(Fine[I]), -FineScale));
    return true;
}

// The irreversible transform over the three components' floats (their
// bits in Samples), as a decode of all components applies it: the
// library's sums in floats, in this order, each step rounded (as its
// x86-64 build has them, and ours: no fused multiply-add), rounded to the
// nearest, the level shift and the clip.
void IrreversibleTransform(const opj_image_t& Header, TComponentParts& Parts)
{
    int32_t* Y = Parts.Samples[0].data();
    int32_t* Cb = Parts.Samples[1].data();
    int32_t* Cr = Parts.Samples[2].data();
    int64_t Low[3], High[3], Shift[3];
    for (size_t C = 0; C < 3; ++C) {
        const opj_image_comp_t& Declared = Header.comps[C];
        Shift[C] = Declared.sgnd ? 0 : int64_t(1) << (Declared.prec - 1);
        Low[C] = Declared.sgnd ? -(int64_t(1) << (Declared.prec - 1)) : 0;
        High[C] = Low[C] + (int64_t(1) << Declared.prec) - 1;
    }
    for (size_t I = 0, N = Parts.Samples[0].size(); I < N; ++I) {
        const float L = std::bit_cast<float>(Y[I]), U = std::bit_cast<float>(Cb[I]), V = std::bit_cast<float>(Cr[I]);
        const float ToRed = V * 1.402f, ToBlue = U * 1.772f;
        const float FromBlue = U * 0.34413f, FromRed = V * 0.71414f;
        const float R = L + ToRed;
        const float G = L - FromBlue - FromRed;
        const float B = L + ToBlue;
        Y[I] = int32_t(std::clamp(int64_t(std::lrint(R)) + Shift[0], Low[0], High[0]));
        Cb[I] = int32_t(std::clamp(int64_t(std::lrint(G)) + Shift[1], Low[1], High[1]));
        Cr[I] = int32_t(std::clamp(int64_t(std::lrint(B)) + Shift[2], Low[2], High[2]));
    }
}

// The area [X0, X1) x [Y0, Y1) of Source's code stream, decoded whole one
// component at a time at Factor halvings, the stream holding that
// component's data alone (the joined ones declared as Road.Wide has
// them), each component's samples of the area kept, and the colour
// transform and the level shift applied as a decode of all components
// does; Header gives the components as the file declares them. Beyond:
// as IrreversibleFloats has it.
bool DecodeByComponents(TAreaSource& Source, int32_t Factor, const opj_image_t& Header, const TByComponent& Road,
                        int64_t X0, int64_t Y0, int64_t X1, int64_t Y1, TDecodeOutput& Output, bool& Cut,
                        TComponentParts& Parts, bool& Beyond)
{
    const uint32_t Count = Header.numcomps;
    Parts.Samples.assign(Count, {});
    Parts.Comps.assign(Header.comps, Header.comps + Count);
    for (uint32_t C = 0; C < Count; ++C) {
        opj_image_comp_t Got{};
        if (!Source.Write(C, Road.Wide, Output) ||
            !DecodeComponent(Source.Stream, Factor, Count, C, X0, Y0, X1, Y1, Output, Cut, Parts.Samples[C], Got) ||
            Parts.Samples[C].size() != Parts.Samples[0].size())
            return false;
        if (Road.Irreversible && C < Road.Joined &&
            !IrreversibleFloats(Source, Factor, Header, Road, C, X0, Y0, X1, Y1, Output, Cut, Parts.Samples[C], Got,
                                Beyond))
            return false;
        opj_image_comp_t& Comp = Parts.Comps[C];
        Comp.w = Got.w;
        Comp.h = Got.h;
        Comp.x0 = Got.x0;
        Comp.y0 = Got.y0;
        Comp.factor = OPJ_UINT32(Factor);
    }
    if (Road.Irreversible) {
        if (Road.Joined != 3)
            return false;
        IrreversibleTransform(Header, Parts);
    } else if (Road.Joined == 3) {
        // The transform's values, then the level shift and the clip to each
        // component's range.
        int32_t* Y = Parts.Samples[0].data();
        int32_t* Cb = Parts.Samples[1].data();
        int32_t* Cr = Parts.Samples[2].data();
        for (size_t I = 0, N = Parts.Samples[0].size(); I < N; ++I) {
            const int32_t G = Y[I] - ((Cb[I] + Cr[I]) >> 2);
            const int32_t R = Cr[I] + G, B = Cb[I] + G;
            Y[I] = R;
            Cb[I] = G;
            Cr[I] = B;
        }
        for (size_t C = 0; C < 3; ++C) {
            const opj_image_comp_t& Declared = Header.comps[C];
            const int64_t Shift = Declared.sgnd ? 0 : int64_t(1) << (Declared.prec - 1);
            const int64_t Low = Declared.sgnd ? -(int64_t(1) << (Declared.prec - 1)) : 0;
            const int64_t High = Low + (int64_t(1) << Declared.prec) - 1;
            for (int32_t& V : Parts.Samples[C])
                V = int32_t(std::clamp(int64_t(V) + Shift, Low, High));
        }
    }
    for (uint32_t C = 0; C < Count; ++C)
        Parts.Comps[C].data = Parts.Samples[C].data();
    Parts.Image = Header;
    Parts.Image.x0 = OPJ_UINT32(X0);
    Parts.Image.y0 = OPJ_UINT32(Y0);
    Parts.Image.x1 = OPJ_UINT32(X1);
    Parts.Image.y1 = OPJ_UINT32(Y1);
    Parts.Image.comps = Parts.Comps.data();
    return true;
}

// The next edge after Start of areas Span apart, at Shift past each
// multiple of Span, within Limit.
int64_t ShiftedEdge(int64_t Start, int64_t Limit, int64_t Span, int64_t Shift)
{
    const int64_t From = Start - Shift;
    int64_t Next = (From >= 0 ? From / Span : -((-From + Span - 1) / Span)) * Span + Shift;
    while (Next <= Start)
        Next += Span;
    return std::min(Limit, Next);
}

// How a tiled picture whose tiles must be decoded whole (high-throughput
// code blocks) is read within the room: areas one row of tiles high and
// Tiles tiles wide (Across: the whole row), as many as fit; Tiles 0 when
// not even one tile does.
struct TTileWindows {
    int64_t Tiles = 0;
    int64_t Across = 0;
};

// The planes of [0, Width) x [0, Height) of the reference grid at Factor
// halvings, each component's sides one sample more (wherever the area
// lies, it has no more samples than that).
int64_t PlanesOver(const opj_image_t& Header, int32_t Factor, int64_t Width, int64_t Height)
{
    int64_t Bytes = 0;
    for (uint32_t C = 0; C < Header.numcomps; ++C) {
        const int64_t Sx = int64_t(Header.comps[C].dx) << Factor, Sy = int64_t(Header.comps[C].dy) << Factor;
        Bytes += (CeilDiv(Width, Sx) + 1) * (CeilDiv(Height, Sy) + 1) * 4;
    }
    return Bytes;
}

// The widest areas of whole tiles whose decode fits the room: the area's
// planes, and beside them what the library holds for the one tile it
// decodes at a time (its planes and half again of work, and its state of
// the largest tile's code blocks and precincts). A window narrower than
// the picture starts on a whole byte of one-bit rows.
TTileWindows WholeTileAreas(const opj_image_t& Header, int32_t Factor, const TTileRows& Tiles,
                            const TJ2kLayout& Whole, const TJpeg2000Request& Request)
{
    TTileWindows Found;
    const int64_t Right = Header.x1, Bottom = Header.y1;
    const int64_t Height = std::min(Tiles.Height, Bottom - int64_t(Header.y0));
    Found.Across = CeilDiv(Right - Tiles.X0, Tiles.Width) - (int64_t(Header.x0) - Tiles.X0) / Tiles.Width;
    const int64_t Tile = PlanesOver(Header, Factor, std::min(Tiles.Width, Right - int64_t(Header.x0)), Height);
    const int64_t Beside = Tile * 3 / 2 + Jpeg2000TileStateBytes(Request.TileBlocks, Request.TilePrecincts);
    // The whole row, then a power of two of tiles, fewer each time.
    std::vector<int64_t> Tries = {Found.Across};
    for (int64_t N = int64_t(std::bit_floor(uint64_t(Found.Across))); N >= 1; N /= 2)
        if (N < Found.Across)
            Tries.push_back(N);
    for (const int64_t N : Tries) {
        const int64_t Span = N * Tiles.Width;
        const int64_t Width = std::min(Span, Right - int64_t(Header.x0));
        if (PlanesOver(Header, Factor, Width, Height) + Beside > Request.Budget.Room)
            continue;
        // Windows Span apart after the first start where the first does
        // and every Span is whole bytes of one-bit rows.
        const int64_t Second = ShiftedEdge(Header.x0, Right, Span, Tiles.X0);
        if (N < Found.Across && Whole.OneBit &&
            ((CeilDiv(Second, Whole.StepX) - CeilDiv(Header.x0, Whole.StepX)) % 8 != 0 ||
             Span % (8 * Whole.StepX) != 0))
            continue;
        Found.Tiles = N;
        break;
    }
    return Found;
}

// The picture by areas, each the library's decode of one area (see
// TJpeg2000PlaneBudget); the answer is made from the first area's
// components.
// - A tiled picture gets a decoder per band of rows, which skips the tiles
//   above it by their lengths; where the tiles must be decoded whole
//   (high-throughput code blocks) and a band is thinner than a row of
//   tiles, the bands are a row of tiles each, or where such a row does not
//   fit the room, windows of a few whole tiles of the row, each with a
//   decoder of its own (WholeTileAreas).
// - A one-tile picture has its areas (bands of whole rows, or windows
//   where a band would be thin: the library decodes more of the coarser
//   code blocks around a flat area) decoded one after another by one
//   decoder, made again every few areas, as Jpeg2000AreaPlan has them.
//   Each call of the library parses every packet of the code stream it
//   decodes, and a new decoder builds its state of every code block: 18
//   and 35 ms in a 1 G-sample tile, where a sample costs 24 ns. So where
//   the code stream can be cut (TJ2kAreaStreams), each group of areas a
//   decoder goes over gets a code stream of its own, the group's code
//   blocks with a margin, and the time a sample stays that of a small
//   tile however large the tile; else the decoder goes over the whole
//   file, and the areas are as large as the room beside the tile's state
//   allows.
// - A one-tile JP2 picture whose palette or channel definitions change the
//   components gets a decoder per band.
bool DecodeBands(TDecoder& D, const uint8_t* Data, size_t Size, int32_t Factor, const TJpeg2000Request& Request,
                 TJpeg2000Answer& A, TDecodeOutput& Output, bool& Cut)
{
    // The header's components copied: D's own go when it is read again.
    const std::vector<opj_image_comp_t> HeaderComps(D.Image->comps, D.Image->comps + D.Image->numcomps);
    opj_image_t Header = *D.Image;
    Header.comps = const_cast<opj_image_comp_t*>(HeaderComps.data());
    TTileRows Tiles;
    {
        opj_codestream_info_v2_t* Info = opj_get_cstr_info(D.Codec);
        if (Info == nullptr)
            return false;
        Tiles.Many = Info->tw * Info->th > 1;
        Tiles.X0 = Info->tx0;
        Tiles.Y0 = Info->ty0;
        Tiles.Width = Info->tdx;
        Tiles.Height = Info->tdy;
        opj_destroy_cstr_info(&Info);
    }
    if (Tiles.Many && (Tiles.Height < 1 || Tiles.Width < 1))
        return false;
    // The planes one grid row costs, and the rows a band may have.
    const int64_t Planes = J2kPlaneBytes(Header, Factor, Request.MaxBytes);
    const int64_t GridRows = int64_t(Header.y1) - Header.y0, GridColumns = int64_t(Header.x1) - Header.x0;
    TJ2kLayout Whole;
    if (Planes <= 0 || GridRows < 1 || GridColumns < 1 || !J2kChooseLayout(Header, Factor, Whole))
        return false;
    const int64_t PerRow = std::max<int64_t>(Planes / GridRows, 1);
    const int64_t Align = GridAlign(Header, Factor, 1);
    int64_t AlignX = GridAlign(Header, Factor, 0);
    if (Align == 0)
        return false;
    // One-bit windows start on a whole byte of the picture's rows.
    if (Whole.OneBit && AlignX > 0)
        AlignX = CeilDiv(Header.x0, Whole.StepX) % 8 == 0 ? Lcm(AlignX, 8 * Whole.StepX) : 0;
    const bool Reuse = !Tiles.Many && !ChangesComponents(Data, Size);
    // A one-tile picture whose code stream can be cut has each area decoded
    // from a code stream of its own, its state the area's.
    TJ2kAreaStreams Cutter;
    bool Cutting = Reuse && Cutter.Read(Data, Size, Jpeg2000CutIndexBytes(Request.Budget));
    // A code stream that no decode of the library reads is the file's
    // fault on every road: told so now, not after the library was asked
    // for each area of it, nor as too large where its blocks would have
    // had to be cut.
    if (Reuse && !Cutting && Cutter.Damaged())
        return false;
    // No way within the bound: the program's failure, not the file's.
    const auto BeyondMemory = [&] {
        A.BeyondMemory = 1;
        PutAnswer(Output, A);
        return false;
    };
    // High-throughput code blocks are decoded only where the library
    // decodes a tile, or an area's own code stream, whole.
    const bool HighThroughput = Cutting ? Cutter.HighThroughput() : HighThroughputBlocks(D.Codec);
    const int64_t WindowRows = std::max<int64_t>(Request.Budget.WindowRows, 1) * Whole.StepY;
    const bool CanWindow = Reuse && AlignX > 0 && AlignX <= (int64_t(1) << 30);
    // The areas of AreaPlanes: bands of whole rows, or windows where a band
    // would be thin (the library decodes more of the coarser code blocks
    // around a flat area).
    struct TShape {
        int64_t Rows = 0, Columns = 0;
        bool Windows = false;
    };
    const auto Shape = [&](int64_t AreaPlanes) {
        TShape S{AreaPlanes / PerRow, GridColumns, false};
        S.Windows = CanWindow && S.Rows < WindowRows && S.Rows < GridRows;
        if (S.Windows) {
            S.Rows = WindowRows;
            // A group's own code stream has a margin around each window,
            // which the library decodes too: square windows keep it least.
            if (Cutting) {
                const double Samples = double(AreaPlanes) / double(Planes) * double(GridRows) * double(GridColumns);
                S.Rows = std::max(S.Rows, int64_t(std::sqrt(Samples)) / Align * Align);
            }
            const double PerColumn = double(Planes) / double(GridColumns) * double(S.Rows) / double(GridRows);
            S.Columns = int64_t(std::min(double(GridColumns), double(AreaPlanes) / PerColumn));
        } else if (Reuse && S.Rows < GridRows) {
            // Bands of a power of two of rows split fewer of the coarser
            // code blocks, which every band they reach into decodes again.
            int64_t Even = Align;
            while (Even * 2 <= S.Rows)
                Even *= 2;
            S.Rows = Even;
        }
        return S;
    };
    TJpeg2000AreaPlan Plan{Request.Budget.Band, 1};
    // High-throughput areas: edges Span apart at Shift past the step's
    // multiples, so that an area's code stream, decoded whole, reaches a
    // step past it at most; bands, or square windows where no band fits.
    struct TWholeAreas {
        bool Windows = false;
        int64_t SpanX = 0, SpanY = 0, ShiftX = 0, ShiftY = 0;
    } WholeAreas;
    const bool DecodedWhole = Cutting && HighThroughput;
    TByComponent ByComponent;
    if (DecodedWhole) {
        const int64_t Step = Cutter.Step();
        ByComponent = ComponentRoad(D.Codec, Header);
        const auto Shift = [&](int64_t Align) { return CeilDiv(Cutter.Margin(), Align) * Align; };
        // The most an area's decode holds: its code stream's state, its data
        // twice, and its planes with the library's work beside them (where
        // the components are decoded one at a time, one component's data
        // and plane, beside the area's samples of each).
        const auto Cost = [&](int64_t X0, int64_t Y0, int64_t X1, int64_t Y1) {
            const TJ2kAreaStreams::TArea R = Cutter.Around(X0, Y0, X1, Y1);
            const TJ2kAreaStreams::TWeight W = Cutter.Weigh(R.X0, R.Y0, R.X1, R.Y1);
            const int64_t Reduced = int64_t(1) << Factor;
            const auto SamplesOf = [&](int64_t L, int64_t T, int64_t Ri, int64_t B) {
                return (CeilDiv(Ri, Reduced) - CeilDiv(L, Reduced)) * (CeilDiv(B, Reduced) - CeilDiv(T, Reduced));
            };
            const int64_t Samples = SamplesOf(R.X0, R.Y0, R.X1, R.Y1);
            // (The irreversible transform's second pass holds one more.)
            const int64_t Components = int64_t(Header.numcomps) + (ByComponent.Irreversible ? 1 : 0);
            const int64_t Planes = ByComponent.One
                                       ? Samples * 4 * 3 / 2 + SamplesOf(X0, Y0, X1, Y1) * Components * 4
                                       : Samples * Components * 4 * 3 / 2;
            return Jpeg2000TileStateBytes(W.Counts.Blocks, W.Counts.Precincts) +
                   2 * (ByComponent.One ? W.MostComponentBytes : W.DataBytes) + Planes;
        };
        const int64_t Left = Request.Budget.Room - Cutter.Bytes();
        // The largest span (in steps, a multiple of the alignment) whose
        // every area fits.
        const auto Fits = [&](bool Windows, int64_t SpanX, int64_t SpanY, int64_t ShiftX, int64_t ShiftY) {
            for (int64_t Y = Header.y0, Y1; Y < int64_t(Header.y1); Y = Y1) {
                Y1 = ShiftedEdge(Y, Header.y1, SpanY, ShiftY);
                for (int64_t X = Header.x0, X1; X < int64_t(Header.x1); X = X1) {
                    X1 = Windows ? ShiftedEdge(X, Header.x1, SpanX, ShiftX) : int64_t(Header.x1);
                    if (Cost(X, Y, X1, Y1) > Left)
                        return false;
                }
            }
            return true;
        };
        const auto Search = [&] {
            bool Found = false;
            for (const bool Windows : {false, true}) {
                if (Windows && !CanWindow)
                    break;
                const int64_t UnitY = Lcm(Step, Align), UnitX = Windows ? Lcm(Step, AlignX) : 1;
                for (int64_t N = 1; !Found || N * UnitY < GridRows + UnitY; N *= 2) {
                    const TWholeAreas Try{Windows, N * UnitX, N * UnitY, Shift(Windows ? AlignX : 1), Shift(Align)};
                    if (!Fits(Windows, Try.SpanX, Try.SpanY, Try.ShiftX, Try.ShiftY))
                        break;
                    WholeAreas = Try;
                    Found = true;
                }
                if (Found)
                    break;
            }
            return Found;
        };
        bool Found = Search();
        // Components the irreversible transform joins, whose three planes of
        // an area's stream do not fit (the least area's stream reaches a
        // step or two past it): one at a time, each twice.
        if (!Found && !ByComponent.One) {
            ByComponent = IrreversibleRoad(D.Codec, Header, Cutter);
            Found = ByComponent.One && Search();
        }
        if (!Found)
            return BeyondMemory();
    } else if (Cutting) {
        // A decoder goes on over a group of areas of its own code stream, as
        // over a tile: the group's state weighed for areas of the largest
        // shape the room allows, with their margins, and where that state
        // leaves no room for so large an area (code blocks or precincts so
        // small that the state outweighs the planes), for areas half as
        // large, down to the least worth a decode.
        TJpeg2000PlaneBudget Room = Request.Budget;
        Room.Room -= Cutter.Bytes();
        const int64_t Edge = 2 * (Cutter.Margin() + Cutter.Step());
        const int64_t Least = Jpeg2000LeastArea(Planes, Room);
        Plan = {};
        for (int64_t Most = Jpeg2000AreaPlan(0, 0, Planes, PerRow * Whole.StepY, Room).AreaPlanes;
             Most >= Least && Plan.AreaPlanes == 0; Most /= 2) {
            const TShape Largest = Shape(Most);
            Plan = Jpeg2000AreaPlanFor(
                [&](int32_t Areas) {
                    const TJ2kAreaStreams::TWeight W =
                        Largest.Windows
                            ? Cutter.Weigh(Header.x0, Header.y0, Header.x0 + Areas * Largest.Columns + Edge,
                                           Header.y0 + Largest.Rows + Edge)
                            : Cutter.Weigh(Header.x0, Header.y0, Header.x1, Header.y0 + Areas * Largest.Rows + Edge);
                    return TJpeg2000StreamState{W.Counts.Blocks, W.Counts.Precincts, W.DataBytes};
                },
                Planes, PerRow * Whole.StepY, Room);
            Plan.AreaPlanes = std::min(Plan.AreaPlanes, Most);
        }
        // Where the copies of the data leave no room, the file is decoded
        // as it is.
        Cutting = Plan.AreaPlanes > 0;
    }
    if (Reuse && !Cutting) {
        Plan = Jpeg2000AreaPlan(Request.TileBlocks, Request.TilePrecincts, Planes, PerRow * Whole.StepY,
                                Request.Budget);
        if (Plan.AreaPlanes < 1)
            return BeyondMemory();
    }
    const TShape Chosen = DecodedWhole ? TShape{} : Shape(Plan.AreaPlanes);
    int64_t Rows = Chosen.Rows;
    const int64_t Columns = Chosen.Columns;
    bool Windows = DecodedWhole ? WholeAreas.Windows : Chosen.Windows;
    // Else only whole tiles are decoded whole: a tiled picture whose band
    // is thinner than a row of tiles is decoded a row of tiles at a time,
    // or some tiles of a row at a time, whichever fits the room.
    TTileWindows TileWindows;
    if (HighThroughput && !Cutting && Tiles.Many && Tiles.Height > Rows) {
        TileWindows = WholeTileAreas(Header, Factor, Tiles, Whole, Request);
        if (TileWindows.Tiles < 1)
            return BeyondMemory();
        Rows = Tiles.Height;
        Windows = TileWindows.Tiles < TileWindows.Across;
    }
    if (HighThroughput && !Cutting && !(Tiles.Many && Tiles.Height <= Rows))
        return BeyondMemory();
    const auto NextRow = [&](int64_t Top) {
        return DecodedWhole ? ShiftedEdge(Top, Header.y1, WholeAreas.SpanY, WholeAreas.ShiftY)
                            : BandEnd(Header, Tiles, Top, Rows, Align);
    };
    const auto NextColumn = [&](int64_t Left) {
        if (TileWindows.Tiles > 0)
            return ShiftedEdge(Left, Header.x1, TileWindows.Tiles * Tiles.Width, Tiles.X0);
        return DecodedWhole ? ShiftedEdge(Left, Header.x1, WholeAreas.SpanX, WholeAreas.ShiftX)
                            : AlignedEnd(Left, Header.x1, Columns, AlignX);
    };
    opj_image_t Part{};
    std::vector<opj_image_comp_t> PartComps;
    TComponentParts Parts;
    TRowsOut Out(Output, A);
    std::vector<uint8_t> AreaStream;
    TJ2kAreaStreams::TArea StreamArea;
    // The code stream of a group of areas (the next few windows of a band,
    // or bands) and its decoder.
    std::unique_ptr<TDecoder> Group;
    int64_t GroupBottom = 0, GroupRight = 0;
    TJ2kLayout First;
    int32_t At = 0;
    int32_t ByOneTileDecoder = 0;
    int64_t Areas = 0;
    for (int64_t Top = Header.y0; Top < int64_t(Header.y1);) {
        const int64_t End = NextRow(Top);
        int32_t Count = -1;
        for (int64_t Left = Header.x0; Left < int64_t(Header.x1); ++Areas) {
            const int64_t Right = Windows ? NextColumn(Left) : Header.x1;
            std::unique_ptr<TDecoder> Own;
            TDecoder* Band = &D;
            if (Cutting) {
                // A group's code stream reaches past its areas by the
                // wavelet's margin, its edges on the code blocks' grid.
                if (!Group || Top >= GroupBottom || Left >= GroupRight) {
                    GroupBottom = End;
                    GroupRight = Right;
                    for (int32_t K = 1; !DecodedWhole && K < Plan.AreasPerDecoder; ++K) {
                        if (Windows && GroupRight < int64_t(Header.x1))
                            GroupRight = NextColumn(GroupRight);
                        else if (!Windows && GroupBottom < int64_t(Header.y1))
                            GroupBottom = NextRow(GroupBottom);
                    }
                    Group.reset();
                    StreamArea = Cutter.Around(Left, Top, GroupRight, GroupBottom);
                    // Components decoded one at a time have a code stream
                    // and a decoder each.
                    if (!ByComponent.One) {
                        if (!Cutter.Write(StreamArea, AreaStream))
                            return false;
                        // The file's pages the copy read stay in the file.
                        Output.DropInput(Data, Size);
                        Group = std::make_unique<TDecoder>(AreaStream.data(), AreaStream.size(), Output);
                        if (!Group->ReadHeader() ||
                            (Factor > 0 && !opj_set_decoded_resolution_factor(Group->Codec, OPJ_UINT32(Factor))))
                            return false;
                    }
                }
                Band = Group.get();
            } else if (Reuse && ++ByOneTileDecoder > Plan.AreasPerDecoder) {
                if (!D.Reopen(Factor))
                    return false;
                ByOneTileDecoder = 1;
            } else if (!Reuse) {
                Own = std::make_unique<TDecoder>(Data, Size, Output);
                Band = Own.get();
                if (!Band->ReadHeader() ||
                    (Factor > 0 && !opj_set_decoded_resolution_factor(Band->Codec, OPJ_UINT32(Factor))))
                    return false;
            }
            const opj_image_t* Image = nullptr;
            if (Band == nullptr) {
                bool Beyond = false;
                TAreaSource Source{Cutter, StreamArea, AreaStream, Data, Size};
                if (!DecodeByComponents(Source, Factor, Header, ByComponent, Left, Top, Right, End, Output, Cut, Parts,
                                        Beyond))
                    return Beyond ? BeyondMemory() : false;
                Parts.Image.color_space = Header.color_space;
                Image = &Parts.Image;
            } else {
                Band->Bytes.Ended = false;
                if (DecodedWhole) {
                    // The area's own code stream whole, the area taken from it.
                    if (!opj_decode(Band->Codec, Band->Stream, Band->Image))
                        return false;
                } else if (!opj_set_decode_area(Band->Codec, Band->Image, OPJ_INT32(Left), OPJ_INT32(Top),
                                                OPJ_INT32(Right), OPJ_INT32(End)) ||
                           !opj_decode(Band->Codec, Band->Stream, Band->Image)) {
                    return false;
                }
                Cut = Cut || Band->Bytes.Ended || Band->Bytes.Corrupt;
                // A one-tile picture's decoder reads the code stream with its
                // first area after each start; a band's own decoder reads on to
                // the end.
                if (!Reuse && !opj_end_decompress(Band->Codec, Band->Stream))
                    return false;
                // An area's own code stream is bare: the colour space is the
                // file's.
                if (Cutting)
                    Band->Image->color_space = Header.color_space;
                Image = Band->Image;
                if (DecodedWhole) {
                    if (!PartOf(*Band->Image, Factor, Left, Top, Right, End, Part, PartComps))
                        return false;
                    Image = &Part;
                }
            }
            TJ2kLayout Layout;
            if (!J2kChooseLayout(*Image, Factor, Layout))
                return false;
            if (Areas == 0) {
                // The whole picture's rows, on the steps the components came
                // with.
                First = Layout;
                First.Width = CeilDiv(Header.x1, Layout.StepX) - CeilDiv(Header.x0, Layout.StepX);
                First.Height = CeilDiv(Header.y1, Layout.StepY) - CeilDiv(Header.y0, Layout.StepY);
                if ((Windows && Layout.StepX != Whole.StepX) || First.Height < 1 || First.Height > INT32_MAX ||
                    J2kRowLength(First) > (Request.MaxBytes - 2 * int64_t(RowSlack)) / First.Height)
                    return false;
                Describe(First, *Image, A);
                PutAnswer(Output, A);
                if (!Out.Open(false))
                    return false;
            }
            // The area's columns within the picture's rows.
            const int64_t Column = CeilDiv(Left, First.StepX) - CeilDiv(Header.x0, First.StepX);
            TJ2kLayout Same = Layout;
            Same.Width = First.Width;
            if (!SameRows(Same, First) || Layout.Width != CeilDiv(Right, First.StepX) - CeilDiv(Left, First.StepX) ||
                Column + Layout.Width > First.Width)
                return false;
            // Every window of a band has the band's rows.
            const int32_t Height = int32_t(std::min<int64_t>(Layout.Height, int64_t(A.Height) - At));
            if (Count >= 0 && Height != Count)
                return false;
            Count = Height;
            TJ2kPlane Planes[3];
            TJ2kPlane AlphaPlane;
            if (!MakePlanes(*Image, Layout, Planes, AlphaPlane) ||
                !Out.Put(Layout, Planes, Layout.Alpha >= 0 ? &AlphaPlane : nullptr, 0, Count, At, Column))
                return false;
            Left = Right;
        }
        At += Count;
        Output.Head().Rows = uint64_t(At);
        Top = End;
    }
    return At == A.Height;
}

// One pass: the header, the reduction (Factor, or the request's choice
// when negative), and with a decode the rows. Retry is set when the
// library refused the reduced decode, which the full one may still pass.
bool Pass(const uint8_t* Data, size_t Size, const TJpeg2000Request& Request, int32_t Factor, TDecodeOutput& Output,
          bool& Retry)
{
    Retry = false;
    TDecoder D(Data, Size, Output);
    TJ2kLayout Full;
    if (!D.ReadHeader() || !J2kChooseLayout(*D.Image, 0, Full))
        return false;
    TJpeg2000Answer A;
    A.FullWidth = int32_t(std::min<int64_t>(Full.Width, INT32_MAX));
    A.FullHeight = int32_t(std::min<int64_t>(Full.Height, INT32_MAX));
    A.Resolutions = D.Resolutions();
    if (Factor < 0)
        Factor = std::min(Jpeg2000WantedFactor(Request, Full.Width, Full.Height), A.Resolutions - 1);
    if (Factor > 0 && !opj_set_decoded_resolution_factor(D.Codec, OPJ_UINT32(Factor)))
        Factor = 0;
    TJ2kLayout Layout;
    // Nothing is decoded for a picture the bitmap or the request's bound
    // cannot take: the library would allocate every plane first. A layout
    // of a kind the bitmap takes is refused for its size, the program's
    // bound.
    if (!LayoutWithin(*D.Image, Factor, Request.MaxBytes, Layout)) {
        A.BeyondMemory = J2kChooseLayout(*D.Image, Factor, Layout) ? 1 : 0;
        PutAnswer(Output, A);
        return false;
    }
    Describe(Layout, *D.Image, A);
    A.Answered = 1;
    PutAnswer(Output, A);
    if (!Request.Decode)
        return true;

    if (J2kPlaneBytes(*D.Image, Factor, Request.MaxBytes) > Request.Budget.Whole) {
        bool Cut = false;
        const bool Decoded = DecodeBands(D, Data, Size, Factor, Request, A, Output, Cut);
        A.Cut = Cut ? 1 : 0;
        PutAnswer(Output, A);
        Retry = !Decoded && Factor > 0;
        return Decoded;
    }
    // Only the code stream counts: after it, a JP2 reader looks for further
    // boxes until the data ends, which every whole file does.
    D.Bytes.Ended = false;
    const bool Decoded = opj_decode(D.Codec, D.Stream, D.Image);
    A.Cut = D.Bytes.Ended || D.Bytes.Corrupt ? 1 : 0;
    if (!Decoded || !opj_end_decompress(D.Codec, D.Stream)) {
        Retry = Factor > 0;
        return false;
    }
    // A palette or the channel definitions of a JP2 file change the
    // components while decoding: the layout is chosen again on what came.
    if (!LayoutWithin(*D.Image, Factor, Request.MaxBytes, Layout))
        return false;
    Describe(Layout, *D.Image, A);
    TJ2kPlane Planes[3];
    TJ2kPlane AlphaPlane;
    if (!MakePlanes(*D.Image, Layout, Planes, AlphaPlane))
        return false;
    // The picture is decoded whole: every row is written now.
    TRowsOut Out(Output, A);
    if (!Out.Open(true))
        return false;
    PutAnswer(Output, A);
    if (!Out.Put(Layout, Planes, A.HasAlpha ? &AlphaPlane : nullptr, 0, A.Height, 0, 0))
        return false;
    Output.Head().Rows = uint64_t(A.Height);
    return true;
}

}  // namespace

namespace {
std::atomic<int64_t> WholeBudget{TJpeg2000PlaneBudget{}.Whole};
std::atomic<int64_t> BandBudget{TJpeg2000PlaneBudget{}.Band};
std::atomic<int64_t> RoomBudget{TJpeg2000PlaneBudget{}.Room};
std::atomic<int64_t> WindowRowsBudget{TJpeg2000PlaneBudget{}.WindowRows};
}  // namespace

TJpeg2000PlaneBudget Jpeg2000PlaneBudget()
{
    return {WholeBudget.load(), BandBudget.load(), RoomBudget.load(), WindowRowsBudget.load()};
}

void SetJpeg2000PlaneBudget(const TJpeg2000PlaneBudget& Budget)
{
    WholeBudget = std::max<int64_t>(Budget.Whole, 0);
    BandBudget = std::max<int64_t>(Budget.Band, 1);
    RoomBudget = std::max<int64_t>(Budget.Room, 0);
    WindowRowsBudget = std::max<int64_t>(Budget.WindowRows, 1);
}

int64_t Jpeg2000LeastArea(int64_t Planes, const TJpeg2000PlaneBudget& Budget)
{
    return std::min({int64_t(4) << 20, Budget.Room / 16, Budget.Band, std::max<int64_t>(Planes, 1)});
}

TJpeg2000AreaPlan Jpeg2000AreaPlan(int64_t Blocks, int64_t Precincts, int64_t Planes, int64_t RowPlanes,
                                   const TJpeg2000PlaneBudget& Budget)
{
    return Jpeg2000AreaPlanFor([&](int32_t) { return TJpeg2000StreamState{Blocks, Precincts, 0}; }, Planes,
                               RowPlanes, Budget);
}

TJpeg2000AreaPlan Jpeg2000AreaPlanFor(const std::function<TJpeg2000StreamState(int32_t)>& StateOf, int64_t Planes,
                                      int64_t RowPlanes, const TJpeg2000PlaneBudget& Budget)
{
    const int64_t Least = Jpeg2000LeastArea(Planes, Budget);
    TJpeg2000AreaPlan Best;
    double BestCost = 0;
    for (int32_t Areas = 1; Areas <= 16; Areas *= 2) {
        const TJpeg2000StreamState State = StateOf(Areas);
        const int64_t Left =
            Budget.Room - Jpeg2000TileStateBytes(State.Blocks, State.Precincts) - 2 * State.DataBytes;
        const int64_t Kept = Areas > 1 ? State.Blocks * (64 + 48 * int64_t(Areas)) : 0;
        // A band of whole rows takes seven times its planes, a window ten.
        int64_t Area = (Left - Kept) / 7;
        if (RowPlanes < 1 || Area / RowPlanes < Budget.WindowRows)
            Area = (Left - Kept) / 10;
        Area = std::min({Area, Budget.Band, std::max<int64_t>(Planes, 1)});
        if (Area < Least)
            continue;
        // What each call costs beside its area's samples (the parse of the
        // code stream's packets), and as much again for each new decoder.
        const double Cost = double(Planes) / double(Area) * (1.0 + 1.0 / Areas);
        if (Best.AreaPlanes == 0 || Cost < BestCost) {
            Best = {Area, Areas};
            BestCost = Cost;
        }
    }
    return Best;
}

std::vector<std::string> Jpeg2000JobArgs(const TJpeg2000Request& Request)
{
    return {"jpeg2000",
            Request.Decode ? "1" : "0",
            std::to_string(Request.Scale),
            std::to_string(Request.AskedWidth),
            std::to_string(Request.AskedHeight),
            std::to_string(Request.MaxBytes),
            std::to_string(Request.Budget.Whole),
            std::to_string(Request.Budget.Band),
            std::to_string(Request.Budget.Room),
            std::to_string(Request.Budget.WindowRows),
            std::to_string(Request.TileBlocks),
            std::to_string(Request.TilePrecincts)};
}

bool Jpeg2000JobRequest(int Count, char** Args, TJpeg2000Request& Request)
{
    if (Count != 11)
        return false;
    const auto Number = [&](int I) { return std::strtoll(Args[I], nullptr, 10); };
    Request.Decode = Args[0][0] == '1';
    Request.Scale = int32_t(std::strtol(Args[1], nullptr, 10));
    Request.AskedWidth = int32_t(std::strtol(Args[2], nullptr, 10));
    Request.AskedHeight = int32_t(std::strtol(Args[3], nullptr, 10));
    Request.MaxBytes = Number(4);
    Request.Budget.Whole = Number(5);
    Request.Budget.Band = std::max<int64_t>(Number(6), 1);
    Request.Budget.Room = std::max<int64_t>(Number(7), 0);
    Request.Budget.WindowRows = std::max<int64_t>(Number(8), 1);
    Request.TileBlocks = std::max<int64_t>(Number(9), 0);
    Request.TilePrecincts = std::max<int64_t>(Number(10), 0);
    return Request.MaxBytes > 0;
}

int32_t Jpeg2000WantedFactor(const TJpeg2000Request& Request, int64_t Width, int64_t Height)
{
    switch (Request.Scale) {
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
        return 3;
    case 0:
        break;
    default:
        return 0;
    }
    if (Request.AskedWidth < 1 || Request.AskedHeight < 1)
        return 0;
    // Each halving rounds up, as the library's reduced sizes do.
    int32_t Factor = 0;
    while (Factor < 31) {
        const int64_t Step = int64_t(1) << (Factor + 1);
        if ((Width + Step - 1) / Step < Request.AskedWidth || (Height + Step - 1) / Step < Request.AskedHeight)
            break;
        ++Factor;
    }
    return Factor;
}

bool Jpeg2000DecodeJob(const uint8_t* Data, size_t Size, const TJpeg2000Request& Request, TDecodeOutput& Output)
{
    if (Data == nullptr || Size == 0)
        return false;
    errno = 0;
    bool Retry = false;
    if (Pass(Data, Size, Request, -1, Output, Retry))
        return true;
    // A tile may code fewer resolutions than the main header promised: the
    // full size is read instead.
    return Retry && Pass(Data, Size, Request, 0, Output, Retry);
}
