// Decoding a JPEG into a TIEBitmap: options from the parameters, the
// library's output colour space chosen for the bitmap's layout, rows
// converted on their way, and the markers and metadata handed back. Bad data
// ends in the abort flag, never in an exception (except a bad tables stream,
// which the caller asked to hear about); a failure of the program's own
// (IsProgramFailure) reaches the caller as it was raised.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include <jerror.h>

#include "codecs/jpeg/jpeg_error_trampoline.h"
#include "codecs/jpeg/jpeg_row_cycle.h"
#include "codecs/jpeg/jpeg_settings.h"
#include "codecs/jpeg/jpeg_stream_managers.h"
#include "codecs/jpeg/jpegfilt.h"
#include "core/bitmap/iebitmap.h"
#include "core/bitmap/iebitmap_access_scope.h"
#include "core/convert/pixel_conversion.h"
#include "core/metadata/ieexif.h"
#include "core/metadata/iexmp.h"
#include "core/util/memory_helpers.h"
#include "core/util/untrusted_input.h"
#include "platform/system/exceptions.h"
#include "platform/system/rounding.h"
#include "core/defaults/view_defaults.h"

namespace {

// Where the library's rows go and what happens to them on the way.
enum class RowPath {
    Gray8,          // straight into an ie8g row
    RgbThroughIcc,  // buffer (red, green, blue), then the row conversion
    Bgr24,          // straight into the row, blue, green, red (also grey, spread by the library)
    YCbCr24,        // straight into the row, untransformed
    CmykTo24,       // buffer, then the row conversion from CMYK
    Cmyk32,         // straight into an ieCMYK row
};

// The markers the library keeps: COM and APP0 to APP15, whole.
constexpr unsigned MaxSavedMarker = 65535;

// Each scan of a progressive picture costs the library a pass over the whole
// picture, however few bytes the scan holds, so a small hostile file of
// thousands of empty scans would keep the reader busy for minutes. Encoders
// write a few dozen at most.
constexpr int MaxScans = 500;

// Pixels a scan may yield without condition once its coded data met a
// marker (a multi-scan picture, once the data of every scan did). Meeting
// one early is legal in arithmetic coding (the encoder leaves out the zero
// bytes a plain tail codes to, so a page whose lower half is blank ends its
// data halfway down, and a flat page of any size codes to a few bytes) and
// Huffman's read-ahead meets the EOI a few rows early; what follows is
// decoded from zero data. A file whose frame header claims far more than
// its data hold (a real picture's size raised, data cut and given an EOI)
// meets its marker early too, so the rows made from nothing are not taken
// on the header's word: an A4 page at 400 dpi of them (each costs about as
// much as a row with data) covers the blocks between the data's last bytes
// and a plain tail, and beyond it only rows that continue the picture are
// taken (see ContinuesThePicture).
constexpr int64_t PixelsFromNothing = int64_t(16) << 20;

// The library's whole-picture buffers (the coefficients of a multi-scan
// picture, 128 bytes per block) may take this much, and beyond it only as
// much as a quarter of a bit of data per block can describe: no coding
// spends less on a picture that is more than plain areas. A small file
// claiming a huge progressive picture is refused before gigabytes are
// asked for.
constexpr int64_t LibraryBytesFloor = int64_t(256) << 20;
constexpr int64_t LibraryBytesPerDataByte = 4096;

// MaxScans alone still lets a few kilobytes buy hundreds of passes over the
// largest picture the library may hold for them (2 Mi blocks): a scan whose
// data end at once, so that all its blocks are made from nothing, or a scan
// written again, costs some 40 ms a pass over that picture in a release
// build, 20 s for 500. So the blocks the scans of a picture pass over (each
// scan, every block of its components), summed up to the scan being
// started, must be paid for by the data read before it: this many per byte,
// and at least the floor. cjpeg's progressions (6 scans for grey, 10 for
// colour) pass over the whole picture about six times, so the floor takes
// them more than twice over across that largest picture, in about a second;
// a photograph coded at a byte per block (an eighth of a bit per pixel,
// below any usable quality) may have 32 scans over all its blocks.
constexpr int64_t BlockPassesFloor = int64_t(32) << 20;
constexpr int64_t BlockPassesPerDataByte = 32;

// A bitmap far larger than the file's data (IEBitmapFarBeyondData; only
// arithmetic coding gets there: Huffman data are held to a bit per block)
// is kept in a temporary file from this size up.
constexpr int64_t FileBitmapFloor = int64_t(64) << 20;

// Whether the entropy decoder of a scan stopped at a marker that ends the
// scan's data (a restart marker only ends an interval).
bool ScanMetMarker(j_decompress_ptr Info)
{
    const int Marker = Info->unread_marker;
    return Marker != 0 && (Marker < JPEG_RST0 || Marker > JPEG_RST0 + 7);
}

// The library's progress hook with what it needs to judge a multi-scan
// picture whose data ran out.
struct ScanWatch {
    jpeg_progress_mgr Manager;  // first: the library sees only this part
    const JpegStreamSource* Source = nullptr;
    const JpegErrorRecord* Error = nullptr;
    // The caller's stop request: heard before each iMCU row taken in, since
    // taking in every scan of a large picture reports no progress.
    const std::atomic<bool>* Cancel = nullptr;
    // True while jpeg_start_decompress runs: the library takes in every scan
    // of a multi-scan picture there, calling the hook before each iMCU row.
    bool Absorbing = false;
    // Per component, the number of the first scan that held it; 0 until one
    // did.
    int FirstScan[MAX_COMPONENTS] = {};
    // The number of the last scan whose data were seen to end, and the most
    // iMCU rows the data of any scan so far reached.
    int EndedScan = 0;
    JDIMENSION ImcuRowsWithData = 0;
    bool LossNoted = false;
    // The number of the last scan whose blocks were counted, and the blocks
    // all scans up to it pass over (see BlockPassesFloor).
    int CountedScan = 0;
    int64_t BlockPasses = 0;
};
static_assert(std::is_standard_layout_v<ScanWatch> && offsetof(ScanWatch, Manager) == 0);

// Whether every component of the picture was held by a scan that ended
// before the one being taken in, so that every row has the data of one whole
// pass over each component. A component's first scan covers all of its
// blocks (its DC coefficients in a progressive picture, everything in a
// multi-scan sequential one), but a first scan need not hold every
// component: a progressive DC pass may come one component at a time, and a
// non-interleaved sequential picture has one scan per component. Asking only
// for the first scan to have ended would accept a picture with a whole
// colour channel missing; asking for each component is the sound rule.
bool EveryComponentHadAWholeScan(j_decompress_ptr Info, const ScanWatch& Watch)
{
    for (int C = 0; C < Info->num_components && C < MAX_COMPONENTS; ++C)
        if (Watch.FirstScan[C] == 0 || Watch.FirstScan[C] >= Info->input_scan_number)
            return false;
    return true;
}

// Notes where the data of the scan being taken in ended, once they did: at
// the iMCU row in which they met a marker (the next scan's, or the EOI a cut
// file is given) or were lost, or at its last row. What the library makes
// below it is made from nothing for that scan.
void NoteScanDataEnd(j_decompress_ptr Info, ScanWatch& Watch)
{
    // The error record keeps the first loss only: it is this scan's when
    // first seen here (the hook runs before every iMCU row and once more
    // after the scan's last).
    const bool LostHere = Watch.Error && Watch.Error->ScanDataLost && !Watch.LossNoted;
    Watch.LossNoted = Watch.LossNoted || LostHere;
    if (Watch.EndedScan == Info->input_scan_number)
        return;
    JDIMENSION Reached = Info->input_iMCU_row;
    if (LostHere)
        Reached = std::min<JDIMENSION>(Reached, Watch.Error->LostImcuRow + 1);
    else if (Reached < Info->total_iMCU_rows && !ScanMetMarker(Info))
        return;  // still reading its data
    Watch.EndedScan = Info->input_scan_number;
    Watch.ImcuRowsWithData = std::max(Watch.ImcuRowsWithData, std::min(Reached, Info->total_iMCU_rows));
}

// Adds the blocks of the scan being taken in, once, to those the scans
// before it passed over; false when the data read so far do not pay for
// them all.
bool ScanPassIsPaidFor(j_decompress_ptr Info, ScanWatch& Watch)
{
    if (Watch.CountedScan == Info->input_scan_number)
        return true;
    Watch.CountedScan = Info->input_scan_number;
    for (int i = 0; i < Info->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i)
        if (const jpeg_component_info* Component = Info->cur_comp_info[i])
            Watch.BlockPasses += int64_t(Component->width_in_blocks) * int64_t(Component->height_in_blocks);
    const int64_t BytesRead = Watch.Source ? Watch.Source->BytesServed - int64_t(Info->src->bytes_in_buffer) : 0;
    return Watch.BlockPasses <= std::max(BlockPassesFloor, BytesRead * BlockPassesPerDataByte);
}

// The blocks the library was let take in on this thread (JpegBlocksTakenIn).
thread_local int64_t BlocksTakenIn = 0;

// The library's progress hook. It stops a picture of endless scans, and a
// multi-scan picture whose data ran out before every component had one whole
// scan: some colour channel of every row, or every row below the cut, would
// be missing. Once each component had a whole scan, the library is left to
// finish the scan being taken in (the source has set the abort flag all the
// same). Scans whose data meet a marker early are taken in whole, as the
// coding asks: every scan of a plain page's progressive coding ends its data
// where its own part of the page goes plain, and so does every scan of a
// small picture whose frame header was raised, so nothing tells them apart
// before the rows are made. The hook only notes how far the data of each
// scan reached; the rows made from nothing below them all are judged as
// they are delivered, like those of a single scan (see ContinuesThePicture).
// Taking in a scan costs a pass over every block of its components the
// header claims, however few bytes the scan holds: the blocks a picture may
// have are bounded by the memory the library may take for the file's data
// (LibraryBytesFloor), the passes over them by the data read
// (BlockPassesFloor), and a picture whose scans pass that is refused before
// the scan that would.
void WatchScans(j_common_ptr Info)
{
    if (!Info->is_decompressor)
        return;
    const j_decompress_ptr Decompress = reinterpret_cast<j_decompress_ptr>(Info);
    if (Decompress->input_scan_number > MaxScans)
        JpegFailFromHook(Info, "Too many scans");
    ScanWatch& Watch = *reinterpret_cast<ScanWatch*>(Info->progress);
    if (!Watch.Absorbing)
        return;
    if (Watch.Cancel != nullptr && Watch.Cancel->load(std::memory_order_relaxed))
        JpegFailFromHook(Info, "Stopped");
    for (int i = 0; i < Decompress->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i) {
        const jpeg_component_info* Component = Decompress->cur_comp_info[i];
        if (Component && Component->component_index >= 0 && Component->component_index < MAX_COMPONENTS &&
            Watch.FirstScan[Component->component_index] == 0)
            Watch.FirstScan[Component->component_index] = Decompress->input_scan_number;
    }
    if (!ScanPassIsPaidFor(Decompress, Watch))
        JpegFailFromHook(Info, "Too many scans for the data");
    NoteScanDataEnd(Decompress, Watch);
    const bool DataLost = (Watch.Source && Watch.Source->ServedFakeEoi) || (Watch.Error && Watch.Error->ScanDataLost);
    if (DataLost && !EveryComponentHadAWholeScan(Decompress, Watch))
        JpegFailFromHook(Info, "Premature end of JPEG file");
    // A Huffman scan that needed bits past its marker was cut (an EOI
    // written after the cut): the rows left below it, if more than may be
    // made from nothing, have lost their data as a cut file's have, whatever
    // the library fills them with.
    if (Watch.Error && Watch.Error->ScanDataEndedEarly && ScanMetMarker(Decompress) &&
        Decompress->input_iMCU_row < Decompress->total_iMCU_rows && !EveryComponentHadAWholeScan(Decompress, Watch)) {
        const int64_t RowsLeft = int64_t(Decompress->total_iMCU_rows - Decompress->input_iMCU_row) *
                                 Decompress->max_v_samp_factor * DCTSIZE;
        if (RowsLeft * int64_t(Decompress->image_width) > PixelsFromNothing)
            JpegFailFromHook(Info, "Premature end of JPEG file");
    }
    // The iMCU row the library takes in next: v_samp_factor block rows of
    // each component of the scan, interleaved or not.
    for (int i = 0; i < Decompress->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i)
        if (const jpeg_component_info* Component = Decompress->cur_comp_info[i])
            BlocksTakenIn += int64_t(Component->width_in_blocks) * Component->v_samp_factor;
}

class JpegReader {
public:
    JpegReader(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
        : FStream(Stream), FBitmap(Bitmap), FParams(Params), FProgress(Progress),
          FAbort(Progress.Aborting ? Progress.Aborting : &FLocalAbort)
    {
        std::memset(static_cast<void*>(&FInfo), 0, sizeof(FInfo));
        std::memset(static_cast<void*>(&FWatch.Manager), 0, sizeof(FWatch.Manager));
        FWatch.Manager.progress_monitor = WatchScans;
    }
    ~JpegReader() { Release(); }
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;

    bool ParamsOnly = false;
    bool NoColorConversion = false;
    bool ReadMetadata = false;
    bool InvertCMYK = false;
    bool ApplyIcc = false;
    bool ReadIcc = false;
    int32_t MaxRows = -1;
    bool NativePixelFormat = false;

    int32_t Run(TStream* TablesStream);

private:
    bool Aborted() const { return *FAbort; }
    void Abort() { *FAbort = true; }

    bool Create();
    bool ReadTables(TStream* TablesStream);
    bool ReadHeader();
    void TakeHeaderFacts();
    bool ChooseOutput();
    void ChooseScale();
    bool DataCanHoldPicture() const;
    bool Start();
    bool AllocateBitmap();
    int32_t RowsPerImcuRow() const;
    int32_t RowsWithData() const;
    void NoteMarkerMet();
    void NoteRowsFromNothing(JDIMENSION ImcuRowsWithData);
    bool ContinuesThePicture(const uint8_t* Row);
    void DecodeRows();
    void FinishRow(uint8_t* Row);
    void KeepRowsRead();
    template <class TBody>
    bool Guarded(TBody&& Body);
    void CollectMarkers();
    void ReleaseAppliedProfile();
    void Finish();
    void Release();
    void ReadMarkerMetadata();

    TStream* FStream;
    int64_t FDataBytes = IEUnknownRemaining;  // from the SOI to the stream's end
    TIEBitmap* FBitmap;
    TIOParamsVals& FParams;
    TIEProgressRecord& FProgress;
    bool FLocalAbort = false;
    bool* FAbort;

    jpeg_decompress_struct FInfo;
    JpegErrorRecord FError;
    ScanWatch FWatch;
    bool FCreated = false;
    JpegStreamSource* FSource = nullptr;
    // The library takes in all scans of the picture in jpeg_start_decompress.
    bool FMultiScan = false;
    // Output rows up to the end of the iMCU row in which a single scan's
    // data met a marker (of a multi-scan picture, the furthest any scan's
    // data reached), and those the rest may still yield; -1 while the data
    // have not met one.
    int32_t FMarkerRow = -1;
    int32_t FRowsFromNothing = 0;
    // What the rows made from nothing beyond that allowance must repeat,
    // from its last rows; made at the first row from nothing.
    std::unique_ptr<JpegRowCycle> FCycle;
    // The bitmap is far larger than the file's data (IEBitmapFarBeyondData).
    bool FFarBeyondData = false;
    // The rows stopped short of those wanted because the data ended (not
    // at a caller's stop).
    bool FDataRanOut = false;
    // A failure of the program's own that the stream raised inside a
    // library call, raised again once the call is left.
    std::exception_ptr FProgramFailure;
    // Bytes of the stream the library had used when the headers were read.
    int64_t FHeaderBytes = 0;
    // The library met a fatal error reading the rest of the picture.
    bool FFinishFailed = false;
    // Bytes of a row's pixels in the bitmap.
    size_t FRowBytes = 0;

    bool FIccActive = false;
    // The JFIF marker gave a resolution (unit inches or centimetres).
    bool FJfifResolution = false;
    RowPath FPath = RowPath::Bgr24;
    std::vector<uint8_t> FRowBuffer;
    int32_t FRows = 0;
};

int32_t JpegReader::Run(TStream* TablesStream)
{
    FParams.JpegWarningTotal = 0;
    FParams.JpegWarningCode = 0;
    const int64_t Soi = JpegFindSoi(FStream, true);
    if (Soi < 0) {
        Abort();
        return 0;
    }
    FStream->SetPosition(Soi);
    FDataBytes = IEStreamRemaining(FStream);
    if (ReadIcc)
        JpegReadIccChunks(FStream, FParams);
    FIccActive = FParams.InputIccProfile != nullptr && ColorManagement;

    bool TablesFailed = false;
    if (Create() && !Aborted()) {
        TablesFailed = TablesStream && TablesStream != FStream && !ReadTables(TablesStream);
        if (!TablesFailed && ReadHeader() && !Aborted() && ChooseOutput()) {
            ChooseScale();
            if (ParamsOnly) {
                FParams.Width = int32_t(FInfo.image_width);
                FParams.Height = int32_t(FInfo.image_height);
            } else if (Start() && AllocateBitmap()) {
                DecodeRows();
                // Data that ran out set the flag in the source. A Huffman
                // scan cut short by a marker (an EOI written after a cut) is
                // decoded to the end from no data, but the load must not pass
                // for a good one either; nor may a scan whose data were lost
                // or that the library found corrupt.
                if (FError.ScanDataEndedEarly || FError.ScanDataLost || FError.DataCorrupt)
                    Abort();
                KeepRowsRead();
                // Nothing read: the bitmap says so too, rather than holding
                // a blank picture of the claimed size.
                if (Aborted() && FRows == 0)
                    FBitmap->FreeImage(true);
            }
        }
    }
    CollectMarkers();
    ReleaseAppliedProfile();
    Finish();
    // The last scan's leftover bytes, or a marker its data met that the
    // library refuses, come to light only at the finish.
    if (FError.DataCorrupt || FFinishFailed)
        Abort();
    const std::string TablesError = TablesFailed ? std::string(FError.Text) : std::string();
    Release();
    if (ReadMetadata)
        ReadMarkerMetadata();
    if (TablesFailed)
        throw EIEJpegException(TablesError);
    return FRows;
}

// A library call in its guarded frame. A failure of the program's own met
// inside it, an allocation of the library's that failed or what the stream
// raised (kept by the source, which ended the call), is raised once the
// frame is left. Everything else the library reports is the file's, and
// ends in the false result.
template <class TBody>
bool JpegReader::Guarded(TBody&& Body)
{
    const bool Returned = JpegGuarded(FError, std::forward<TBody>(Body));
    if (FError.OutOfMemory) {
        FError.OutOfMemory = false;
        throw std::bad_alloc();
    }
    if (FProgramFailure) {
        const std::exception_ptr Failure = FProgramFailure;
        FProgramFailure = nullptr;
        std::rethrow_exception(Failure);
    }
    return Returned;
}

bool JpegReader::Create()
{
    JpegInitErrorRecord(FError, FAbort);
    FInfo.err = &FError.Manager;
    FCreated = Guarded([&] { jpeg_CreateDecompress(&FInfo, JPEG_LIB_VERSION, sizeof(FInfo)); });
    if (!FCreated)
        return false;
    // A hostile header must not make the library ask for more than the
    // machine holds (multi-scan pictures buffer every coefficient).
    int64_t Limit = MaxMemoryBlockSize() < IEMaxBitmapBytes ? MaxMemoryBlockSize() : IEMaxBitmapBytes;
    if (FDataBytes != IEUnknownRemaining && FDataBytes < Limit / LibraryBytesPerDataByte)
        Limit = std::max(LibraryBytesFloor, std::min(Limit, FDataBytes * LibraryBytesPerDataByte));
    FInfo.mem->max_memory_to_use = long(Limit);
    FSource = JpegNewSource(FStream, FAbort, &FProgramFailure);
    if (!FSource) {
        Abort();
        throw std::bad_alloc();
    }
    FInfo.src = &FSource->Manager;
    FWatch.Source = FSource;
    FWatch.Error = &FError;
    FWatch.Cancel = FProgress.Cancel;
    FInfo.progress = &FWatch.Manager;
    return true;
}

// An abbreviated stream with the tables only (JPEG-compressed TIFF); then
// the same source moves on to the image data.
bool JpegReader::ReadTables(TStream* TablesStream)
{
    JpegRestartSource(FSource, TablesStream, true);
    const bool Ok = Guarded([&] { jpeg_read_header(&FInfo, FALSE); });
    JpegRestartSource(FSource, FStream);
    return Ok;
}

bool JpegReader::ReadHeader()
{
    const bool Ok = Guarded([&] {
        jpeg_save_markers(&FInfo, JPEG_COM, MaxSavedMarker);
        for (int Marker = 0; Marker < 16; ++Marker)
            jpeg_save_markers(&FInfo, JPEG_APP0 + Marker, MaxSavedMarker);
        jpeg_read_header(&FInfo, TRUE);
    });
    if (!Ok) {
        // A valid process the library does not decode (lossless,
        // hierarchical; 12-bit samples) is named as such, not as damage.
        if (FError.ErrorCode == JERR_SOF_UNSUPPORTED ||
            (FError.ErrorCode == JERR_BAD_PRECISION && FError.Manager.msg_parm.i[0] == 12))
            FParams.PixelFormatUnsupported = true;
        Abort();
        return false;
    }
    FHeaderBytes = FSource->BytesServed - int64_t(FSource->Manager.bytes_in_buffer);
    TakeHeaderFacts();
    return true;
}

// Colour space, resolution and the other facts of the header.
void JpegReader::TakeHeaderFacts()
{
    FParams.SetImageCount(1);
    FParams.BitsPerSample = 8;
    for (const JpegColorSpaceCode& C : JpegColorSpaceCodes)
        if (C.Space == FInfo.jpeg_color_space) {
            FParams.JpegColorSpace = C.Code;
            FParams.SamplesPerPixel = C.Samples;
        }
    JpegSetDctMethod(FInfo.dct_method, FParams.JpegDctMethod);
    // Without a JFIF marker the library reports unit 0 with density 1 by 1.
    // Unit 0 gives only the pixels' aspect ratio, no resolution: the default
    // holds until an EXIF block says better.
    FJfifResolution = FInfo.density_unit == 1 || FInfo.density_unit == 2;
    if (FInfo.density_unit == 2) {
        FParams.SetDpiX(Trunc(FInfo.X_density * 2.54));
        FParams.SetDpiY(Trunc(FInfo.Y_density * 2.54));
    } else if (FInfo.density_unit == 1) {
        FParams.SetDpiX(FInfo.X_density);
        FParams.SetDpiY(FInfo.Y_density);
    } else {
        FParams.SetDpiX(DefaultDpiX);
        FParams.SetDpiY(DefaultDpiY);
    }
    FParams.FreeColorMap();
    FParams.JpegProgressive = FInfo.progressive_mode != 0;
    FParams.OriginalWidth = int32_t(FInfo.image_width);
    FParams.OriginalHeight = int32_t(FInfo.image_height);
}

// The library's output colour space and the row path that follows from it.
// A colour space the library cannot name has no path: the read aborts.
bool JpegReader::ChooseOutput()
{
    const bool Native = NativePixelFormat;
    if (NoColorConversion) {
        FInfo.out_color_space = JCS_YCbCr;  // refused at the start for non-YCbCr files
        FPath = RowPath::YCbCr24;
        return true;
    }
    switch (FInfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        // For a 24-bit bitmap the library spreads each grey sample over the
        // three bytes itself, straight into the row: faster than a second
        // pass of our own, and the same bytes. No profile is applied to grey.
        FInfo.out_color_space = Native ? JCS_GRAYSCALE : JCS_EXT_BGR;
        FPath = Native ? RowPath::Gray8 : RowPath::Bgr24;
        return true;
    case JCS_RGB:
    case JCS_YCbCr:
        FInfo.out_color_space = FIccActive ? JCS_RGB : JCS_EXT_BGR;
        FPath = FIccActive ? RowPath::RgbThroughIcc : RowPath::Bgr24;
        return true;
    case JCS_CMYK:
    case JCS_YCCK:
        FInfo.out_color_space = JCS_CMYK;
        FPath = Native ? RowPath::Cmyk32 : RowPath::CmykTo24;
        return true;
    default:
        Abort();
        return false;
    }
}

// Reduced-size decoding: 1 full, 2 half, 3 quarter, 4 eighth; 0 picks the
// smallest reduction that still covers the requested size.
void JpegReader::ChooseScale()
{
    unsigned Denominator = 0;
    switch (FParams.JpegScale) {
    case 1:
        Denominator = 1;
        break;
    case 2:
        Denominator = 2;
        break;
    case 3:
        Denominator = 4;
        break;
    case 4:
        Denominator = 8;
        break;
    case 0:
        Denominator = 1;
        if (FParams.Width > 0 && FParams.Height > 0)
            for (unsigned D : {8u, 4u, 2u})
                if (FInfo.image_width / D >= unsigned(FParams.Width) &&
                    FInfo.image_height / D >= unsigned(FParams.Height)) {
                    Denominator = D;
                    break;
                }
        break;
    default:
        break;
    }
    if (Denominator != 0) {
        FInfo.scale_num = 1;
        FInfo.scale_denom = Denominator;
    }
    FParams.JpegScaleUsed = int32_t(FInfo.scale_denom);
}

// Every block of a Huffman-coded picture costs at least one bit of data (the
// code of its first DC coefficient), so a file too short to hold one bit per
// block cannot be the picture its frame header claims. Refusing it before the
// start keeps a few hundred bytes from making the library buffer the
// coefficients of a huge multi-scan picture and from allocating its bitmap.
// Arithmetic coding spends far less than a bit on a block of a plain area (a
// white 4000 x 4000 page fits in about 200 bytes), so it is not held to this;
// the library's memory limit still bounds it.
bool JpegReader::DataCanHoldPicture() const
{
    if (FDataBytes == IEUnknownRemaining || FInfo.arith_code)
        return true;
    int64_t Blocks = 0;
    for (int i = 0; i < FInfo.num_components; ++i)
        Blocks += int64_t(FInfo.comp_info[i].width_in_blocks) * int64_t(FInfo.comp_info[i].height_in_blocks);
    return Blocks <= FDataBytes * 8;
}

bool JpegReader::Start()
{
    if (!DataCanHoldPicture()) {
        Abort();
        return false;
    }
    FWatch.Absorbing = true;
    const bool Started = Guarded([&] {
        jpeg_start_decompress(&FInfo);
        FMultiScan = jpeg_has_multiple_scans(&FInfo) != 0;
    });
    FWatch.Absorbing = false;
    if (!Started) {
        Abort();
        return false;
    }
    // Every row below the data of the scan that reached furthest was made
    // from nothing in every scan.
    if (FMultiScan && FWatch.ImcuRowsWithData < FInfo.total_iMCU_rows)
        NoteRowsFromNothing(FWatch.ImcuRowsWithData);
    FParams.Width = int32_t(FInfo.output_width);
    FParams.Height = int32_t(FInfo.output_height);
    FRowBuffer.assign(size_t(FInfo.output_width) * 4, 0);
    return true;
}

bool JpegReader::AllocateBitmap()
{
    if (!FBitmap) {  // nowhere to put the picture
        Abort();
        return false;
    }
    TIEPixelFormat Format = ie24RGB;
    if (FPath == RowPath::Gray8)
        Format = ie8g;
    else if (FPath == RowPath::Cmyk32)
        Format = ieCMYK;
    const int64_t Bits = Format == ie8g ? 8 : Format == ieCMYK ? 32 : 24;
    const int64_t Bytes = IECheckedImageBytes(FInfo.output_width, FInfo.output_height, Bits);
    FRowBytes = size_t(FInfo.output_width) * size_t(Bits / 8);
    FFarBeyondData = IEBitmapFarBeyondData(Bytes, FDataBytes);
    // The bitmap's own threshold comes back however the allocation ends:
    // storage that cannot be had in a temporary file is the program's
    // failure, raised through here, and the bitmap outlives this read.
    struct TMinFileSizeScope {
        TIEBitmap* Bitmap;
        int64_t Saved;
        ~TMinFileSizeScope() { Bitmap->MinFileSize = Saved; }
    } Scope{FBitmap, FBitmap->MinFileSize};
    if (FFarBeyondData)
        FBitmap->MinFileSize = std::min(Scope.Saved, FileBitmapFloor);
    if (IEAllocateChecked(FBitmap, FInfo.output_width, FInfo.output_height, Format, FProgress))
        return true;
    Abort();
    return false;
}

int32_t JpegReader::RowsPerImcuRow() const
{
#if JPEG_LIB_VERSION >= 70
    return FInfo.max_v_samp_factor * FInfo.min_DCT_v_scaled_size;
#else
    return FInfo.max_v_samp_factor * FInfo.min_DCT_scaled_size;
#endif
}

// The rows that can be delivered (before anything runs dry, the whole
// picture). A single-scan picture is decoded one iMCU row at a time as its
// rows are read. Once its data ran out, the rows of the iMCU rows up to the
// one the input side was in are decoded (or cost nothing more: with context
// upsampling the library decodes at most one more iMCU row), but every row
// read after them would have the library make up an iMCU row from no data.
// A hostile file can claim a picture of 65500 x 65500 pixels with a few
// kilobytes (arithmetic coding fills plain areas from nothing), so those
// rows are not read: what the read costs stays in proportion to the data,
// and the rows below stay as the bitmap's allocation left them (a bitmap in
// a temporary file stays sparse). A scan without a single byte of data
// gives no row at all. Data the library reported lost (a code no encoder
// writes, a restart marker missing) end the rows the same way. A scan whose
// data met a marker, which may be legal, is judged row by row
// (ContinuesThePicture). A multi-scan picture was taken in whole by
// jpeg_start_decompress, or refused there; its rows made from nothing are
// judged the same way.
int32_t JpegReader::RowsWithData() const
{
    const int32_t Height = int32_t(FInfo.output_height);
    if (FMultiScan)
        return Height;
    int64_t Rows = Height;
    if (FSource->ServedFakeEoi) {
        if (FSource->FakeEoiAfterBytes <= FHeaderBytes)
            return 0;
        Rows = (int64_t(FSource->FakeEoiImcuRow) + 1) * RowsPerImcuRow();
    }
    if (FError.ScanDataLost)
        Rows = std::min(Rows, (int64_t(FError.LostImcuRow) + 1) * RowsPerImcuRow());
    return Rows < Height ? int32_t(Rows) : Height;
}

// Notes, after rows were read, where the scan's data met a marker: the iMCU
// rows decoded so far had data (the last one at least in part).
void JpegReader::NoteMarkerMet()
{
    if (FMarkerRow >= 0 || FMultiScan || !ScanMetMarker(&FInfo))
        return;
    NoteRowsFromNothing(FInfo.input_iMCU_row);
}

// The rows below the first ImcuRowsWithData iMCU rows are made from
// nothing. What they may cost is counted in the picture's own pixels, which
// a reduced decode still takes in whole.
void JpegReader::NoteRowsFromNothing(JDIMENSION ImcuRowsWithData)
{
    const int64_t Height = int64_t(FInfo.output_height);
    const int64_t Rows = int64_t(ImcuRowsWithData) * RowsPerImcuRow();
    FMarkerRow = int32_t(std::min(Rows, Height));
    const int64_t PixelsPerImcuRow =
        std::max<int64_t>(1, int64_t(FInfo.image_width) * FInfo.max_v_samp_factor * DCTSIZE);
    const int64_t ImcuRows = (PixelsFromNothing + PixelsPerImcuRow - 1) / PixelsPerImcuRow;
    FRowsFromNothing = int32_t(std::min(ImcuRows * RowsPerImcuRow(), Height));
}

// Whether Row, just decoded as the picture's row FRows, belongs to the
// picture. Only rows made from nothing are in question: those past the
// iMCU row in which a single scan's data met a marker (of a multi-scan
// picture, the data of the scan that reached furthest: below it, every
// scan made its part from nothing), beyond the PixelsFromNothing that are
// taken without condition. They are kept while they repeat, with the
// shortest period the last half of that allowance repeats with, the rows
// above them (JpegRowCycle).
//
// Why that tells a picture from a claim. Zero data make the arithmetic
// decoder settle, in every context, on the decision that context expects
// most, which gives blocks that carry on the blocks before them as they
// went: the encoder left those bytes out exactly because the rest of its
// picture coded to such decisions (a flat page, a blank lower half, a
// checkerboard of flat blocks whose differences alternate), so once it
// settled the rows made from nothing are the same row, or the same few
// rows, over and over; when each component's blocks cycle with a period of
// their own, the rows come back after the least common multiple of those
// periods in MCU rows (a luma whose DC levels cycle over three blocks and a
// chroma that alternates by MCU, across a row of MCUs whose number is odd
// and no multiple of three, repeat every six MCU rows: 96 pixel rows at
// 4:2:0, 192 at 1 x 4), so the period is sought over the whole allowance
// rather than within a fixed number of rows. What the rows from nothing
// are to repeat is taken from among them, not from the rows with data:
// where the ink ends is itself an expected decision and costs nothing, so
// a page ruled down to some row ends its data while the bar is still
// there, and the plain rows below differ from the last row with data
// though they are the page's own. Nor are the first rows from nothing the ones to hold them to: the
// last bits the encoder wrote still decide a few blocks after the decoder
// met the marker, and a colour page's first row from nothing has its
// chroma smoothed with the inked row above. A page's worth of rows later
// all that has passed. Data that were never coded for this frame (a real
// picture whose frame header was raised) end in the middle of their
// texture, in contexts that expect coefficients, and what zero data make
// of them then keeps changing from row to row: a raised 480 x 368 photo
// claiming 65500 x 65500 ends its data inside its first iMCU row and is
// read no further than the allowance, while a 125-byte flat grey 30000 x
// 30000 page is grey from its first row to its last.
//
// Where the reading of the data stands cannot tell these rows apart. The
// source running dry, a code no encoder writes and bytes left before a
// marker are losses, and the reader takes them as such (RowsWithData, the
// error record); but a scan whose data were read to the last byte and met
// a real marker early is what a valid page with a plain or periodic rest
// and a raised or cut-and-closed claim both are: the zero data the claim's
// rows are made from are even a valid coding of those rows. Only what the
// rows are tells the two apart.
bool JpegReader::ContinuesThePicture(const uint8_t* Row)
{
    if (FMarkerRow < 0)
        return true;
    const int64_t FirstJudged = int64_t(FMarkerRow) + FRowsFromNothing;
    if (FirstJudged >= int64_t(FInfo.output_height))
        return true;  // all within the allowance: nothing to watch
    if (!FCycle)
        FCycle = std::make_unique<JpegRowCycle>(FRowBytes, int64_t(FMarkerRow), FirstJudged);
    // The picture's last row has no row below it: where the chroma is
    // upsampled from the rows around it, it is smoothed with its own, and
    // so need not repeat the row a period above it.
    return FCycle->Take(FRows, Row) || FRows == int32_t(FInfo.output_height) - 1;
}

void JpegReader::DecodeRows()
{
    const int32_t Height = int32_t(FInfo.output_height);
    const int32_t Wanted = MaxRows < 0 ? Height : MaxRows;
    IEProgressBegin(FProgress, Height);
    int32_t LastPercent = -1;
    bool Stopped = false;  // by the caller, not by the data
    // Every row is written whole (a row made from nothing that is not kept
    // is cleared): a row in a temporary file need not be read in first.
    TAccessModeScope WriteOnly(FBitmap, ieaWrite);
    try {
        while (FInfo.output_scanline < FInfo.output_height && FRows < Wanted && FRows < RowsWithData()) {
            uint8_t* Row = FBitmap->GetScanline(FRows);
            const bool Direct =
                FPath == RowPath::Gray8 || FPath == RowPath::Bgr24 || FPath == RowPath::YCbCr24 || FPath == RowPath::Cmyk32;
            JSAMPROW Target = Direct ? Row : FRowBuffer.data();
            JDIMENSION Got = 0;
            if (!Guarded([&] { Got = jpeg_read_scanlines(&FInfo, &Target, 1); })) {
                Abort();
                break;
            }
            if (Got == 0) {  // the source never suspends; nothing more will come
                Abort();
                break;
            }
            NoteMarkerMet();
            if (FRows >= RowsWithData())  // the data ran out before this row's iMCU row: filler
                break;
            FinishRow(Row);
            if (!ContinuesThePicture(Row)) {
                // Made from nothing and not the picture's: the row goes
                // back to what the allocation made it.
                std::memset(Row, 0, FRowBytes);
                break;
            }
            FRows += int32_t(Got);
            FProgress.Counter += int32_t(Got);
            const int32_t Percent = Trunc(FProgress.Counter * FProgress.PerUnit);
            if (Percent != LastPercent) {
                LastPercent = Percent;
                IEProgressReport(FProgress, Percent);
            }
            // A caller's stop, heard at every row; the flag the source set
            // when the data ran out only limits the rows (above).
            if (FProgress.Cancel != nullptr && FProgress.Cancel->load(std::memory_order_relaxed))
                Abort();
            if (Aborted() && !FSource->ServedFakeEoi) {
                Stopped = true;
                break;
            }
        }
    } catch (...) {
        // The program's own failure (memory, a temporary file that cannot
        // be written) is not the file's: it goes to the caller. A row
        // conversion or a progress handler that raises anything else ends
        // the read.
        if (IsProgramFailure(std::current_exception()))
            throw;
        Stopped = true;
        Abort();
    }
    if (FRows < Wanted) {
        Abort();
        FDataRanOut = !Stopped;
    }
}

// A read that ran out of data keeps the rows it decoded. A bitmap far
// larger than the file's data can describe (a small file claiming a huge
// picture) is cut to those rows, so that whatever takes the picture on (a
// page, a copy, a view) costs what the data held rather than what the
// header claimed. A cut photo keeps its size, the rows below it black, as
// it always has; so does a read the caller stopped.
void JpegReader::KeepRowsRead()
{
    if (!FDataRanOut || !FFarBeyondData || FRows <= 0 || FRows >= FBitmap->GetHeight())
        return;
    FBitmap->SetHeight(FRows);
    FParams.Height = FBitmap->GetHeight();
}

// Moves a decoded row from the buffer into the bitmap row where needed.
void JpegReader::FinishRow(uint8_t* Row)
{
    const int32_t Width = int32_t(FInfo.output_width);
    uint8_t* Buffer = FRowBuffer.data();
    switch (FPath) {
    case RowPath::RgbThroughIcc:
        DefConvertPixelRow(Buffer, iecsRGB, Row, iecsBGR, Width, &FParams);
        break;
    case RowPath::CmykTo24:
        if (InvertCMYK)
            for (size_t i = 0; i < size_t(Width) * 4; ++i)
                Buffer[i] = uint8_t(255 - Buffer[i]);
        DefConvertPixelRow(Buffer, iecsCMYK, Row, iecsBGR, Width, &FParams);
        break;
    default:
        break;  // decoded in place
    }
}

// The markers the library kept, in file order, less the first APP0 (the
// JFIF header, which the writer makes anew). Also after a failure.
void JpegReader::CollectMarkers()
{
    FParams.JpegMarkerList.Clear();
    if (!FCreated)
        return;
    bool SkippedApp0 = false;
    for (jpeg_saved_marker_ptr M = FInfo.marker_list; M; M = M->next) {
        if (M->marker == JPEG_APP0 && !SkippedApp0) {
            SkippedApp0 = true;
            continue;
        }
        FParams.JpegMarkerList.AddMarker(uint8_t(M->marker), M->data, uint16_t(M->data_length));
    }
}

// Once the embedded profile converted the pixels, it counts as applied and
// its chunks are not written again.
void JpegReader::ReleaseAppliedProfile()
{
    if (!ApplyIcc || !FIccActive || !FParams.InputIccProfile || !FParams.InputIccProfile->HasTransform())
        return;
    FParams.InputIccProfile->FreeTransform();
    TIEMarkerList& Markers = FParams.JpegMarkerList;
    for (int32_t i = Markers.Count() - 1; i >= 0; --i)
        if (Markers.GetMarkerType(i) == JPEG_APP0 + 2)
            Markers.Delete(i);
}

// Lets the library read to the end of the picture; a fatal error it meets
// there can no longer take rows away, so the error record's abort flag is
// detached first. The source keeps its own: a picture whose stream ends
// without its EOI marker is reported as cut short, as it is when the
// library ran dry while still decoding rows. Bytes the last scan's decoder
// left before the EOI still tell that its data were corrupt (DataCorrupt),
// and so does a marker there that the library refuses (FinishFailed): the
// arithmetic decoder stops at any marker without a word and makes the
// rest of its rows from nothing, so a marker that bad data make in the
// middle of a scan shows only here.
void JpegReader::Finish()
{
    if (!FCreated || Aborted() || ParamsOnly)
        return;
    FError.Aborting = nullptr;
    FFinishFailed = !Guarded([&] { jpeg_finish_decompress(&FInfo); });
}

void JpegReader::Release()
{
    if (FCreated) {
        if (FError.Manager.num_warnings > 0) {
            FParams.JpegWarningTotal = int32_t(FError.Manager.num_warnings);
            FParams.JpegWarningCode = JpegClassicMessageNumber(FError.LastWarningCode);
        }
        JpegGuarded(FError, [&] { jpeg_destroy_decompress(&FInfo); });
        FCreated = false;
    }
    JpegFreeSource(FSource);
    FRowBuffer = std::vector<uint8_t>();
}

// A resolution an EXIF block can mean: positive, finite, below any scanner's.
bool UsableResolution(double Value)
{
    return std::isfinite(Value) && Value >= 1.0 && Value <= 1.0e6;
}

// IPTC from the first APP13 marker that holds it; the EXIF fields (and
// thumbnail) from the first EXIF block; the XMP packet from the first APP1
// marker that holds one. The resolution of the JFIF marker stays when it
// gave one; otherwise the EXIF resolution (already in dots per inch) is
// taken. With JpegApplyExifOrientation the picture is turned upright.
void JpegReader::ReadMarkerMetadata()
{
    TIEMarkerList& Markers = FParams.JpegMarkerList;
    for (int32_t i = 0; i < Markers.Count(); ++i)
        if (Markers.GetMarkerType(i) == JPEG_APP0 + 13 &&
            FParams.IptcInfo.LoadFromBuffer(Markers.GetMarkerData(i), Markers.GetMarkerLength(i)))
            break;
    for (int32_t i = 0; i < Markers.Count(); ++i) {
        if (Markers.GetMarkerType(i) != JPEG_APP0 + 1)
            continue;
        const int32_t DpiX = FParams.DpiX(), DpiY = FParams.DpiY();
        if (!LoadExifBlock(Markers.GetMarkerData(i), Markers.GetMarkerLength(i), FParams))
            continue;
        const double ExifX = FParams.ExifXResolution(), ExifY = FParams.ExifYResolution();
        // The resolution setters keep the EXIF resolution in step with the
        // one taken.
        if (!FJfifResolution && UsableResolution(ExifX) && UsableResolution(ExifY)) {
            FParams.SetDpiX(int32_t(std::nearbyint(ExifX)));
            FParams.SetDpiY(int32_t(std::nearbyint(ExifY)));
        } else {
            FParams.SetDpiX(DpiX);
            FParams.SetDpiY(DpiY);
        }
        if (FParams.JpegApplyExifOrientation && !ParamsOnly && FBitmap && !FBitmap->IsEmpty()) {
            ApplyExifOrientation(FBitmap, uint32_t(FParams.ExifOrientation()));
            FParams.SetExifOrientation(1);
            FParams.Width = FBitmap->GetWidth();
            FParams.Height = FBitmap->GetHeight();
        }
        break;
    }
    for (int32_t i = 0; i < Markers.Count(); ++i)
        if (Markers.GetMarkerType(i) == JPEG_APP0 + 1 &&
            LoadXmpBlock(Markers.GetMarkerData(i), Markers.GetMarkerLength(i), FParams))
            break;
}

// The EXIF thumbnail instead of the picture, when asked for and present.
// True when the thumbnail was delivered.
bool DeliverEmbeddedThumbnail(TStream* Stream, TStream* TablesStream, TIEBitmap* Bitmap, TIOParamsVals& Params,
                              TIEProgressRecord& Progress, bool NoColorConversion, bool InvertCMYK, bool ApplyIcc,
                              bool NativePixelFormat)
{
    if (Params.ExifThumbnail)
        Params.ExifThumbnail->FreeImage(true);
    Params.JpegUseEmbeddedThumbnail = false;
    const int32_t Width = Params.Width;
    const int32_t Height = Params.Height;
    // Back to where this picture starts (not to the stream's start: the
    // JPEG may follow a stream header or other data), and so for the
    // tables, which the picture's own read takes in again.
    const int64_t Start = Stream->GetPosition();
    const int64_t TablesStart = TablesStream ? TablesStream->GetPosition() : 0;
    JpegDecodeStream(Stream, TablesStream, Bitmap, Params, Progress, true, NoColorConversion, true, InvertCMYK,
                     ApplyIcc, false, -1, NativePixelFormat);
    Stream->SetPosition(Start);
    if (TablesStream)
        TablesStream->SetPosition(TablesStart);
    Params.JpegUseEmbeddedThumbnail = true;
    if (Bitmap && Params.ExifThumbnail && !Params.ExifThumbnail->IsEmpty()) {
        Bitmap->Assign(Params.ExifThumbnail.get());
        return true;
    }
    Params.Width = Width;
    Params.Height = Height;
    return false;
}

}  // namespace

int64_t JpegBlocksTakenIn()
{
    return BlocksTakenIn;
}

int32_t JpegDecodeStream(TStream* Stream, TStream* TablesStream, TIEBitmap* Bitmap, TIOParamsVals& Params,
                         TIEProgressRecord& Progress, bool ParamsOnly, bool NoColorConversion, bool ReadMetadata,
                         bool InvertCMYK, bool ApplyIcc, bool ReadIcc, int32_t MaxRows, bool NativePixelFormat)
{
    if (Params.JpegUseEmbeddedThumbnail &&
        DeliverEmbeddedThumbnail(Stream, TablesStream, Bitmap, Params, Progress, NoColorConversion, InvertCMYK,
                                 ApplyIcc, NativePixelFormat))
        return 0;
    JpegReader Reader(Stream, Bitmap, Params, Progress);
    Reader.ParamsOnly = ParamsOnly;
    Reader.NoColorConversion = NoColorConversion;
    Reader.ReadMetadata = ReadMetadata;
    Reader.InvertCMYK = InvertCMYK;
    Reader.ApplyIcc = ApplyIcc;
    Reader.ReadIcc = ReadIcc;
    Reader.MaxRows = MaxRows;
    Reader.NativePixelFormat = NativePixelFormat;
    return Reader.Run(TablesStream);
}
