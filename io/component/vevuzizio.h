#pragma once

// TVevuzIzIO: the component through which pictures are loaded and saved.
// It holds the bitmap it works on (its own, or one it was given), the
// parameter object Params, the abort flag, the progress and finish events,
// its running I/O threads and the open PDF document. Loads and saves by
// file name, stream or memory go through the dispatch members; each format
// has its own load and save members, which all run in one frame: check the
// bitmap, reset the per-image parameters, call the codec with a progress
// record, apply the after-load steps, record the file type and name, and
// end with exactly one finish notification.
//
// Failures: a reader that meets bad data sets Aborting; a reader that
// raises is caught and becomes Aborting as well. After a failed load the
// bitmap never holds the previous picture: a picture read in part keeps
// what could be read (at its full size, the unread part blank), so it still
// makes a page; a load that read nothing (a file that cannot be opened, an
// unknown or absent format, data of which no row could be decoded) leaves
// the bitmap empty, so it makes none. The same rule holds whatever picture
// the bitmap held before. A writer that raises still
// sends its finish notification, then the exception reaches the caller.
// Every save to a file writes a temporary file beside the target and puts it
// in place only when complete, so a failed save leaves the old file as it
// was.
//
// Threads: with AsyncMode set, a component that works on a bitmap it was
// given runs each load and save on an I/O thread of its own and returns at
// once. From such a thread the component never calls the GUI; the
// destructor and WaitIOThreads wait for every running thread.

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/bitmap/iebitmap.h"
#include "core/hyiedefs.h"
#include "core/util/word_table.h"
#include "io/component/io_threads.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "io/acquire/ietwain.h"
#include "io/acquire/iewia.h"
#include "io/url/url_download.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/graphics.h"
#include "platform/system/sets.h"
#include "platform/system/streams.h"
#include "platform/windowing/controls/components.h"

class TGraphic;
class TIEMask;
class TIESafeFileStream;
class TIEWideFileStream;
class TImage;
struct TIEPDFDocument;
class TIEDirectShow;
class TVideoFrameSource;
struct TIEPsDocument;
// The image views' base class (views/base/ieview.h).
class TIEView;

using TIEPixelFormatSet = TSet<TIEPixelFormat>;

// Options of the parameters dialog.
enum TIOPreviewsParam { ioppDefaultLockPreview, ioppApplyButton };
using TIOPreviewsParams = TSet<TIOPreviewsParam>;

// Unit of the imaging dialogs.
enum TIEDialogsMeasureUnit { ieduInches, ieduCm, ieduSelectableDefInches, ieduSelectableDefCm };

// An acquisition source delivered ABitmap; Handled keeps the component from
// taking it.
using TIEAcquireBitmapEvent = std::function<void(TObject* Sender, TIEBitmap* ABitmap, bool& Handled)>;
// Replaces the parameters dialog when Handled is set.
using TIEDoPreviewsEvent = std::function<void(TObject* Sender, bool& Handled)>;
// Called before the parameters dialog is shown.
using TIEIOPreviewEvent = std::function<void(TObject* Sender, TObject* PreviewForm)>;

// Print-preview settings. Kept for the component's published state; nothing
// in the library reads them.
struct TIOPrintPreviewParams {
    double MarginLeft = 1.0;
    double MarginTop = 1.0;
    double MarginRight = 1.0;
    double MarginBottom = 1.0;
    int32_t Position = 4;
    int32_t Size = 1;
    double Width = -1.0;
    double Height = -1.0;
    double Gamma = 1.0;
};

class TVevuzIzIO : public TComponent {
public:
    explicit TVevuzIzIO(TComponent* AOwner);
    // A component without owner that works on Bitmap (not owned).
    static std::unique_ptr<TVevuzIzIO> CreateForBitmap(TIEBitmap* Bitmap);
    // Waits for the I/O threads, finishes an open PostScript document,
    // writes an open PDF document, then frees what the component owns.
    ~TVevuzIzIO() override;

    // ---- The bitmap and its attachments
    // The bitmap loads fill and saves read; nullptr only after
    // SetAttachedBitmap(nullptr) / ReplaceBitmap(nullptr).
    TIEBitmap* IEBitmap = nullptr;
    // True when IEBitmap was created by the component and is freed by it.
    bool OwnsBitmap() const { return FOwnsBitmap; }
    // The picture of an attached image control that IEBitmap wraps.
    TGraphic* AttachedGraphic() const { return FAttachedGraphic; }

    TIEView* AttachedVevuzIz() const { return FAttachedVevuzIz; }
    // Loads into and saves from the view's current bitmap (or a wrapper of
    // its platform bitmap when it has no TIEBitmap) and follows the view's
    // bitmap changes; nullptr: the component takes a new bitmap of its own.
    void SetAttachedVevuzIz(TIEView* View);
    TImage* AttachedTImage() const { return FAttachedTImage; }
    // An image control: IEBitmap wraps its picture's bitmap. nullptr: the
    // bitmap's image is freed.
    void SetAttachedTImage(TImage* Image);
    // Works on Bitmap (not owned) from now on; nullptr while an image control
    // is attached changes nothing more.
    void SetAttachedBitmap(TIEBitmap* Bitmap);
    void ReplaceBitmap(TIEBitmap* Bitmap);
    // The handler a view calls when its bitmap was replaced (the component
    // takes the new one and the view's resolution) or it goes away (the
    // component takes a new empty bitmap of its own).
    void BitmapChanged(TObject* Sender, bool Destroying);

    // False without a bitmap; with a non-empty set, also when the bitmap's
    // pixel format is not in it. A wrapped picture is wrapped again first.
    bool CheckBitmap(TIEPixelFormatSet AllowedFormats = {});

    // ---- Parameters and state
    // Owned; created with this component as owner.
    TIOParamsVals* Params = nullptr;
    // Abort flag of the current operation: True when it failed or was
    // stopped. Codecs receive its address.
    bool Aborting = false;
    // Set by a load that failed through no fault of the file (memory ran
    // out, the decoding program could not be run: IsProgramFailure), with
    // Aborting set as for bad data; this tells the two apart. A load
    // without such a failure leaves it as it was: a caller that asks clears
    // it first.
    std::exception_ptr ProgramFailure;
    // Run loads and saves on I/O threads (only when the bitmap is not the
    // component's own).
    bool AsyncMode = false;
    uint8_t AcquireState = 0;
    // The last value given to SetMonochromeConversion.
    uint8_t MonochromeConversion = 1;
    std::string ProxyAddress;
    std::string ProxyUser;
    std::string ProxyPassword;
    // https certificates are checked against the system's authorities
    // unless this is set.
    bool IgnoreUrlCertificates = false;
    // A download from an internet address larger than this (bytes) fails.
    int64_t UrlMaxSize = DefaultUrlMaxSize;
    // So does one not done within this many seconds (0: no limit), however
    // steadily its bytes arrive.
    int32_t UrlTimeoutSeconds = DefaultUrlTimeoutSeconds;
    TIOPrintPreviewParams PrintPreviewParams;

    // ---- Published properties
    TColor GetBackground() const;
    // Without an attached view it sets the component's own background; with
    // a view it has no effect.
    void SetBackground(TColor Value);
    // Language of the parameters dialog.
    TMsgLanguage MsgLanguage = msSystem;
    TIOPreviewsParams PreviewsParams;
    // The per-format stream members write and expect a header of their own.
    bool StreamHeaders = false;
    TFont* PreviewFont() { return &FPreviewFont; }
    void SetPreviewFont(const TFont& Value) { FPreviewFont.Assign(Value); }
    TIEDialogsMeasureUnit DialogsMeasureUnit = ieduInches;
    // After a load, resample to square pixels (AdjustDpi).
    bool AutoAdjustDPI = false;
    bool FilteredAdjustDPI = false;
    bool SimplifiedParamsDialogs = true;
    bool GetNativePixelFormat() const;
    void SetNativePixelFormat(bool Value);

    TIEProgressEvent OnProgress;
    TNotifyEvent OnFinishWork;
    TIEAcquireBitmapEvent OnAcquireBitmap;
    TIEIOPreviewEvent OnIOPreview;
    TIEDoPreviewsEvent OnDoPreviews;

    bool SetPublishedOrdinal(const std::string& Name, int64_t Value) override;
    bool GetPublishedOrdinal(const std::string& Name, int64_t& Value) const override;

    // ---- Notifications
    // The component's own DoProgress bound to itself; every progress record
    // gets a copy.
    TIEProgressEvent ProgressDispatch;
    // A progress record of this component: ProgressDispatch, itself as
    // sender, the address of Aborting.
    TIEProgressRecord MakeProgressRecord();
    // Calls ProgressDispatch with Percent; False when Aborting is set.
    bool ReportProgress(int32_t Percent);

    void Notification(TComponent* AComponent, TOperation Operation) override;
    virtual void AcquireBitmapArrived(TIEBitmap* ABitmap, TIOParamsVals*& ParamsOut);
    virtual void ResetAcquireState();
    // Reports 100 and fires OnFinishWork. Every load and save ends with
    // exactly one call.
    virtual void DoFinishWork();
    // The platform bitmap behind IEBitmap, else the attached graphic's.
    virtual TBitmap* GetTBitmap();
    virtual void DoProgress(TObject* Sender, int32_t Percent);
    // Passes Params' resolution to an attached view.
    virtual void SyncViewDpi();
    // The parameters dialog for the format pages in Pages; True when
    // accepted (or handled by OnDoPreviews).
    virtual bool DoPreviews(uint16_t Pages);
    virtual void DoAcquireBitmap(TIEBitmap* ABitmap, bool& Handled);

    // After a load: shows the new picture in an attached view.
    void UpdateView();
    // Runs Read, a reader filling IEBitmap; an exception from it becomes
    // Aborting (and ProgramFailure when the file is not at fault). A load
    // replaces the picture: the previous pixels are discarded before the
    // read, so every reader starts on blank storage and no row of the
    // previous picture can pass for this file's; a reader that allocates
    // nothing leaves the bitmap empty. A picture read in part stays. An
    // image control's picture is left to the control.
    void RunPictureReader(const std::function<void()>& Read);
    // Empties the bitmap after a load that failed before any reader ran (a
    // file that cannot be opened, a format without a reader).
    void EmptyAfterFailedLoad();
    // Opens a file to load from (others may read it meanwhile, nobody may
    // write it). When it cannot be opened: Aborting, the bitmap emptied, the
    // finish notification sent, and the open error passed on.
    std::unique_ptr<TIEWideFileStream> OpenFileForLoad(const std::string& FileName);
    // A resolution below 2 becomes DefaultDpiX / DefaultDpiY.
    void ApplyDefaultDpi();
    // Resamples the bitmap to square pixels: the shorter side (by Params)
    // takes the finer resolution, by nearest neighbour keeping the pixel
    // format, or with FilteredAdjustDPI by fast linear interpolation in
    // ie24RGB; the alpha channel follows. When memory runs out the bitmap
    // ends empty and Aborting is set.
    void AdjustDpi();
    void SetMonochromeConversion(uint8_t Value);

    // ---- I/O threads
    // True when the caller is one of this component's running I/O threads.
    bool IsInIOThread();
    // Returns once no I/O thread of the component runs; with Abort, running
    // work is told to stop and Aborting is set. Several callers may wait at
    // once.
    void WaitIOThreads(bool Abort);
    // Any thread may ask the work under way on any thread (a load on a
    // pool's worker, say) to stop: it ends at its next progress report with
    // Aborting set, and a decode in a child process ends at once. Every
    // later operation stops the same way until ClearStopRequest.
    void RequestStop();
    void ClearStopRequest();
    // The rule for going asynchronous: AsyncMode, a bitmap not owned, and a
    // caller that is not one of the component's own I/O threads. A picture
    // of an image control is never loaded off the GUI thread: every change
    // of it repaints the control.
    bool ShouldRunAsync();
    // Runs Call on a new I/O thread of the component and returns at once.
    // Kind is the call shape (0 file, 1 stream, 2 file function, 4 stream
    // function, 5 file and type, 6 stream and type, ...), kept for clarity.
    void RunOnIOThread(int32_t Kind, std::function<void()> Call);
    // True while a TIESynchronousScope of this component lives on the
    // calling thread.
    bool InSynchronousScope() const;

    // ---- Load and save dispatch (by extension, type or content)
    virtual void LoadFromFile(const std::string& FileName);
    virtual void LoadFromFileAuto(const std::string& FileName);
    virtual void LoadFromFileFormat(const std::string& FileName, int32_t FileType);
    virtual void LoadFromStream(TStream* Stream);
    virtual void LoadFromStreamFormat(TStream* Stream, int32_t FileType);
    virtual void LoadFromBuffer(const void* Buffer, int64_t Size, int32_t FileType);
    virtual void SaveToFile(const std::string& FileName);
    virtual void SaveToStreamFormat(TStream* Stream, int32_t FileType);
    virtual void ParamsFromFile(const std::string& FileName);
    virtual void ParamsFromFileFormat(const std::string& FileName, int32_t FileType);
    virtual void ParamsFromStream(TStream* Stream);
    virtual void ParamsFromStreamFormat(TStream* Stream, int32_t FileType);
    virtual void ParamsFromBuffer(const void* Buffer, int64_t Size, int32_t FileType);
    virtual void SaveToText(const std::string& FileName, int32_t FileType, uint8_t TextFormat);
    // An http, https or ftp address: the file is downloaded whole, then read
    // by its content; a failed download or data of no known format end like
    // an unreadable file (Aborting, one finish notification, the bitmap
    // empty). Runs on an I/O thread under the asynchronous rule.
    virtual void LoadFromUrl(const std::string& Url);

    // ---- Acquisition fronts (no scanner or camera service exists here)
    // The TWAIN settings, created with the component.
    std::unique_ptr<TIETWainParams> TWainParams = std::make_unique<TIETWainParams>(this);
    // The scanner and camera front, created on first use with
    // ReportProgress as its progress.
    virtual TIEWia* GetWia();

    // ---- The per-format members by file type, for the dispatch. False
    // when the format has no such member at all; True when the member ran.
    // A format whose codec is not part of the library yet ends its member
    // with Aborting set and one finish notification.
    bool RunFileLoader(int32_t FileType, const std::string& FileName);
    bool RunStreamLoader(int32_t FileType, TStream* Stream);
    bool RunFileSaver(int32_t FileType, const std::string& FileName);
    bool RunStreamSaver(int32_t FileType, TStream* Stream);

    // ---- Per-format members. Formats whose codec is not part of the
    // library yet have none; the Run* members above report them absent.
    // BMP (file type 5).
    void LoadBmpFromFile(const std::string& FileName);
    void LoadBmpFromStream(TStream* Stream);
    void SaveBmpToFile(const std::string& FileName);
    void SaveBmpToStream(TStream* Stream);
    // ICO (file type 6). The loaders read image Params->IcoImageIndex with
    // its transparency as the alpha channel. The savers write one image per
    // leading entry of Params->IcoSizes whose width is above 0 (at most 16),
    // at the depths of Params->IcoBitCounts, from the bitmap converted to
    // ie24RGB unless it is ie24RGB or ie1g.
    void LoadIcoFromFile(const std::string& FileName);
    void LoadIcoFromStream(TStream* Stream);
    void SaveIcoToFile(const std::string& FileName);
    void SaveIcoToStream(TStream* Stream);
    // CUR (file type 7): image Params->CurImageIndex and its hot spot.
    void LoadCurFromFile(const std::string& FileName);
    void LoadCurFromStream(TStream* Stream);
    // Headerless raw pixels (file type 21) into the bitmap as it stands
    // (its size and pixel format given by the caller), by the Params'
    // RawPixels options; no resolution steps. The file loader does nothing
    // at all for an empty name.
    void LoadRawPixelsFromFile(const std::string& FileName);
    void LoadRawPixelsFromStream(TStream* Stream);
    // GIF (file type 2). The loaders read frame Params->GifImageIndex: a
    // one-frame file as the frame is, an animation's frame drawn on the
    // logical screen over the frames before it; they return the frame count
    // (-1 when the work went to an I/O thread).
    int32_t LoadGifFromFile(const std::string& FileName);
    int32_t LoadGifFromStream(TStream* Stream);
    void SaveGifToFile(const std::string& FileName);
    void SaveGifToStream(TStream* Stream);
    // WMF (file type 9) and EMF (file type 10), drawn at Width x Height (-1:
    // derived from the other side, or the picture's own size when both are
    // -1), the larger side held to MetafileMaxSize; Width or Height 0 draws
    // nothing and leaves Aborting False. WithAlpha: what the drawing leaves
    // untouched is transparent; else the bitmap has no alpha channel. A
    // file that cannot be drawn (malformed, a size of 0) sets Aborting. The
    // stream member always runs on the calling thread.
    void LoadMetafile(const std::string& FileName, int32_t Width = -1, int32_t Height = -1, bool WithAlpha = true);
    void LoadMetafileFromStream(TStream* Stream, int32_t Width = -1, int32_t Height = -1, bool WithAlpha = true);
    // The metafile's parameters without drawing it (its own size); Aborting
    // when it cannot be read. A failure of the program's own (IsProgramFailure)
    // is kept in ProgramFailure and raised again.
    void ReadMetafileParams(TStream* Stream);
    // The dispatch's metafile members: the picture's own size, with alpha.
    void LoadMetafileFile(const std::string& FileName);
    void LoadMetafileStream(TStream* Stream);
    // JPEG (file type 3). The stream loader recognises a "JFIF" stream
    // header whatever StreamHeaders says; the stream saver writes one when
    // StreamHeaders is set.
    void LoadJpegFromFile(const std::string& FileName);
    void LoadJpegFromStream(TStream* Stream);
    void SaveJpegToFile(const std::string& FileName);
    void SaveJpegToStream(TStream* Stream);
    // PCX (file type 4). With StreamHeaders the stream loader expects a
    // "PCX2" header (or the older 4-byte "PCX" one) and leaves the stream
    // just after the picture; the stream saver writes a "PCX2" header,
    // completed only when the picture was written whole.
    void LoadPcxFromFile(const std::string& FileName);
    void LoadPcxFromStream(TStream* Stream);
    void SavePcxToFile(const std::string& FileName);
    void SavePcxToStream(TStream* Stream);
    // DCX (file type 19). The loaders read page Params->DcxImageIndex; the
    // savers write a container of the one picture (the stream saver
    // replaces what the stream held).
    void LoadDcxFromFile(const std::string& FileName);
    void LoadDcxFromStream(TStream* Stream);
    void SaveDcxToFile(const std::string& FileName);
    void SaveDcxToStream(TStream* Stream);
    // TIFF (file type 1). The loaders read page Params->TiffImageIndex and
    // return the file's page count (-1 when the work went to an I/O thread);
    // the stream loader reads a "TIFF" stream header when StreamHeaders is
    // set and leaves the stream just after the picture.
    int32_t LoadTiffFromFile(const std::string& FileName);
    int32_t LoadTiffFromStream(TStream* Stream);
    // The savers write a new one-page file of the bitmap as it is; the
    // stream saver puts a "TIFF" stream header in front when StreamHeaders
    // is set.
    void SaveTiffToFile(const std::string& FileName);
    void SaveTiffToStream(TStream* Stream);
    // PNG (file type 8). The loaders take the component's Background as
    // the picture's and give it the file's background chunk when there is
    // one; the savers pass the alpha channel to the writer as a mask.
    void LoadPngFromFile(const std::string& FileName);
    void LoadPngFromStream(TStream* Stream);
    void SavePngToFile(const std::string& FileName);
    void SavePngToStream(TStream* Stream);
    // JPEG 2000 file (13) and code stream (14). JP2 and J2K loads read
    // either form; the member only decides the file type recorded. The
    // savers write from the bitmap converted to ie24RGB unless it is ie24RGB
    // or ie1g.
    void LoadJp2FromFile(const std::string& FileName);
    void LoadJp2FromStream(TStream* Stream);
    void LoadJ2kFromFile(const std::string& FileName);
    void LoadJ2kFromStream(TStream* Stream);
    void SaveJp2ToFile(const std::string& FileName);
    void SaveJp2ToStream(TStream* Stream);
    void SaveJ2kToFile(const std::string& FileName);
    void SaveJ2kToStream(TStream* Stream);
    // HD Photo (file type 29): frame Params->ImageIndex; the savers write the
    // bitmap as it is (the codec converts what it cannot take).
    void LoadHdpFromFile(const std::string& FileName);
    void LoadHdpFromStream(TStream* Stream);
    void SaveHdpToFile(const std::string& FileName);
    void SaveHdpToStream(TStream* Stream);
    // Camera raw (file type 20): decoded through LibRaw, the Params' Raw*
    // options steering it; the stream loader reads from the stream's
    // position. When a format registered from outside owns the extension
    // "RAW", both hand their input to that format instead.
    void LoadRawFromFile(const std::string& FileName);
    void LoadRawFromStream(TStream* Stream);
    // Targa (file type 11). The loaders deliver a 32-bit picture's alpha as
    // the alpha channel; the savers write the alpha channel as 32-bit
    // pixels.
    void LoadTgaFromFile(const std::string& FileName);
    void LoadTgaFromStream(TStream* Stream);
    void SaveTgaToFile(const std::string& FileName);
    void SaveTgaToStream(TStream* Stream);
    // PBM, PGM, PPM (file type 12). The file saver keeps a 48-bit picture
    // 48-bit; the stream saver writes it as 24-bit.
    void LoadPxmFromFile(const std::string& FileName);
    void LoadPxmFromStream(TStream* Stream);
    void SavePxmToFile(const std::string& FileName);
    void SavePxmToStream(TStream* Stream);
    // WBMP (file type 16). A picture wider or taller than 255 pixels is
    // saved cut to its top-left part, and Aborting is then set.
    void LoadWbmpFromFile(const std::string& FileName);
    void LoadWbmpFromStream(TStream* Stream);
    void SaveWbmpToFile(const std::string& FileName);
    void SaveWbmpToStream(TStream* Stream);
    // DICOM (file type 28): frame Params->ImageIndex (held to the frames
    // there are); every element of the file lands in Params->DicomTags.
    // Read only; resolution is left as it was.
    void LoadDicomFromFile(const std::string& FileName);
    void LoadDicomFromStream(TStream* Stream);

    // ---- Frames of video files (vevuzizio_formats_video.cpp)
    // AVI (file type 15): opens the file and its first video stream and
    // returns its frame count, with Params' AviFrameCount and AviFrameDelay
    // (0 for a file without a usable frame rate); 0 and Aborting when the
    // file cannot be read. A file already open is closed first.
    int32_t OpenAviFile(const std::string& FileName);
    // Frame Index of the open AVI file into the bitmap (ie24RGB, or ie1g for
    // a bilevel stream) with its size, depth and the default resolution. An
    // index outside the frames, no open file or a frame that cannot be read
    // loads nothing and sets Aborting. Asynchronous like the per-format
    // loaders; the file stays open until such a load has ended, even when
    // it is closed meanwhile.
    void LoadAviFrame(int32_t Index);
    // Safe when nothing is open.
    void CloseAviFile();
    // Media files (any video the platform reads): opens one and returns its
    // frame count (Params' MediaFileFrameCount, the frame size into Width,
    // Height and their originals); 0 and Aborting when it cannot be read.
    int32_t OpenMediaFile(const std::string& FileName);
    void CloseMediaFile();
    // Frame Index of the open media file into the bitmap and the frame's
    // duration in ms into Params' MediaFileFrameDelay; Aborting when the
    // frame cannot be had. A frame the decoder reports damaged is delivered
    // with Aborting set, as a picture read in part is. True when the bitmap
    // holds the frame, whole or damaged.
    bool SeekMediaFrame(int32_t Index);
    bool IsMediaFileOpen() const { return FMediaFile != nullptr; }
    // The capture object, created on first use; an attached view becomes its
    // notify window for the frame and event messages.
    TIEDirectShow* GetDirectShow();
    void RefreshDirectShowNotifyWindow();
    // The load dispatch's road for a video file: frame Params->ImageIndex()
    // of an AVI file through the AVI members (file type 15), of another video
    // through the media-file members (file type 0), on the calling thread,
    // the file closed afterwards. A frame that cannot be had leaves the
    // bitmap empty with Aborting set. One finish notification.
    void LoadVideoFileFrame(const std::string& FileName);
    // The parameters-only read of a video file: frame size, depth, frame
    // count and delay (file type 15 for AVI, 0 for other videos, unknown
    // when it cannot be read); no frame is decoded. One finish notification.
    void ParamsFromVideoFile(const std::string& FileName);
    // Photoshop PSD (file type 24). With Params->PsdLoadLayers and an
    // attached TVevuzIzView the loaders put the document's layers into the
    // view (replacing its layers with Params->PsdReplaceLayers, behind a
    // transparent background layer when the first layer is not at (0, 0));
    // otherwise they load the merged picture, and a single layer's
    // transparency becomes its alpha channel. With such a view the savers
    // write all of its layers and their composition, else the bitmap alone.
    void LoadPsdFromFile(const std::string& FileName);
    void LoadPsdFromStream(TStream* Stream);
    void SavePsdToFile(const std::string& FileName);
    void SavePsdToStream(TStream* Stream);
    // View data (vevuzizio_view_data.cpp): vector objects (25), layers (26),
    // layers and objects (27). Layers go into an attached TVevuzIzView;
    // without one the layers are flattened into the bitmap (stream variant
    // too). A block that cannot be read sets Aborting and, without a view,
    // leaves the bitmap empty; the view's layers stay as they were. Vector
    // objects have no view here yet: their loads fail. Always on the calling
    // thread; Params' FileType becomes Type in every case.
    void LoadViewDataFromFile(const std::string& FileName, int32_t Type);
    void LoadViewDataFromStream(TStream* Stream, int32_t Type);

    // ---- PDF output
    // Opens a new document for FileName (the file appears when the document
    // is closed). Raises EFCreateError when the folder refuses the file.
    void CreatePdfFile(const std::string& FileName);
    // Adds the bitmap as the next page (converted to ie24RGB unless ie1g or
    // ie24RGB). Raises EIEPdfError without an open document. An empty bitmap
    // (a picture that failed to load) adds no page and sets Aborting.
    void AddPdfPage();
    // Writes the open document and puts the file in place; safe without one.
    void ClosePdfFile();
    // Drops the open document unwritten: a file already at its name stays
    // as it was and nothing is left beside it. For a run that failed part
    // way; safe without a document. Never raises.
    void DiscardPdfFile();
    bool PdfFileOpen() const { return FPdfDocument != nullptr; }
    // The open document (null when none), for pages coded elsewhere
    // (PdfDocAddCodedPage).
    TIEPDFDocument* OpenPdfDocument() const { return FPdfDocument.get(); }
    void DoSavePdfToStream(TStream* Stream);
    void SavePdfToStream(TStream* Stream);
    void SavePdfToFile(const std::string& FileName);

    // ---- PostScript output (file type 17)
    // Opens a new document for FileName and writes its header (the file
    // appears when the document is closed). Raises EFCreateError when the
    // folder refuses the file.
    void CreatePsFile(const std::string& FileName);
    // Writes the bitmap as the next page (converted to ie24RGB unless ie1g
    // or ie24RGB). Raises EIEPsError without an open document. An empty
    // bitmap (a picture that failed to load) adds no page and sets Aborting.
    void AddPsPage();
    // Writes the trailer and puts the file in place; safe without a
    // document.
    void ClosePsFile();
    bool PsFileOpen() const { return FPsDocument != nullptr; }
    void DoSavePsToStream(TStream* Stream);
    void SavePsToStream(TStream* Stream);
    void SavePsToFile(const std::string& FileName);

protected:
    // A member whose format cannot be read or written yet: Aborting and one
    // finish notification.
    void ReportFormatAbsent();

    // ---- The frame every per-format member runs in
    // The codec call inside the frame: reads Stream into IEBitmap and
    // Params, reporting through Progress; a reader that delivers transparency
    // as a mask puts it into AlphaMask.
    using TIEFrameReader =
        std::function<void(TStream* Stream, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>& AlphaMask)>;
    using TIEFrameWriter = std::function<void(TStream* Stream, TIEProgressRecord& Progress)>;
    // The after-load steps; some members leave some out.
    struct TIELoadSteps {
        int32_t FileType = 0;
        bool DefaultDpi = true;    // ApplyDefaultDpi
        bool SquarePixels = true;  // AdjustDpi when AutoAdjustDPI
        bool ViewDpi = true;       // SyncViewDpi
    };
    // Load from a stream: reset the per-image parameters, read, apply the
    // after-load steps, one finish notification. A reader that raises is
    // caught: the exception becomes Aborting.
    void FrameLoadStream(TStream* Stream, const TIELoadSteps& Steps, const TIEFrameReader& Reader);
    // Load from a file opened for reading. CheckFirst: the bitmap is checked
    // before the file is opened (Aborting stays set without a bitmap).
    // A file that cannot be opened sets Aborting, sends the finish
    // notification and raises EFOpenError.
    void FrameLoadFile(const std::string& FileName, bool CheckFirst, const TIELoadSteps& Steps,
                       const TIEFrameReader& Reader);
    // Save to a stream. The bitmap is first converted to ie24RGB unless its
    // format is in KeepFormats (an empty set keeps every format). A writer
    // that raises still gets its finish notification, then the exception
    // goes on to the caller with Aborting set.
    void FrameSaveStream(TStream* Stream, TIEPixelFormatSet KeepFormats, const TIEFrameWriter& Writer);
    // Save to a file: written beside the target and put in place only when
    // the writer succeeded; Params' FileName and FileType are then set.
    void FrameSaveFile(const std::string& FileName, int32_t FileType, TIEPixelFormatSet KeepFormats,
                       const TIEFrameWriter& Writer);

private:
    // Runs Member with Argument, or ReportFormatAbsent when the format is
    // Listed but its member is not built (nullptr). False when not Listed.
    template <typename TMember, typename TArgument>
    bool RunMember(bool Listed, TMember Member, const TArgument& Argument);

    void FrameLoadBody(TStream* Stream, const TIELoadSteps& Steps, const TIEFrameReader& Reader,
                       const std::string& FileName);
    void FrameWriteBody(TStream* Stream, const TIEFrameWriter& Writer);
    // The PSD members' bodies inside the frame.
    void ReadPsdBody(TStream* Stream, TIEProgressRecord& Progress);
    void WritePsdBody(TStream* Stream, TIEProgressRecord& Progress);
    bool ConvertForWriter(TIEPixelFormatSet KeepFormats);

    void InstallOwnBitmap();
    void FreeOwnBitmap();
    void ForgetViewAttachment();
    // Takes the attached view's current bitmap.
    void TakeViewBitmap();
    // Fires the attached picture's change event (the image control repaints).
    void MarkAttachedGraphicModified();

    bool FOwnsBitmap = false;
    TGraphic* FAttachedGraphic = nullptr;
    TIEView* FAttachedVevuzIz = nullptr;
    uint64_t FViewHandlerHandle = 0;
    TImage* FAttachedTImage = nullptr;
    TColor FOwnBackground = 0;
    TFont FPreviewFont;

    std::unique_ptr<TIEPDFDocument> FPdfDocument;
    std::unique_ptr<TIESafeFileStream> FPdfStream;
    // The open AVI file, the open media file and the capture object (shared
    // with the I/O threads that read from them).
    std::shared_ptr<TVideoFrameSource> FAviFile;
    std::shared_ptr<TIEDirectShow> FMediaFile;
    std::shared_ptr<TIEDirectShow> FDirectShow;
    // Position units per frame of the open media file, and a frame's
    // duration in ms.
    int64_t FMediaFrameStep = 1;
    double FMediaFrameDuration = 0.0;
    std::unique_ptr<TIEPsDocument> FPsDocument;
    std::unique_ptr<TIESafeFileStream> FPsStream;

    // Stop request of WaitIOThreads(True) to running work: the worker itself
    // turns it into Aborting at its next progress report, so that only the
    // thread doing the work writes the flag while it runs.
    std::atomic<bool> FAbortRequest{false};
    // RequestStop's flag, for work on any thread.
    std::atomic<bool> FStopRequest{false};
    // Either request, for work on this component's own I/O threads: what a
    // reader that watches a flag itself (a decode in a child process, a
    // metafile's drawing) is given there, so that WaitIOThreads(True) ends
    // it as a RequestStop does. Written under FStopLock with the other two.
    std::atomic<bool> FIOThreadStop{false};
    std::mutex FStopLock;
    TIEIOThreadList IOThreads{Aborting};
    // The canvas of the last GIF animation composed, to go on from when the
    // next frame is asked (vevuzizio_gif_compose.cpp).
    std::shared_ptr<struct TIEGifCanvasCache> FGifCanvasCache;
    std::unique_ptr<TIEWia> FWia;
};

// While it lives, the component runs every operation on the calling thread,
// whatever AsyncMode says. For callers that hand the operation something
// that lives only as long as the call (a stream over a caller's buffer).
class TIESynchronousScope {
public:
    explicit TIESynchronousScope(const TVevuzIzIO& IO);
    ~TIESynchronousScope();
    TIESynchronousScope(const TIESynchronousScope&) = delete;
    TIESynchronousScope& operator=(const TIESynchronousScope&) = delete;

private:
    const TVevuzIzIO& FIO;
};

// Appends "<date> <time> : <Message>" to IOLogFileName; nothing when that
// name is empty.
void IOLogWrite(const std::string& Message);

// For the image parameters: the size of the owner's platform bitmap, and a
// resolution change passed on to the owner's view. The I/O module's start-up
// installs them into IEParamsOwnerBitmapSize / IEParamsOwnerViewDpi.
bool VevuzIzIOOwnerBitmapSize(TVevuzIzIO* Owner, int32_t& Width, int32_t& Height);
void VevuzIzIOOwnerViewDpi(TVevuzIzIO* Owner, bool Vertical, int32_t Value);
