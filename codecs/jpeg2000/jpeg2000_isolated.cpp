// The JPEG 2000 decode inside the decoding program: OpenJPEG over the
// file's bytes in memory, the planes written as rows into the result file.
// Only OpenJPEG and the standard library: the program links nothing else of
// ours.

#include "codecs/jpeg2000/jpeg2000_isolated.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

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
};

OPJ_SIZE_T ReadBytes(void* Buffer, OPJ_SIZE_T Count, void* User)
{
    auto& M = *static_cast<TMemory*>(User);
    if (M.At >= M.Size) {
        M.Ended = true;
        return OPJ_SIZE_T(-1);  // the library's "end of stream"
    }
    const size_t N = std::min<size_t>(Count, M.Size - M.At);
    std::memcpy(Buffer, M.Data + M.At, N);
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

// Owns what one pass over the bytes holds of the library.
struct TDecoder {
    TMemory Bytes;
    opj_stream_t* Stream = nullptr;
    opj_codec_t* Codec = nullptr;
    opj_image_t* Image = nullptr;

    TDecoder(const uint8_t* Data, size_t Size) { Bytes = TMemory{Data, Size, 0, false}; }
    TDecoder(const TDecoder&) = delete;
    TDecoder& operator=(const TDecoder&) = delete;
    ~TDecoder()
    {
        if (Image)
            opj_image_destroy(Image);
        if (Codec)
            opj_destroy_codec(Codec);
        if (Stream)
            opj_stream_destroy(Stream);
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
        opj_set_warning_handler(Codec, Quiet, nullptr);
        opj_set_error_handler(Codec, Quiet, nullptr);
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

// One pass: the header, the reduction (Factor, or the request's choice
// when negative), and with a decode the rows. Retry is set when the
// library refused the reduced decode, which the full one may still pass.
bool Pass(const uint8_t* Data, size_t Size, const TJpeg2000Request& Request, int32_t Factor, TDecodeOutput& Output,
          bool& Retry)
{
    Retry = false;
    TDecoder D(Data, Size);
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
    // cannot take: the library would allocate every plane first.
    if (!LayoutWithin(*D.Image, Factor, Request.MaxBytes, Layout))
        return false;
    Describe(Layout, *D.Image, A);
    A.Answered = 1;
    PutAnswer(Output, A);
    if (!Request.Decode)
        return true;

    // Only the code stream counts: after it, a JP2 reader looks for further
    // boxes until the data ends, which every whole file does.
    D.Bytes.Ended = false;
    const bool Decoded = opj_decode(D.Codec, D.Stream, D.Image);
    A.Cut = D.Bytes.Ended ? 1 : 0;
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
    for (int32_t I = 0; I < Layout.UsedCount; ++I)
        if (!J2kMakePlane(*D.Image, Layout, Layout.Used[I], Planes[I]))
            return false;
    if (Layout.Alpha >= 0 && !J2kMakePlane(*D.Image, Layout, Layout.Alpha, AlphaPlane))
        return false;
    const int64_t Bytes = A.HasAlpha ? A.AlphaAt + A.AlphaRowLength * A.Height : A.RowLength * A.Height + RowSlack;
    uint8_t* Rows = Output.Reserve(size_t(Bytes), true);
    if (Rows == nullptr)
        return false;
    // The picture is decoded whole: every row is written now, and its pages
    // made in one call cost far less than a fault for each.
    MakePages(Rows, size_t(Bytes));
    PutAnswer(Output, A);
    // The block holds the last row first.
    J2kWriteRows(Layout, Planes, A.HasAlpha ? &AlphaPlane : nullptr, Rows + (A.Height - 1) * A.RowLength,
                 -A.RowLength, A.HasAlpha ? Rows + A.AlphaAt : nullptr, A.AlphaRowLength);
    Output.Head().Rows = uint64_t(A.Height);
    return true;
}

}  // namespace

std::vector<std::string> Jpeg2000JobArgs(const TJpeg2000Request& Request)
{
    return {"jpeg2000", Request.Decode ? "1" : "0", std::to_string(Request.Scale),
            std::to_string(Request.AskedWidth), std::to_string(Request.AskedHeight),
            std::to_string(Request.MaxBytes)};
}

bool Jpeg2000JobRequest(int Count, char** Args, TJpeg2000Request& Request)
{
    if (Count != 5)
        return false;
    Request.Decode = Args[0][0] == '1';
    Request.Scale = int32_t(std::strtol(Args[1], nullptr, 10));
    Request.AskedWidth = int32_t(std::strtol(Args[2], nullptr, 10));
    Request.AskedHeight = int32_t(std::strtol(Args[3], nullptr, 10));
    Request.MaxBytes = std::strtoll(Args[4], nullptr, 10);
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
    bool Retry = false;
    if (Pass(Data, Size, Request, -1, Output, Retry))
        return true;
    // A tile may code fewer resolutions than the main header promised: the
    // full size is read instead.
    return Retry && Pass(Data, Size, Request, 0, Output, Retry);
}
