// The one-line description of a file's parameters shown by the open-picture
// dialog.

#include "core/params/ioparams.h"

#include <iterator>

// While this is null, ParamsFormatDescription leaves out the name and returns the details alone.
TIEFormatNameLookupProc IEFormatNameLookup = nullptr;

namespace {

// Changes a to z only and ignores the locale, so digits and the bytes of non-ASCII UTF-8
// characters pass through unchanged.
std::string AsciiUpper(std::string Text)
{
    for (char& C : Text)
        if (C >= 'a' && C <= 'z')
            C = char(C - 'a' + 'A');
    return Text;
}

// What the options of the format add to its name.
std::string FormatDetails(const TIOParamsVals& Params)
{
    // Each text below starts with its own space, so the caller can append it without a separator.
    // A file type not listed adds nothing.
    switch (Params.FileType) {
    case 1: {  // TIFF
        static const char* const Compressions[] = {" Uncompressed", " Huffman",   " Group 3 Fax", " Group 3 Fax 2D",
                                                   " Group 4 Fax",  " LZW",       " Jpeg v.5",    " Jpeg",
                                                   " PackBits RLE", " ZIP",       " Deflate"};
        // The stored value is the index into the table: 5 gives " LZW". From 11 on there is no
        // entry, and the bounds test returns empty text instead of reading past the end.
        return Params.TiffCompression < std::size(Compressions) ? Compressions[Params.TiffCompression] : "";
    }
    case 2:  // GIF
        return Params.GifInterlaced ? " Interlaced" : "";
    case 3: {  // JPEG
        static const char* const Spaces[] = {"", " Gray level", " YCbCr", " CMYK", " YCbCrK"};
        return Params.JpegColorSpace < std::size(Spaces) ? Spaces[Params.JpegColorSpace] : "";
    }
    case 4:  // PCX
        // Only the value 0 is named; every other compression adds nothing.
        return Params.PcxCompression == 0 ? " Uncompressed" : "";
    case 5: {  // BMP
        static const char* const Versions[] = {" ver.1", " ver.3", " OS/2 v.1", " OS/2 v.2"};
        return Params.BmpVersion < std::size(Versions) ? Versions[Params.BmpVersion] : "";
    }
    case 8:  // PNG
        return Params.PngInterlaced ? " Interlaced" : "";
    case 11:  // Targa
        return Params.TgaCompressed ? " Compressed" : " Uncompressed";
    case 13:  // JPEG 2000 file
    case 14: {  // JPEG 2000 code stream
        static const char* const Spaces[] = {" Gray level", " RGB", " YCbCr"};
        return Params.J2kColorSpace < std::size(Spaces) ? Spaces[Params.J2kColorSpace] : "";
    }
    case 20:  // camera raw
        return " (" + Params.RawCameraInfo + ")";
    default:
        return "";
    }
}

}  // namespace

std::string ParamsFormatDescription(const TIOParamsVals& Params)
{
    std::string Text;
    std::string FullName;
    std::string Extension;
    // The null test must come first, since calling through a null pointer is undefined. The name
    // and extension are used only when the lookup returns true.
    if (IEFormatNameLookup != nullptr && IEFormatNameLookup(Params.FileType, FullName, Extension))
        Text = FullName + " (" + AsciiUpper(Extension) + ")";
    return Text + FormatDetails(Params);
}
