// The camera-raw reader: LibRaw over our stream for the decoding, our own
// metadata, output stage, un-rotation and histogram match around it.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include <omp.h>

#include "codecs/raw/ieraw.h"
#include "codecs/raw/raw_internal.h"
#include "codecs/raw/raw_libraw_stream.h"
#include "core/bitmap/iebitmap.h"
#include "core/metadata/ieexif.h"
#include "core/streams/iestreams.h"
#include "core/util/program_failure.h"
#include "core/util/untrusted_input.h"
#include "core/params/ioparams.h"
#include "platform/system/exceptions.h"
#include "platform/system/sysinfo.h"
#include "core/defaults/view_defaults.h"

namespace {

constexpr int32_t ReadBufferSize = 8192;

// No raw format packs a pixel into fewer than an eighth of a bit (lossless
// codes spend at least one bit a sample); a header that claims more pixels
// than that for the bytes that follow is not believed, so a short hostile
// file cannot make the decoder allocate and work through gigabytes.
constexpr int64_t MostPixelsPerByte = 64;

// The memory the decoder may take for one picture: the bitmap cap, and no
// more than the machine has.
int64_t DecoderMemoryCap()
{
    const uint64_t Physical = PhysicalMemoryBytes();
    int64_t Cap = IEMaxBitmapBytes;
    if (Physical > 0 && Physical < uint64_t(Cap))
        Cap = int64_t(Physical);
    return Cap;
}

// LibRaw splits some of its passes over a team of OpenMP threads. libgomp
// cannot fail such a start: when the system refuses a thread of the team
// (no thread left to the user, no room for its stack) it ends the whole
// process from the thread that asked, with no word the program could turn
// into a reason. And the team's threads stay for the next pass of each
// thread that asked, many threads for each of our workers that read a raw
// file, taken from the same limit the rest of the program needs. Our pool
// already reads the pictures of a list side by side, so a team of one
// thread costs little: LibRaw's passes then run on the calling thread and
// the system is never asked for a thread. The number is a setting of the
// calling thread, made before each of LibRaw's calls on it, since the
// reader runs on whichever thread loads the picture.
void OneThreadTeams()
{
    omp_set_num_threads(1);
}

std::unique_ptr<LibRaw> NewDecoder()
{
    OneThreadTeams();
    try {
        // LibRaw's own error messages would go to standard error.
        auto Raw = std::make_unique<LibRaw>(LIBRAW_OPIONS_NO_MEMERR_CALLBACK | LIBRAW_OPIONS_NO_DATAERR_CALLBACK);
        Raw->imgdata.params.max_raw_memory_mb =
            unsigned(std::min<int64_t>(DecoderMemoryCap() >> 20, int64_t(UINT32_MAX)));
        return Raw;
    } catch (...) {
        // The decoder's own tables take no size from any file: failing to
        // make them is memory run out, not a broken file.
        if (IsProgramFailure(std::current_exception()))
            throw;
        return nullptr;
    }
}

// LibRaw's stage reports: our percentages, and the caller's stop request
// turned into LibRaw's cancellation.
struct TProgressLink {
    TIEProgressRecord* Progress;
    int32_t Last = -1;
    // What a report raised: LibRaw is cancelled, and the failure raised
    // again once it has returned.
    std::exception_ptr Failure;
};

int LibRawProgress(void* Data, enum LibRaw_progress Stage, int, int)
{
    auto* Link = static_cast<TProgressLink*>(Data);
    int32_t Percent = -1;
    if (Stage == LIBRAW_PROGRESS_SCALE_COLORS)
        Percent = 70;
    else if (Stage == LIBRAW_PROGRESS_CONVERT_RGB)
        Percent = 85;
    try {
        if (Percent > Link->Last) {
            Link->Last = Percent;
            IEProgressReport(*Link->Progress, Percent);
        }
    } catch (...) {
        // No exception may cross LibRaw's frames.
        Link->Failure = std::current_exception();
        return 1;
    }
    return IEProgressAborting(*Link->Progress) ? 1 : 0;
}

// LibRaw's word that the data end early or break its decoder's rules.
void LibRawDataError(void* Data, const char*, const int)
{
    *static_cast<bool*>(Data) = true;
}

// The step at which tests have LibRaw answer that memory ran out; -1 none.
std::atomic<int> ShortStep{-1};

// LibRaw's Result at Step, or its word that memory ran out where a test
// asks for it.
int LibRawAnswer(ieraw::TLibRawStep Step, int Result)
{
    return ShortStep.load(std::memory_order_relaxed) == int(Step) ? int(LIBRAW_UNSUFFICIENT_MEMORY) : Result;
}

// Back from a LibRaw call that answered Result: the program's own failures
// met inside it are raised, memory LibRaw could not have as std::bad_alloc
// and what the stream raised as it was raised. Sizes beyond the decoder's
// memory cap are refused with another answer, the file's.
void RaiseTheProgramsOwn(int Result, TRawLibStream& Input)
{
    Input.RaiseProgramFailure();
    if (Result == LIBRAW_UNSUFFICIENT_MEMORY)
        throw std::bad_alloc();
}

// Whether LibRaw identifies the data from the stream's position (offsets
// counted from there); the position is restored.
bool Identifies(TStream* Stream)
{
    const int64_t Position = Stream->GetPosition();
    bool Result = false;
    try {
        TIEBufferedReadStream Buffered(Stream, ReadBufferSize, true);
        TRawLibStream Input(&Buffered);
        std::unique_ptr<LibRaw> Raw = NewDecoder();
        if (Raw) {
            const int Opened = LibRawAnswer(ieraw::TLibRawStep::Open, Raw->open_datastream(&Input));
            // Memory LibRaw could not have, or a failure of the program's
            // own under the stream, says nothing of the data: the test
            // does not answer "not camera raw" then.
            RaiseTheProgramsOwn(Opened, Input);
            Result = Opened == LIBRAW_SUCCESS && !Input.Failed();
        }
    } catch (...) {
        std::exception_ptr Own = std::current_exception();
        if (!IsProgramFailure(Own))
            Own = nullptr;
        Stream->SetPosition(Position);
        if (Own)
            std::rethrow_exception(Own);
        return false;
    }
    Stream->SetPosition(Position);
    return Result;
}

// The integer magnification of non-square pixels (1 for nearly every
// camera): the shorter side of a pixel is repeated.
void Magnification(double Aspect, int32_t& X, int32_t& Y)
{
    X = Y = 1;
    if (!(Aspect > 0.0) || !std::isfinite(Aspect))
        return;
    if (Aspect >= 1.5)
        X = int32_t(std::min(4.0, std::nearbyint(Aspect)));
    else if (Aspect <= 1.0 / 1.5)
        Y = int32_t(std::min(4.0, std::nearbyint(1.0 / Aspect)));
}

// The red and blue scales act on the multipliers the decoder would use
// anyway (the camera's when asked for and recorded, else its daylight
// ones); an automatic white balance leaves nothing for them to act on.
void ApplyScales(LibRaw& Raw, const TIOParamsVals& Params)
{
    auto& Out = Raw.imgdata.params;
    if ((Params.RawRedScale == 1.0 && Params.RawBlueScale == 1.0) || Out.use_auto_wb)
        return;
    const auto& Color = Raw.imgdata.color;
    const bool Camera = Out.use_camera_wb && Color.cam_mul[0] > 0 && Color.cam_mul[1] > 0 && Color.cam_mul[2] > 0;
    const float* Base = Camera ? Color.cam_mul : Color.pre_mul;
    if (!(Base[0] > 0 && Base[1] > 0 && Base[2] > 0))
        return;
    Out.user_mul[0] = float(Base[0] * Params.RawRedScale);
    Out.user_mul[1] = Base[1];
    Out.user_mul[2] = float(Base[2] * Params.RawBlueScale);
    Out.user_mul[3] = Base[3] > 0 ? Base[3] : Base[1];
    Out.use_camera_wb = 0;
}

bool HasPreview(const TIOParamsVals& Params)
{
    return Params.ExifThumbnail && !Params.ExifThumbnail->IsEmpty();
}

void Decode(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress, bool ParamsOnly)
{
    const int64_t Start = Stream->GetPosition();

    // The camera's own preview in place of the raw data, when it has one.
    if (Params.RawUseEmbeddedPreview && !ParamsOnly) {
        if (Params.ExifThumbnail)
            Params.ExifThumbnail->FreeImage(true);
        bool PreviewAbort = false;
        TIEProgressRecord Quiet;
        Quiet.Aborting = &PreviewAbort;
        Params.SetRawUseEmbeddedPreview(false);
        Decode(Stream, Bitmap, Params, Quiet, true);
        Params.SetRawUseEmbeddedPreview(true);
        if (HasPreview(Params)) {
            Bitmap->Assign(Params.ExifThumbnail.get());
            Params.Width = Bitmap->GetWidth();
            Params.Height = Bitmap->GetHeight();
            Params.BitsPerSample = 8;
            Params.SamplesPerPixel = 3;
            IEProgressReport(Progress, 100);
            return;
        }
        Stream->SetPosition(Start);
    }

    TIEBufferedReadStream Buffered(Stream, ReadBufferSize, true);

    // Metadata: the EXIF of a TIFF-structured raw, else a CIFF heap.
    const int64_t TiffAt = FindTiffHeader(&Buffered);
    if (TiffAt >= 0) {
        Buffered.SetPosition(TiffAt);
        LoadExifFromTiff(&Buffered, Params);
    } else {
        Buffered.SetPosition(0);
        ieraw::CiffReadMetadata(&Buffered, Params);
    }

    Buffered.SetPosition(0);
    std::unique_ptr<LibRaw> Raw = NewDecoder();
    if (!Raw) {
        IEProgressAbort(Progress);
        return;
    }
    const bool Match = Params.RawMatchPreviewHistogram && HasPreview(Params);
    auto& Settings = Raw->imgdata.params;
    // LibRaw's linear 16-bit picture, before any curve of its own; the
    // quick bilinear interpolation whatever RawSwitches[0] says.
    Settings.user_qual = 0;
    Settings.output_bps = 16;
    Settings.gamm[0] = 1.0;
    Settings.gamm[1] = 1.0;
    Settings.no_auto_bright = 1;
    Settings.use_fuji_rotate = 0;
    Settings.half_size = Params.RawHalfSize ? 1 : 0;
    Settings.use_auto_wb = Params.RawSwitches[1] ? 1 : 0;
    Settings.use_camera_wb = Params.RawSwitches[2] ? 1 : 0;
    Settings.four_color_rgb = Params.RawSwitches[3] ? 1 : 0;
    TProgressLink Link{&Progress, -1, nullptr};
    Raw->set_progress_handler(LibRawProgress, &Link);
    bool DataError = false;
    Raw->set_dataerror_handler(LibRawDataError, &DataError);

    TRawLibStream Input(&Buffered);
    const int Opened = LibRawAnswer(ieraw::TLibRawStep::Open, Raw->open_datastream(&Input));
    RaiseTheProgramsOwn(Opened, Input);
    if (Opened != LIBRAW_SUCCESS || Input.Failed()) {
        IEProgressAbort(Progress);
        return;
    }
    const auto& Id = Raw->imgdata.idata;
    const auto& Sizes = Raw->imgdata.sizes;
    Params.RawCameraInfo = std::string(Id.make) + " " + Id.model + " " + Id.software;
    Params.SetDpiX(DefaultDpiX);
    Params.SetDpiY(DefaultDpiY);
    Params.FreeColorMap();
    Params.Width = Sizes.width - 2;
    Params.Height = Sizes.height - 2;
    Params.OriginalWidth = Params.Width;
    Params.OriginalHeight = Params.Height;
    if (ParamsOnly)
        return;

    // Sizes are checked before the decoder allocates anything for them.
    const int64_t Cap = DecoderMemoryCap();
    const int64_t RawPixels = int64_t(Sizes.raw_width) * Sizes.raw_height;
    if (Sizes.width < 3 || Sizes.height < 3 || RawPixels > Input.size() * MostPixelsPerByte ||
        IECheckedImageBytes(Sizes.raw_width, Sizes.raw_height, 64, Cap) < 0 ||
        IECheckedImageBytes(Sizes.width, Sizes.height, 64, Cap) < 0) {
        IEProgressAbort(Progress);
        return;
    }
    const bool Cfa = Id.filters != 0;
    const bool Fujifilm = std::strcmp(Id.make, "FUJIFILM") == 0;
    int32_t XMag = 1, YMag = 1;
    Magnification(Sizes.pixel_aspect, XMag, YMag);
    ApplyScales(*Raw, Params);

    int Step = LibRawAnswer(ieraw::TLibRawStep::Unpack, Raw->unpack());
    RaiseTheProgramsOwn(Step, Input);
    const bool Unpacked = Step == LIBRAW_SUCCESS && !Input.Failed();
    if (Unpacked) {
        Step = LibRawAnswer(ieraw::TLibRawStep::Process, Raw->dcraw_process());
        RaiseTheProgramsOwn(Step, Input);
    }
    const bool Decoded = Unpacked && Step == LIBRAW_SUCCESS && Raw->imgdata.image != nullptr;
    if (Link.Failure)
        std::rethrow_exception(Link.Failure);
    if (!Decoded) {
        IEProgressAbort(Progress);
        return;
    }
    const bool Turned = Raw->is_fuji_rotated() != 0;
    // Data that end early or do not decode still make a picture (the rest
    // black), but the file is not whole.
    if (DataError)
        IEProgressAbort(Progress);

    ieraw::TLinearImage Image;
    Image.Pixels = Raw->imgdata.image;
    Image.Width = Sizes.iwidth;
    Image.Height = Sizes.iheight;
    ieraw::TOutputSettings Output;
    Output.Gamma = float(Params.RawGamma);
    Output.Brightness = Match ? 0.5 : Params.RawBrightness;
    Output.Fujifilm = Fujifilm;
    // A picture still interpolated from a colour filter (not half size)
    // loses its poorer outermost pixels.
    Output.Border = Cfa && !Params.RawHalfSize ? 1 : 0;
    Output.XMag = XMag;
    Output.YMag = YMag;
    Output.Native = Params.NativePixelFormat;
    if (Image.Width - 2 * Output.Border < 1 || Image.Height - 2 * Output.Border < 1) {
        IEProgressAbort(Progress);
        return;
    }
    Params.SetImageCount(1);
    const bool Written = ieraw::RawOutputStage(Image, Output, Bitmap, Params, Progress);
    Raw.reset();
    if (!Written)
        return;
    IEProgressReport(Progress, 90);

    if (Turned)
        ieraw::RawUnrotate45(Bitmap, Progress);
    if (Match)
        MatchHistogram(Params.ExifThumbnail.get(), Bitmap);
    Params.Width = Bitmap->GetWidth();
    Params.Height = Bitmap->GetHeight();
    IEProgressReport(Progress, 100);
}

}  // namespace

void RawDecodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                     bool ParamsOnly)
{
    try {
        Decode(Stream, Bitmap, Params, Progress, ParamsOnly);
    } catch (...) {
        IEAbortUnlessProgramFailure(Progress);
    }
}

bool RawIdentifies(TStream* Stream)
{
    return Identifies(Stream);
}

bool RawIsFormat(TStream* Stream)
{
    return ieraw::RawHasContainer(Stream) && Identifies(Stream);
}

namespace ieraw {

TLibRawShortOfMemory::TLibRawShortOfMemory(TLibRawStep Step)
{
    ShortStep.store(int(Step));
}

TLibRawShortOfMemory::~TLibRawShortOfMemory()
{
    ShortStep.store(-1);
}

bool RawHasContainer(TStream* Stream)
{
    const int64_t Position = Stream->GetPosition();
    uint8_t Head[16] = {};
    bool Read = false;
    try {
        Read = IEReadChecked(Stream, Head, sizeof Head);
    } catch (...) {
        Stream->SetPosition(Position);
        RethrowProgramFailure();
        Read = false;
    }
    Stream->SetPosition(Position);
    if (!Read)
        return false;
    const auto At = [&](size_t Offset, const char* Text) {
        return std::memcmp(Head + Offset, Text, std::strlen(Text)) == 0;
    };
    // Leading signatures of the containers camera-raw formats use.
    using namespace std::string_view_literals;
    static constexpr std::string_view Leading[] = {
        "II*"sv,        // TIFF-structured: DNG, CR2, NEF, PEF, ARW, SR2, DCR, SRW...
        "MM\0*"sv,      // the same in big-endian order
        "IIRO"sv,       // Olympus ORF
        "IIRS"sv,       // Olympus ORF
        "MMOR"sv,       // Olympus ORF, big-endian
        "IIU"sv,        // Panasonic RW2, Leica RWL
        "FUJIFILM"sv,   // Fuji RAF
        "FOVb"sv,       // Sigma X3F
        "ARRI"sv,       // Arri
        "NOKIARAW"sv,   // Nokia
        "XPDS"sv,       // Xiro
        "RIFF"sv,       // Samsung's and others' RIFF-wrapped raws
        "PWAD"sv,       // Kodak
        "\0MRM"sv,      // Minolta MRW
    };
    for (const std::string_view Signature : Leading)
        if (std::memcmp(Head, Signature.data(), Signature.size()) == 0)
            return true;
    // Canon CRW: the CIFF heap's signature; Canon CR3: an ISO media file.
    return At(6, "HEAPCCDR") || At(4, "ftypcrx ");
}

}  // namespace ieraw
