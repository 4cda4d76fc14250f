// The library's own formats, registered by the module start-up in this
// fixed order (lookups return the first match, so the order decides which
// format owns a shared extension).

#include <iterator>

#include "io/registry/codec_hooks.h"
#include "io/registry/format_registry_internal.h"
#include "core/params/lzw_slots.h"

namespace {

struct TBuiltinFormat {
    int32_t FileType;
    const char* FullName;
    const char* Extensions;
    uint16_t DialogPage;
    // Whether the format is read and written at all; the codec decides
    // whether it can be today.
    bool Readable;
    bool Writable;
};

constexpr TBuiltinFormat BuiltinFormats[] = {
    {ioTIFF, "TIFF Bitmap", "TIF;TIFF;FAX;G3N;G3F;XIF", iedpTIFF, true, true},
    {ioGIF, "CompuServe Bitmap", "GIF", iedpGIF, true, true},
    {ioJPEG, "JPEG Bitmap", "JPG;JPEG;JPE;JIF", iedpJPEG, true, true},
    {ioPCX, "PaintBrush", "PCX", iedpPCX, true, true},
    {ioBMP, "Windows Bitmap", "BMP;DIB;RLE", iedpBMP, true, true},
    {ioBMPRAW, "Raw Bitmap", "", iedpNone, true, true},
    {ioICO, "Windows Icon", "ICO", iedpNone, true, true},
    {ioCUR, "Windows Cursor", "CUR", iedpNone, true, false},
    {ioPNG, "Portable Network Graphics", "PNG", iedpPNG, true, true},
    {ioDICOM, "DICOM Bitmap", "DCM;DIC;DICOM;V2", iedpNone, true, false},
    {ioWMF, "Windows Metafile", "WMF", iedpNone, true, false},
    {ioEMF, "Enhanced Windows Metafile", "EMF", iedpNone, true, false},
    {ioTGA, "Targa Bitmap", "TGA;TARGA;VDA;ICB;VST;PIX", iedpTGA, true, true},
    {ioPXM, "Portable Pixmap, GrayMap, BitMap", "PXM;PPM;PGM;PBM", iedpNone, true, true},
    {ioWBMP, "Wireless Bitmap", "WBMP", iedpNone, true, true},
    {ioJP2, "JPEG2000", "JP2", iedpJ2000, true, true},
    {ioJ2K, "JPEG2000 Code Stream", "J2K;JPC;J2C", iedpJ2000, true, true},
    {ioPS, "PostScript Level 2", "PS;EPS", iedpNone, false, true},
    {ioPDF, "Adobe PDF", "PDF", iedpNone, false, true},
    {ioDCX, "Multipage PCX", "DCX", iedpNone, true, true},
    {ioRAW, "Camera RAW", "CRW;CR2;NEF;RAW;PEF;RAF;X3F;BAY;ORF;SRF;MRW;DCR;SR2", iedpNone, true, false},
    {ioPSD, "Photoshop PSD", "PSD", iedpNone, true, true},
    {ioIEV, "Vectorial objects", "IEV", iedpNone, true, true},
    {ioLYR, "Layers", "LYR", iedpNone, true, true},
    {ioALL, "Layers and objects", "ALL", iedpNone, true, true},
};

// JXR: the extension JPEG XR files, the same container, carry today.
constexpr TBuiltinFormat HdPhotoFormat = {ioHDP, "Microsoft HD Photo", "WDP;HDP;JXR", iedpNone, true, true};

void RegisterBuiltin(const TBuiltinFormat& Format)
{
    TIEFileFormatInfo Info;
    Info.FileType = Format.FileType;
    Info.FullName = Format.FullName;
    Info.Extensions = Format.Extensions;
    Info.InternalFormat = true;
    Info.DialogPage = Format.DialogPage;
    Info.ReadFunction = Format.Readable ? CodecReadProc(Format.FileType) : nullptr;
    Info.WriteFunction = Format.Writable ? CodecWriteProc(Format.FileType) : nullptr;
    // Built-in formats are recognised by detection's own sequence of tests.
    Info.TryFunction = nullptr;
    RegisterFileFormat(Info);
}

}  // namespace

void RegisterBuiltinFormats()
{
    for (const TBuiltinFormat& Format : BuiltinFormats)
        RegisterBuiltin(Format);
    if (HdPhotoCodecAvailable())
        RegisterBuiltin(HdPhotoFormat);
}

TIEReadFormatProc GifReadProcWhileDecoderInstalled()
{
    return DefGifLzwDecompress != nullptr ? CodecReadProc(ioGIF) : nullptr;
}

TIEWriteFormatProc GifWriteProcWhileEncoderInstalled()
{
    return DefGifLzwCompress != nullptr ? CodecWriteProc(ioGIF) : nullptr;
}
