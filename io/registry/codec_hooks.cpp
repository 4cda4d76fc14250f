/*
 * Fits the codecs' differing decode, encode, test and count routines to the uniform signatures the
 * format registry and detection call. CodecReadProc and CodecWriteProc turn a file type into an
 * adapter or nullptr, while CodecTests and CodecCounters hand out tables built once. Most adapters
 * just reorder arguments and fix switches; several also carry transparency between a TIEMask and
 * the bitmap's alpha channel. Layers and vector objects are reached through the global
 * ViewFileHooks, which is filled elsewhere. The Install functions set global slots for the LZW
 * coders and EXIF routines, so they must run before those slots are used.
 */
#include "io/registry/codec_hooks.h"

#include <memory>
#include <vector>

#include "codecs/dicom/iedicom.h"
#include "codecs/gif/giffilter.h"
#include "codecs/hdphoto/iewic.h"
#include "codecs/ico/icofilt.h"
#include "codecs/jpeg/jpegfilt.h"
#include "codecs/jpeg2000/iej2000.h"
#include "codecs/lzw/giflzw.h"
#include "codecs/lzw/tiflzw.h"
#include "codecs/pcx/pcxfilter.h"
#include "codecs/png/pngfilt.h"
#include "codecs/png/pngfiltw.h"
#include "codecs/pnm/pnmfilt.h"
#include "codecs/psd/psdfilt.h"
#include "codecs/raw/ieraw.h"
#include "codecs/tga/ietgafil.h"
#include "codecs/tiff/tiffilt.h"
#include "core/bitmap/iebitmap.h"
#include "core/metadata/ieexif.h"
#include "core/mask/iemask.h"
#include "io/bmp/bmpfilt.h"
#include "io/metafile/metafile_probes.h"
#include "io/metafile/metafile_reader.h"
#include "core/params/ioparams.h"
#include "io/pdf/pdf_document.h"
#include "io/raw/rawpixels.h"
#include "core/params/lzw_slots.h"

// Built codecs are connected below; a format without a codec keeps nullptr
// everywhere and so stays listed but unreadable, unwritable and unrecognised.

TIEViewFileHooks ViewFileHooks;

namespace {

// Looks the hook up at each call, so one set after CodecTests built its table still takes effect.
// Without a hook the stream is simply not recognised.
bool LayersThroughHook(TStream* Stream)
{
    return ViewFileHooks.Layers && ViewFileHooks.Layers(Stream);
}

// The slot is tested first, because calling an unset hook would fail; false lets detection treat
// the format as not matching.
bool VectorObjectsThroughHook(TStream* Stream)
{
    return ViewFileHooks.VectorObjects && ViewFileHooks.VectorObjects(Stream);
}

bool LayersAndObjectsThroughHook(TStream* Stream)
{
    return ViewFileHooks.LayersAndObjects && ViewFileHooks.LayersAndObjects(Stream);
}

// ---- BMP
void BmpRead(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
             TIEProgressRecord& Progress)
{
    // The decoder hands transparency back through this pointer, which stays null when it delivers
    // none; the bitmap's alpha channel is then left alone.
    std::unique_ptr<TIEMask> AlphaMask;
    // The last argument is the inverse of BmpAlphaChannel, whereas BmpWrite passes the flag as it
    // is.
    BmpDecodeStream(Stream, Bitmap, 0, Params, Progress, ParamsOnly, false, AlphaMask, !Params.BmpAlphaChannel);
    if (AlphaMask && !ParamsOnly)
        Bitmap->GetAlphaChannel()->CopyFromMask(AlphaMask.get());
}

void BmpWrite(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    BmpEncodeStream(Stream, Bitmap, Params, Progress, Params.BmpAlphaChannel);
}

// ---- ICO and CUR: image IcoImageIndex (CurImageIndex), its transparency as
// the alpha channel; a parameters-only read leaves the alpha alone.
void IcoRead(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
             TIEProgressRecord& Progress)
{
    std::unique_ptr<TIEMask> AlphaMask;
    IcoDecodeStream(Stream, Bitmap, Params, ParamsOnly, Progress, AlphaMask, ParamsOnly);
    // A decode that failed can leave the bitmap empty; there are then no pixels to give an alpha
    // to.
    if (AlphaMask && !ParamsOnly && !Bitmap->IsEmpty())
        Bitmap->GetAlphaChannel()->CopyFromMask(AlphaMask.get());
}

// Follows the same steps as IcoRead, through the cursor decoder.
void CurRead(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
             TIEProgressRecord& Progress)
{
    std::unique_ptr<TIEMask> AlphaMask;
    CurDecodeStream(Stream, Bitmap, Params, ParamsOnly, Progress, AlphaMask, ParamsOnly);
    if (AlphaMask && !ParamsOnly && !Bitmap->IsEmpty())
        Bitmap->GetAlphaChannel()->CopyFromMask(AlphaMask.get());
}

// The images IcoSizes lists (leading entries of width above 0), at the
// depths of IcoBitCounts.
void IcoWrite(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    // Two parallel lists: entry i of BitCounts is the depth of image i in Sizes.
    std::vector<TSize> Sizes;
    std::vector<int32_t> BitCounts;
    // Widths 32, 16, 0, 48 give two images, since the 0 ends the list and the 48 is never reached.
    // The size test must come before the element is looked at, and IcoBitCounts must have an entry
    // for each size taken.
    for (size_t i = 0; i < Params.IcoSizes.size() && Params.IcoSizes[i].cx > 0; ++i) {
        Sizes.push_back(Params.IcoSizes[i]);
        BitCounts.push_back(Params.IcoBitCounts[i]);
    }
    IcoEncodeStream(Stream, Bitmap, Params, Progress, Sizes, BitCounts);
}

// Counter called through CodecCounters with an open stream, unlike the GIF counter, which takes a
// file name.
int32_t IcoImages(TStream* Stream)
{
    return IcoImageCount(Stream);
}

// ---- Headerless raw pixels into the bitmap the caller sized; there are no
// parameters to read from such data.
void RawPixelsRead(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                   TIEProgressRecord& Progress)
{
    // A parameters-only call leaves stream, bitmap and progress as they were. Otherwise the bitmap
    // needs its size and pixel format beforehand, as the decoder aborts on an empty one.
    if (!ParamsOnly)
        RawPixelsDecodeStream(Stream, Bitmap, Params, Progress);
}

// ---- GIF: frame GifImageIndex as the reader delivers it (the I/O
// component's own members compose animations); transparency as the alpha
// channel.
void GifRead(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
             TIEProgressRecord& Progress)
{
    std::unique_ptr<TIEMask> AlphaMask;
    // The decoder requires somewhere to put the count, which is dropped here; callers who want it
    // use GifFrameCount.
    int32_t FrameCount = 0;
    GifDecodeStream(Stream, Bitmap, FrameCount, Params, Progress, ParamsOnly, AlphaMask, false);
    if (AlphaMask && !ParamsOnly && !Bitmap->IsEmpty())
        Bitmap->GetAlphaChannel()->CopyFromMask(AlphaMask.get());
}

void GifWrite(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    GifEncodeStream(Stream, Bitmap, Params, Progress);
}

int32_t GifFrameCount(const std::string& FileName)
{
    // The count is the return value of a frame removal asked for index -1, which is no frame's
    // index.
    return GifRemoveFrame(FileName, -1, false);
}

// ---- JPEG: colour converted, metadata and the embedded profile read and
// applied, every row.
void JpegRead(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
              TIEProgressRecord& Progress)
{
    // Apart from ParamsOnly and NativePixelFormat the switches are constants, so a caller coming
    // through the registry cannot vary them. They are positional, so check the decoder's
    // declaration before changing one.
    JpegDecodeStream(Stream, nullptr, Bitmap, Params, Progress, ParamsOnly, false, true, false, true, true, -1,
                     Params.NativePixelFormat);
}

void JpegWrite(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    JpegEncodeStream(Stream, Bitmap, Params, Progress);
}

bool JpegSoiNear(TStream* Stream)
{
    // The result is a position, negative when no start-of-image marker was found. 0 means the
    // marker is right at the start, hence >= and not >.
    return JpegFindSoi(Stream, true) >= 0;
}

// ---- PCX: one picture, from the position to the end of the stream.
void PcxRead(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
             TIEProgressRecord& Progress)
{
    // The decoder is told how many bytes belong to the picture: a stream of 1000 bytes standing at
    // 200 gives 800.
    PcxDecodeStream(Stream, Bitmap, Params, Stream->GetSize() - Stream->GetPosition(), Progress, ParamsOnly);
}

void PcxWrite(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    PcxEncodeStream(Stream, Bitmap, Params, Progress);
}

// ---- DCX: page DcxImageIndex; a write inserts the page into the container
// the stream holds.
void DcxRead(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
             TIEProgressRecord& Progress)
{
    // Only reading needs an adapter; CodecWriteProc returns DcxEncodeStream itself.
    DcxDecodeStream(Stream, Bitmap, Params, Progress, ParamsOnly);
}

// ---- PNG: the reader fills the alpha channel itself; the writer takes it
// as a mask.
void PngRead(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
             TIEProgressRecord& Progress)
{
    PngDecodeStream(Stream, Bitmap, Params, Progress, ParamsOnly);
}

void PngWrite(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    std::unique_ptr<TIEMask> AlphaMask;
    // Without an alpha channel AlphaMask stays null, and the encoder receives a null pointer as
    // its sign that there is no mask.
    if (Bitmap && Bitmap->HasAlphaChannel()) {
        // The mask is a temporary copy owned here. It lives until the encoder returns, and the
        // bitmap's own alpha channel is only read.
        AlphaMask = std::make_unique<TIEMask>();
        Bitmap->GetAlphaChannel()->CopyToMask(AlphaMask.get());
    }
    PngEncodeStream(Stream, Bitmap, Params, Progress, AlphaMask.get());
}

// ---- TIFF: page TiffImageIndex, its alpha as the alpha channel.
void TiffRead(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
              TIEProgressRecord& Progress)
{
    std::unique_ptr<TIEMask> AlphaMask;
    // Filled by the decoder and dropped; page counting has its own entry, TiffPageCount, in
    // CodecCounters.
    int32_t PageCount = 0;
    // ExifTiffRead calls the same decoder with the first two of these last three flags true, so a
    // change to their meaning affects both.
    TiffDecodeStream(Bitmap, Stream, PageCount, &Params, Progress, ParamsOnly, AlphaMask, false, false, false);
    if (AlphaMask && !ParamsOnly && !Bitmap->IsEmpty())
        Bitmap->GetAlphaChannel()->CopyFromMask(AlphaMask.get());
}

void TiffWrite(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    TiffEncodeStream(Stream, false, Bitmap, Params, Progress);
}

// ---- Targa: a 32-bit picture's alpha as the alpha channel, and back.
void TgaRead(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
             TIEProgressRecord& Progress)
{
    std::unique_ptr<TIEMask> AlphaMask;
    // AlphaMask is filled only when the picture brings an alpha, so other Targa pictures leave the
    // channel untouched.
    TgaDecodeStream(Stream, Bitmap, Params, Progress, ParamsOnly, AlphaMask, false);
    if (AlphaMask && !ParamsOnly && !Bitmap->IsEmpty())
        Bitmap->GetAlphaChannel()->CopyFromMask(AlphaMask.get());
}

void TgaWrite(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    std::unique_ptr<TIEMask> AlphaMask;
    // Mirrors PngWrite: the alpha travels as a temporary mask, or as a null pointer when the
    // bitmap has none.
    if (Bitmap && Bitmap->HasAlphaChannel()) {
        AlphaMask = std::make_unique<TIEMask>();
        Bitmap->GetAlphaChannel()->CopyToMask(AlphaMask.get());
    }
    TgaEncodeStream(Stream, Bitmap, Params, Progress, AlphaMask.get());
}

// ---- PBM, PGM, PPM and WBMP
void PnmRead(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
             TIEProgressRecord& Progress)
{
    PnmDecodeStream(Stream, Bitmap, Params, Progress, ParamsOnly);
}

void PnmWrite(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    PnmEncodeStream(Stream, Bitmap, Params, Progress);
}

void WbmpRead(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
              TIEProgressRecord& Progress)
{
    WbmpDecodeStream(Stream, Bitmap, Params, Progress, ParamsOnly);
}

void WbmpWrite(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    WbmpEncodeStream(Stream, Bitmap, Params, Progress);
}

// ---- JPEG 2000: files and code streams are read alike; each id writes
// its own form.
void Jpeg2000Read(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                  TIEProgressRecord& Progress)
{
    // Serves both ioJP2 and ioJ2K; the file type is not passed on, so the decoder has to tell the
    // two forms apart from the data.
    Jpeg2000DecodeStream(Stream, Bitmap, Params, Progress, ParamsOnly);
}

void Jp2Write(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    // This last argument is the only difference from J2kWrite, so any other change to the call
    // belongs in both.
    Jpeg2000EncodeStream(Stream, Bitmap, Params, Progress, Jpeg2000FormatJp2);
}

void J2kWrite(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    Jpeg2000EncodeStream(Stream, Bitmap, Params, Progress, Jpeg2000FormatJ2k);
}

// ---- HD Photo: frame ImageIndex.
void HdPhotoRead(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                 TIEProgressRecord& Progress)
{
    HdPhotoDecodeStream(Stream, Bitmap, Params, Progress, ParamsOnly);
}

void HdPhotoWrite(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    HdPhotoEncodeStream(Stream, Bitmap, Params, Progress);
}

// ---- PSD: the merged picture (its transparency channel as alpha); a
// parameters-only read decodes no pixels. The I/O component's own members
// move layers to and from a view.
void PsdRead(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
             TIEProgressRecord& Progress)
{
    // This decoder gets no ParamsOnly flag; a null bitmap takes its place, so the caller's bitmap
    // is not touched by a parameters-only read.
    PsdDecodeStream(Stream, ParamsOnly ? nullptr : Bitmap, Params, Progress, false, nullptr);
}

void PsdWrite(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    // Only the bitmap is handed over as picture; the last argument is left empty.
    PsdEncodeStream(Stream, Params, Progress, Bitmap, {});
}

// ---- Camera raw, decoded from the stream's position.
void CameraRawRead(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                   TIEProgressRecord& Progress)
{
    RawDecodeStream(Stream, Bitmap, Params, Progress, ParamsOnly);
}

// ---- WMF and EMF: drawn at their own size over white, untouched pixels
// transparent.
void MetafileRead(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                  TIEProgressRecord& Progress)
{
    // The decoder receives just the cancel flag, not the progress record, so it cannot report
    // failure there itself. Every result other than Done is therefore turned into an abort here.
    // The two -1 values ask for the metafile's own size, and 0xFFFFFF is the white background.
    if (MetafileDecodeStream(Stream, Bitmap, Params, ParamsOnly, -1, -1, true, 0xFFFFFF, Progress.Cancel) !=
        TIEMetafileRead::Done)
        IEProgressAbort(Progress);
}

// ---- DICOM: frame ImageIndex; the parameters come before the bitmap.
void DicomRead(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
               TIEProgressRecord& Progress)
{
    DicomDecodeStream(Stream, Params, Bitmap, Progress, ParamsOnly);
}

// ---- PDF: a one-page document. Its pages hold black-and-white or RGB
// pictures only, so any other format goes through an RGB copy.
void PdfWrite(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    // Bitmap must not be null, as its format is read at once.
    const TIEPixelFormat Format = Bitmap->GetPixelFormat();
    if (Format == ie1g || Format == ie24RGB) {
        PdfSaveSingleImage(Stream, Bitmap, Params, Progress);
        return;
    }
    // The conversion works on a copy, so the caller's picture keeps its format: an ie8p bitmap,
    // for example, is written from a temporary ie24RGB one. Both are in memory until the page is
    // written.
    TIEBitmap Rgb;
    Rgb.Assign(Bitmap);
    // A failed conversion aborts before anything has been written to Stream.
    if (!Rgb.SetPixelFormat(ie24RGB)) {
        IEProgressAbort(Progress);
        return;
    }
    PdfSaveSingleImage(Stream, &Rgb, Params, Progress);
}

}  // namespace

// Returns nullptr for a type without a reader. RegisterBuiltin stores that result, so ioIEV,
// though marked readable in the built-in table, is listed without a read function.
TIEReadFormatProc CodecReadProc(int32_t FileType)
{
    switch (FileType) {
    case ioBMP:
        return BmpRead;
    case ioICO:
        return IcoRead;
    case ioCUR:
        return CurRead;
    case ioBMPRAW:
        return RawPixelsRead;
    case ioTIFF:
        return TiffRead;
    case ioGIF:
        return GifRead;
    case ioPCX:
        return PcxRead;
    case ioDCX:
        return DcxRead;
    case ioJPEG:
        return JpegRead;
    case ioPNG:
        return PngRead;
    case ioJP2:
    case ioJ2K:
        return Jpeg2000Read;
    case ioHDP:
        return HdPhotoRead;
    case ioRAW:
        return CameraRawRead;
    case ioDICOM:
        return DicomRead;
    case ioTGA:
        return TgaRead;
    case ioPXM:
        return PnmRead;
    case ioWBMP:
        return WbmpRead;
    case ioPSD:
        return PsdRead;
    case ioWMF:
    case ioEMF:
        return MetafileRead;
    case ioLYR:
        // Gives the hook's value at the time of the call. The registry keeps what it got, so
        // LayersRead has to be set before the built-in formats are registered.
        return ViewFileHooks.LayersRead;
    default:
        return nullptr;
    }
}

// Independent of CodecReadProc: ioPDF has a writer and no reader, ioCUR the reverse. A new format
// needs a case in each switch that applies to it, and a row in the built-in table.
TIEWriteFormatProc CodecWriteProc(int32_t FileType)
{
    switch (FileType) {
    case ioBMP:
        return BmpWrite;
    case ioICO:
        return IcoWrite;
    case ioTIFF:
        return TiffWrite;
    case ioGIF:
        return GifWrite;
    case ioPCX:
        return PcxWrite;
    case ioDCX:
        // Already has the signature the registry expects, so it needs no adapter.
        return DcxEncodeStream;
    case ioJPEG:
        return JpegWrite;
    case ioPNG:
        return PngWrite;
    case ioJP2:
        return Jp2Write;
    case ioJ2K:
        return J2kWrite;
    case ioHDP:
        return HdPhotoWrite;
    case ioTGA:
        return TgaWrite;
    case ioPXM:
        return PnmWrite;
    case ioWBMP:
        return WbmpWrite;
    case ioPDF:
        return PdfWrite;
    case ioPSD:
        return PsdWrite;
    default:
        return nullptr;
    }
}

const TIECodecTests& CodecTests()
{
    // Built at the first call and kept for the life of the program, so callers may hold on to the
    // reference. Later changes to single codecs cannot reach the table.
    static const TIECodecTests Tests = [] {
        TIECodecTests T;
        T.JpegSoiNear = JpegSoiNear;
        T.Ico = IcoIsFormat;
        T.Cur = CurIsFormat;
        T.Wmf = WmfIsFormat;
        T.Emf = EmfIsFormat;
        T.Dcx = DcxIsFormat;
        T.Png = PngIsFormat;
        T.Jp2 = Jp2IsFormat;
        T.J2k = J2kIsFormat;
        T.HdPhoto = HdPhotoIsFormat;
        T.Targa = TgaIsFormat;
        T.Pnm = PnmIsFormat;
        T.Wbmp = WbmpIsFormat;
        T.Psd = PsdIsFormat;
        T.Tiff = TiffIsFormat;
        // Many camera raw files are TIFF containers, so passing the TIFF test alone does not
        // settle the type; this test tells them apart.
        T.TiffIsCameraRaw = TiffIsCameraRaw;
        T.CameraRaw = RawIsFormat;
        T.CameraRawAnyLayout = RawIdentifies;
        T.Dicom = DicomIsFormat;
        // The wrappers are stored and not the hooks' present values, because the table is filled
        // only once.
        T.Layers = LayersThroughHook;
        T.VectorObjects = VectorObjectsThroughHook;
        T.LayersAndObjects = LayersAndObjectsThroughHook;
        return T;
    }();
    return Tests;
}

const TIECodecCounters& CodecCounters()
{
    // The slots differ in what they take, for example a file name for GifFrames and a stream for
    // IcoImages, so they cannot be exchanged for one another.
    static const TIECodecCounters Counters = [] {
        TIECodecCounters C;
        C.GifFrames = GifFrameCount;
        C.IcoImages = IcoImages;
        C.HdPhotoFrames = HdPhotoFrameCount;
        C.DcxPages = DcxPageCount;
        C.TiffPages = TiffPageCount;
        C.DicomFrames = DicomFrameCountOfFile;
        return C;
    }();
    return Counters;
}

// RegisterBuiltinFormats asks this before it adds ioHDP; when it is false that format is not
// listed at all.
bool HdPhotoCodecAvailable()
{
    return WicAvailable();
}

void InstallLzwCoders()
{
    // GifReadProcWhileDecoderInstalled and GifWriteProcWhileEncoderInstalled test the GIF slots
    // for null, so GIF counts as readable or writable there only once these are set.
    DefGifLzwDecompress = GifLzwDecode;
    // Pairs the row decoder with the same GifLzwDecode that the slot above holds.
    DefGifLzwRowDecoder = TGifLzwRowDecoder{GifLzwDecode, GifLzwDecodeRows};
    DefGifLzwCompress = GifLzwEncode;
    DefTiffLzwDecompress = TiffLzwDecode;
    DefTiffLzwCompress = TiffLzwEncode;
}

namespace {

// The TIFF reader as the EXIF routines use it: offsets from the position
// where reading starts, alpha ignored, the mask dropped.
void ExifTiffRead(TIEBitmap* Bitmap, TStream* Stream, TIOParamsVals* Params, TIEProgressRecord& Progress,
                  bool ParamsOnly, bool ExifThumbnail)
{
    int32_t PageCount = 0;
    std::unique_ptr<TIEMask> AlphaMask;
    // With no bitmap there is nowhere to put pixels, so a null one forces a parameters-only read
    // whatever the caller asked for.
    TiffDecodeStream(Bitmap, Stream, PageCount, Params, Progress, ParamsOnly || !Bitmap, AlphaMask, true, true,
                     ExifThumbnail);
}

}  // namespace

void InstallExifServices()
{
    // Both slots are plain globals, so calling this again just stores the same values.
    IEExifTiffRead = ExifTiffRead;
    IEExifJpegWrite = JpegEncodeStream;
}

// Clears the two slots InstallExifServices sets and nothing else; the LZW coders stay installed.
void UninstallExifServices()
{
    IEExifTiffRead = nullptr;
    IEExifJpegWrite = nullptr;
}
