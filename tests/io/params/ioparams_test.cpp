/*
 * Checks the parameter object that carries an image's format options and metadata: its defaults,
 * resets, copies, linked setters, on-demand objects and the text that describes its format. Most
 * whole-object tests turn the fields into a map from name to text, change each field to something
 * else, run one operation and compare the map with the text from before or with that of a fresh
 * object. Name sets state which fields an operation may touch, so a field that changes outside its
 * set fails the test. Library-wide hooks are global state, so guards or a fixture replace them
 * before an object is built and put them back afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/params/ioparams.h"
#include "core/defaults/view_defaults.h"

// Library-wide hooks are set by the library's start-up; a test that puts its
// own in place gives the previous ones back when it ends.
template <class T>
class ScopedHook {
public:
    // FSaved is copied from the slot in the initialiser list, before the body overwrites the slot.
    // Guards on the same slot can be nested as long as they end in reverse order, which local
    // variables do.
    ScopedHook(T& Slot, T Value) : FSlot(Slot), FSaved(Slot) { FSlot = Value; }
    ~ScopedHook() { FSlot = FSaved; }
    // A copy would write the saved value back a second time, possibly over a hook set in between.
    ScopedHook(const ScopedHook&) = delete;
    ScopedHook& operator=(const ScopedHook&) = delete;

private:
    // A reference to the hook itself, so the hook must outlive the guard; the globals used here
    // do.
    T& FSlot;
    T FSaved;
};

// Walks every value field of the table with its name and its storage, so
// that the tests can change every field and compare every field without
// naming each one twice. What the values must be comes from the tables
// below, not from the field list.
struct IOParamsValsProbe {
    // Visit is called with a different value type from field to field, so it has to be a generic
    // callable such as a lambda with an auto& parameter.
    template <class F>
    static void ForEachField(TIOParamsVals& P, F&& Visit)
    {
// The access word in the table picks the storage: PUB gives P.Name, PRIV gives P.FName. Private
// fields are thus reached directly and not through their setters, so changing one does not drag
// its partner along, as SetDpiX would with the EXIF resolution.
#define IEP_S_PUB(Name) P.Name
#define IEP_S_PRIV(Name) P.F##Name
#define IEP_FIELD(Access, Type, Name, Default, Reset, Copy, Compression) Visit(#Name, IEP_S_##Access(Name));
#include "core/params/ioparams_fields.h"

#undef IEP_S_PUB
#undef IEP_S_PRIV
    }
};

namespace {

// ---- Stand-ins for the LZW coders, told apart by identity

uint8_t* FakeTiffDecode(const uint8_t*, int64_t, int32_t, void*&, int32_t) { return nullptr; }
// The coders do nothing and are not run by these tests; their addresses are what gets compared.
// Each signature has to match its slot type or the assignment will not compile.
void FakeTiffEncode(uint8_t*, int32_t, TStream*, void*&) {}
void FakeGifDecode(TStream*, int32_t, int32_t, bool, uint8_t*) {}
void FakeGifEncode(TStream*, int32_t, int32_t, bool, uint8_t*, int32_t) {}
uint8_t* OtherTiffDecode(const uint8_t*, int64_t, int32_t, void*&, int32_t) { return nullptr; }
void OtherTiffEncode(uint8_t*, int32_t, TStream*, void*&) {}
void OtherGifDecode(TStream*, int32_t, int32_t, bool, uint8_t*) {}
void OtherGifEncode(TStream*, int32_t, int32_t, bool, uint8_t*, int32_t) {}

// ---- Field values as text

std::string Show(int32_t V) { return std::to_string(V); }
std::string Show(uint8_t V) { return std::to_string(int(V)); }
// A char pointer would choose this overload over the std::string one, because pointer to bool is a
// built-in conversion. Text fields must therefore arrive as std::string.
std::string Show(bool V) { return V ? "true" : "false"; }
std::string Show(double V)
{
    std::ostringstream S;
    S << V;
    return S.str();
}
// The quotes keep an empty text visible as a pair of quotes and tell the text 0 from the number 0.
std::string Show(const std::string& V) { return "\"" + V + "\""; }
std::string Show(TRGB C)
{
    if (C == TRGB{0, 0, 0})
        return "black";
    if (C == TRGB{255, 255, 255})
        return "white";
    return "rgb(" + std::to_string(C.r) + "," + std::to_string(C.g) + "," + std::to_string(C.b) + ")";
}
std::string Show(TSize S) { return std::to_string(S.cx) + "x" + std::to_string(S.cy); }
template <class T, size_t N>
std::string Show(const std::array<T, N>& A)
{
    // Elements are joined by single spaces, so a pair of unset values reads "[-1 -1]". The element
    // overloads must stay above this template: for built-in types such as double, a later overload
    // would not be found.
    std::string S = "[";
    for (size_t i = 0; i < N; ++i)
        S += (i ? " " : "") + Show(A[i]);
    return S + "]";
}
template <class P>
std::string ShowProc(P Proc, P Fake, P Other)
{
    return Proc == nullptr ? "nil" : Proc == Fake ? "fake" : Proc == Other ? "other" : "unknown";
}
std::string Show(TTiffLzwDecompressProc P) { return ShowProc(P, &FakeTiffDecode, &OtherTiffDecode); }
std::string Show(TTiffLzwCompressProc P) { return ShowProc(P, &FakeTiffEncode, &OtherTiffEncode); }
std::string Show(TGifLzwDecompressProc P) { return ShowProc(P, &FakeGifDecode, &OtherGifDecode); }
std::string Show(TGifLzwCompressProc P) { return ShowProc(P, &FakeGifEncode, &OtherGifEncode); }

using FieldTexts = std::map<std::string, std::string>;

// Takes a snapshot: later changes to P do not reach the returned texts, so one taken before an
// operation can be compared with one taken after it.
FieldTexts Values(TIOParamsVals& P)
{
    FieldTexts Texts;
    IOParamsValsProbe::ForEachField(P, [&](const char* Name, auto& Value) { Texts[Name] = Show(Value); });
    return Texts;
}

// ---- Giving every field a value other than the one it has

void Change(int32_t& V, int K) { V += 1000 + K; }
// Adds between 1 and 200 modulo 256, so the result cannot be the old value: with V = 8 and K = 250
// it is 8 + 1 + 50 = 59, and 255 with K = 0 wraps to 0.
void Change(uint8_t& V, int K) { V = uint8_t(V + 1 + K % 200); }
void Change(bool& V, int) { V = !V; }
// The half makes a whole default fractional, so a copy that went through an integer would be
// noticed: -1 with K = 0 becomes 0.5.
void Change(double& V, int K) { V += 1.5 + K; }
void Change(std::string& V, int K) { V += "#" + std::to_string(K); }
// Changing one channel is enough for a different text: black with K = 0 becomes "rgb(0,1,0)".
void Change(TRGB& C, int K) { C.g = uint8_t(C.g + 1 + K % 200); }
void Change(TSize& S, int K) { S.cx += 1 + K; }
template <class T, size_t N>
void Change(std::array<T, N>& A, int K)
{
    // Each element gets its own step, so equal defaults become unequal: [-1 -1] with K = 4 turns
    // into [4.5 5.5]. A copy that mixed up the elements would show.
    for (size_t i = 0; i < N; ++i)
        Change(A[i], K + int(i));
}
// K plays no part, since there is a single alternative. The change is real only if the object was
// built with other coders, which is why the tests that compare whole objects install the fake
// slots first.
void Change(TTiffLzwDecompressProc& P, int) { P = &OtherTiffDecode; }
void Change(TTiffLzwCompressProc& P, int) { P = &OtherTiffEncode; }
void Change(TGifLzwDecompressProc& P, int) { P = &OtherGifDecode; }
void Change(TGifLzwCompressProc& P, int) { P = &OtherGifEncode; }

// K grows from field to field, so neighbours with the same type and default mostly end up
// different and a value copied from the wrong field is caught; flags can only flip. Call this
// before FillContainers: it also raises ColorMapCount without touching the ColorMap block, and
// AllocColorMap brings the two back in step.
void ChangeEveryField(TIOParamsVals& P)
{
    int K = 0;
    IOParamsValsProbe::ForEachField(P, [&](const char*, auto& Value) { Change(Value, K++); });
}

// A std::malloc copy of Text with its terminating zero.
uint8_t* MallocText(const std::string& Text)
{
    // One byte more than the text for the zero. The callers pass the length without it, so "MKNT"
    // takes five bytes here and is announced as four. The tests hand the block over to a tag, a
    // maker note or an annotation and do not free it themselves.
    auto* Block = static_cast<uint8_t*>(std::malloc(Text.size() + 1));
    std::memcpy(Block, Text.c_str(), Text.size() + 1);
    return Block;
}

// sizeof counts the inner zeros and the closing one, 11 bytes in all; a strlen would stop after
// "Exif".
const char ExifPayload[] = "Exif\0\0II*\0";
// Uses the same APP1 marker type as the EXIF data but opens with a different signature, so a
// removal that looked at the type alone would take it by mistake.
const char XmpPayload[] = "http://ns.adobe.com/xap/1.0/\0<x/>";

// Something in every container and every object made on demand.
void FillContainers(TIOParamsVals& P)
{
    // The length 5 includes the zero after "JFIF". With one plain and one EXIF marker in the list,
    // ResetExif must leave one and ResetInfo none.
    P.JpegMarkerList.AddMarker(0xE0, "JFIF", 5);
    P.JpegMarkerList.AddMarker(0xE1, ExifPayload, sizeof(ExifPayload));
    P.IptcInfo.AddItem(2, 5, "title", 5);
    P.DicomTags.AddTag(0x10, 0x10, "PN", MallocText("Doe^John"), 8);
    P.ExifMakerNote.SetData(MallocText("MKNT"), 4);
    P.GifComments.push_back("gif comment");
    P.PngTextKeys.push_back("Title");
    P.PngTextValues.push_back("A picture");
    P.PnmComments.push_back("pnm comment");
    // Lists the tag directly, without giving the exposure time a value, so the tag list can be
    // checked apart from the fields.
    P.AddExifTag(33434);
    TIEImagingObject& Mark = P.ImagingAnnotations()->AddObject();
    Mark.Attributes[0] = 7;
    Mark.Text = reinterpret_cast<char*>(MallocText("note"));
    P.GetInputIccProfile()->LoadFromBuffer("input", 5);
    // The call alone creates the profile; it needs no data because a new output profile is valid
    // from the start.
    P.GetOutputIccProfile();
    P.GetDefaultIccProfile()->LoadFromBuffer("default", 7);
    P.ExifThumbnail = std::make_unique<TIEBitmap>(3, 2, ie24RGB);
    // The block has exactly two entries, so 0 and 1 are the only indexes that may be written.
    TRGB* Map = P.AllocColorMap(2);
    Map[0] = TRGB{1, 2, 3};
    Map[1] = TRGB{4, 5, 6};
}

std::string PayloadOf(const TIEMarkerList& List, int32_t Index)
{
    // Built from pointer and length, so payloads with zeros inside are compared in full.
    return std::string(reinterpret_cast<const char*>(List.GetMarkerData(Index)), size_t(List.GetMarkerLength(Index)));
}

// Sets the library-wide LZW slots for the life of the object.
class LzwSlots {
public:
    // The initialiser list reads the four slots before the body replaces them. Its order has to
    // follow the members of the struct below: TIFF decoder, TIFF encoder, GIF decoder, GIF
    // encoder.
    LzwSlots(TTiffLzwDecompressProc TD, TTiffLzwCompressProc TC, TGifLzwDecompressProc GD, TGifLzwCompressProc GC)
        : FSaved{DefTiffLzwDecompress, DefTiffLzwCompress, DefGifLzwDecompress, DefGifLzwCompress}
    {
        DefTiffLzwDecompress = TD;
        DefTiffLzwCompress = TC;
        DefGifLzwDecompress = GD;
        DefGifLzwCompress = GC;
    }
    // Puts back what was there at construction, which may be the values of an enclosing LzwSlots
    // and not the library's own.
    ~LzwSlots()
    {
        DefTiffLzwDecompress = FSaved.TD;
        DefTiffLzwCompress = FSaved.TC;
        DefGifLzwDecompress = FSaved.GD;
        DefGifLzwCompress = FSaved.GC;
    }

private:
    struct {
        TTiffLzwDecompressProc TD;
        TTiffLzwCompressProc TC;
        TGifLzwDecompressProc GD;
        TGifLzwCompressProc GC;
    } FSaved;
};

// The result is built directly in the caller's variable, so the destructor runs once, at the end
// of the test. A temporary that was copied and destroyed would put the old slots back too early.
LzwSlots FakeLzwSlots() { return LzwSlots(&FakeTiffDecode, &FakeTiffEncode, &FakeGifDecode, &FakeGifEncode); }

// ---- The defaults, group by group

using Expectations = std::vector<std::pair<std::string, std::string>>;

// Pairs each name with the same expected text, for long runs of fields that share a default.
Expectations Same(std::initializer_list<const char*> Names, const std::string& Value)
{
    Expectations E;
    for (const char* Name : Names)
        E.emplace_back(Name, Value);
    return E;
}

// The left side is taken by value and extended, so a chain of several lists works and the operands
// named by the caller stay as they were.
Expectations operator+(Expectations A, const Expectations& B)
{
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

// Builds the text of a sixteen-element array in which the first element alone differs: First once,
// then Rest fifteen times.
std::string Sixteen(const std::string& First, const std::string& Rest)
{
    std::string S = "[" + First;
    for (int i = 1; i < 16; ++i)
        S += " " + Rest;
    return S + "]";
}

// The name becomes the suffix of a test name, so it must consist of letters, digits or underscores
// and be unique among the groups.
struct FieldGroup {
    const char* Name;
    Expectations Fields;
};

// Built on the first call, so it does not depend on the order in which globals are initialised.
// The expected texts must be spelled the way Show() writes them: strings with their quotes, sizes
// as "64x64", coders as "fake" because the test installs the fake slots.
const std::vector<FieldGroup>& DefaultGroups()
{
    static const std::vector<FieldGroup> Groups = {
        {"Common",
         {{"BitsPerSample", "8"}, {"FileName", "\"\""}, {"SamplesPerPixel", "3"}, {"Width", "0"}, {"Height", "0"},
          {"DpiX", "0"}, {"DpiY", "0"}, {"FileType", "0"}, {"ImageIndex", "0"}, {"ImageCount", "0"},
          {"HdpUseEmbeddedThumbnail", "false"}, {"IsResource", "false"}, {"HdpApplyExifOrientation", "false"},
          {"OriginalWidth", "0"}, {"OriginalHeight", "0"}, {"PixelFormatUnsupported", "false"},
          {"DrawingLimitReached", "false"}}},
        {"Tiff",
         {{"TiffCompression", "0"}, {"TiffImageIndex", "0"}, {"TiffSubIndex", "-1"}, {"TiffPhotometric", "2"},
          {"TiffPlanarConfig", "1"}, {"TiffXPos", "0"}, {"TiffYPos", "0"}, {"TiffTileIndex", "-1"},
          {"TiffDocumentName", "\"\""}, {"TiffImageDescription", "\"\""}, {"TiffPageName", "\"\""},
          {"TiffPageNumber", "-1"}, {"TiffPageCount", "-1"}, {"TiffOrientation", "1"},
          {"TiffLzwDecompress", "fake"}, {"TiffLzwCompress", "fake"}, {"TiffApplyExifOrientation", "false"},
          {"TiffJpegQuality", "80"}, {"TiffJpegColorSpace", "2"}, {"TiffZipCompression", "1"},
          {"TiffImageCount", "0"}, {"TiffFillOrder", "1"}, {"TiffByteOrder", "true"}}},
        {"DcxGif",
         {{"DcxImageIndex", "0"}, {"GifVersion", "\"GIF89a\""}, {"GifImageIndex", "0"}, {"GifXPos", "0"},
          {"GifYPos", "0"}, {"GifDelayTime", "0"}, {"GifFlagTranspColor", "false"}, {"GifTranspColor", "black"},
          {"GifInterlaced", "false"}, {"GifWinWidth", "0"}, {"GifWinHeight", "0"}, {"GifBackground", "black"},
          {"GifRatio", "0"}, {"GifAction", "2"}, {"GifLzwDecompress", "fake"}, {"GifLzwCompress", "fake"},
          {"GifImageCount", "0"}}},
        {"JpegJ2k",
         {{"JpegColorSpace", "2"}, {"JpegQuality", "80"}, {"JpegDctMethod", "0"}, {"JpegCromaSubsampling", "1"},
          {"JpegOptimalHuffman", "false"}, {"JpegSmooth", "0"}, {"JpegProgressive", "false"}, {"JpegScale", "1"},
          {"JpegScaleUsed", "1"}, {"JpegWarningTotal", "0"}, {"JpegWarningCode", "0"},
          {"JpegApplyExifOrientation", "false"}, {"JpegUseEmbeddedThumbnail", "false"}, {"J2kColorSpace", "1"},
          {"J2kRate", "1"}, {"J2kProgressionOrder", "0"}}},
        {"PcxBmpIcoCurPngTga",
         {{"PcxVersion", "5"}, {"PcxCompression", "1"}, {"BmpVersion", "1"}, {"BmpCompression", "0"},
          {"BmpAlphaChannel", "false"}, {"IcoImageIndex", "0"}, {"IcoBackground", "white"}, {"CurImageIndex", "0"},
          {"CurXHotSpot", "0"}, {"CurYHotSpot", "0"}, {"CurBackground", "white"}, {"PngInterlaced", "false"},
          {"PngBackground", "black"}, {"PngFilter", "0"}, {"PngCompression", "5"}, {"TgaXPos", "0"},
          {"TgaYPos", "0"}, {"TgaCompressed", "true"}, {"TgaImageId", "\"\""}, {"TgaAuthor", "\"\""},
          {"TgaJobName", "\"\""}, {"TgaKeyColor", "black"}, {"TgaAspectRatio", "1"}, {"TgaGamma", "2.2"},
          {"TgaGrayLevel", "false"}}},
        {"Metadata", {{"HasExifData", "false"}, {"ExifOrientation", "0"}}},
        {"ExifValues",
         Same({"ExifImageDescription", "ExifMake", "ExifModel", "ExifSoftware", "ExifArtist", "ExifDateTime",
               "ExifCopyright", "ExifVersion", "ExifDateTimeOriginal", "ExifDateTimeDigitized", "ExifSubsecTime",
               "ExifSubsecTimeOriginal", "ExifSubsecTimeDigitized", "ExifFlashPixVersion", "ExifRelatedSoundFile",
               "ExifUserComment", "ExifUserCommentCode", "ExifXPTitle", "ExifXPComment", "ExifXPAuthor",
               "ExifXPKeywords", "ExifXPSubject", "ExifImageUniqueID"},
              "\"\"") +
             Same({"ExifXResolution", "ExifYResolution", "ExifResolutionUnit", "ExifCompressedBitsPerPixel",
                   "ExifPixelXDimension", "ExifPixelYDimension"},
                  "0") +
             Same({"ExifYCbCrPositioning", "ExifExposureTime", "ExifFNumber", "ExifExposureProgram",
                   "ExifShutterSpeedValue", "ExifApertureValue", "ExifSubjectDistance", "ExifMeteringMode",
                   "ExifLightSource", "ExifFlash", "ExifFocalLength", "ExifColorSpace", "ExifFocalPlaneXResolution",
                   "ExifFocalPlaneYResolution", "ExifFocalPlaneResolutionUnit", "ExifExposureIndex",
                   "ExifSensingMethod", "ExifFileSource", "ExifSceneType", "ExifRating", "ExifExposureMode",
                   "ExifWhiteBalance", "ExifDigitalZoomRatio", "ExifFocalLengthIn35mmFilm", "ExifSceneCaptureType",
                   "ExifGainControl", "ExifContrast", "ExifSaturation", "ExifSharpness",
                   "ExifSubjectDistanceRange"},
                  "-1") +
             Same({"ExifBrightnessValue", "ExifExposureBiasValue", "ExifMaxApertureValue"}, "-1000") +
             Expectations{{"ExifWhitePoint", "[-1 -1]"},
                          {"ExifPrimaryChromaticities", "[-1 -1 -1 -1 -1 -1]"},
                          {"ExifYCbCrCoefficients", "[-1 -1 -1]"},
                          {"ExifReferenceBlackWhite", "[-1 -1 -1 -1 -1 -1]"},
                          {"ExifISOSpeedRatings", "[0 0]"}}},
        {"Gps",
         Same({"ExifGpsVersionID", "ExifGpsLatitudeRef", "ExifGpsLongitudeRef", "ExifGpsAltitudeRef",
               "ExifGpsSatellites", "ExifGpsStatus", "ExifGpsMeasureMode", "ExifGpsSpeedRef", "ExifGpsTrackRef",
               "ExifGpsImgDirectionRef", "ExifGpsMapDatum", "ExifGpsDestLatitudeRef", "ExifGpsDestLongitudeRef",
               "ExifGpsDestBearingRef", "ExifGpsDestDistanceRef", "ExifGpsDateStamp"},
              "\"\"") +
             Same({"ExifGpsLatitudeDegrees", "ExifGpsLatitudeMinutes", "ExifGpsLatitudeSeconds",
                   "ExifGpsLongitudeDegrees", "ExifGpsLongitudeMinutes", "ExifGpsLongitudeSeconds", "ExifGpsAltitude",
                   "ExifGpsTimeStampHour", "ExifGpsTimeStampMinute", "ExifGpsTimeStampSecond", "ExifGpsDOP",
                   "ExifGpsSpeed", "ExifGpsTrack", "ExifGpsImgDirection", "ExifGpsDestLatitudeDegrees",
                   "ExifGpsDestLatitudeMinutes", "ExifGpsDestLatitudeSeconds", "ExifGpsDestLongitudeDegrees",
                   "ExifGpsDestLongitudeMinutes", "ExifGpsDestLongitudeSeconds", "ExifGpsDestBearing",
                   "ExifGpsDestDistance"},
                  "0")},
        {"MediaPsPdfRawRest",
         {{"AviFrameCount", "0"}, {"AviFrameDelay", "0"}, {"MediaFileFrameCount", "0"},
          {"MediaFileFrameDelay", "0"}, {"PsPaperWidth", "595"}, {"PsPaperHeight", "842"}, {"PsCompression", "1"},
          {"PsTitle", "\"No Title\""}, {"PdfPaperWidth", "595"}, {"PdfPaperHeight", "842"},
          {"PdfCompression", "2"}, {"PdfTitle", "\"\""}, {"PdfAuthor", "\"\""}, {"PdfSubject", "\"\""},
          {"PdfKeywords", "\"\""}, {"PdfCreator", "\"\""}, {"PdfProducer", "\"\""}, {"RawHalfSize", "false"},
          {"RawGamma", "0.6"}, {"RawBrightness", "1"}, {"RawRedScale", "1"}, {"RawBlueScale", "1"},
          {"RawSwitches", "[1 0 0 0]"}, {"RawCameraInfo", "\"\""}, {"RawUseEmbeddedPreview", "false"},
          {"RawMatchPreviewHistogram", "false"}, {"RawPixelsChannelOrder", "0"}, {"RawPixelsPlanes", "0"},
          {"RawPixelsRowAlign", "8"}, {"RawPixelsHeaderSize", "0"}, {"RawPixelsDataFormat", "0"},
          {"PsdLoadLayers", "false"}, {"PsdReplaceLayers", "true"}, {"HdpImageQuality", "0.9"},
          {"HdpLossless", "false"}, {"XmpInfo", "\"\""}, {"NativePixelFormat", "false"}, {"ColorMapCount", "0"},
          {"IcoSizes", Sixteen("64x64", "0x0")}, {"IcoBitCounts", Sixteen("8", "0")}}},
    };
    return Groups;
}

// Names of the fields a ResetInfo or ResetExif sets back: the EXIF and GPS
// values with the EXIF flag and orientation, and the per-image texts.
bool IsExifField(const std::string& Name)
{
    // rfind with position 0 is a prefix test. It takes in the GPS names, which start with
    // "ExifGps", and leaves out names like TiffApplyExifOrientation, where "Exif" stands in the
    // middle and the field is a reading option.
    return Name.rfind("Exif", 0) == 0 || Name == "HasExifData";
}

// The per-image facts every load forgets first.
const std::set<std::string> InfoFields = {"TiffDocumentName", "TiffImageDescription", "TiffPageName", "TgaImageId",
                                          "TgaAuthor",        "TgaJobName",           "XmpInfo",      "PixelFormatUnsupported",
                                          "DrawingLimitReached"};

// The fields that SetImageIndex writes together. Assign leaves them all at the source's cursor
// index, so the copy test treats them apart from the rest.
const std::set<std::string> ImageIndexFields = {"ImageIndex",    "TiffImageIndex", "DcxImageIndex",
                                                "GifImageIndex", "IcoImageIndex",  "CurImageIndex"};

// The writing options that AssignCompressionInfo copies.
const std::set<std::string> CompressionFields = {
    "BitsPerSample",    "SamplesPerPixel",     "TiffCompression",  "TiffPhotometric",          "TiffPlanarConfig",
    "TiffOrientation",  "TiffLzwDecompress",   "TiffLzwCompress",  "TiffApplyExifOrientation", "TiffJpegQuality",
    "TiffJpegColorSpace", "TiffFillOrder",     "TiffZipCompression", "GifInterlaced",          "GifLzwDecompress",
    "GifLzwCompress",   "JpegColorSpace",      "JpegQuality",      "JpegDctMethod",            "JpegCromaSubsampling",
    "JpegOptimalHuffman", "JpegSmooth",        "JpegProgressive",  "J2kColorSpace",            "J2kRate",
    "J2kProgressionOrder", "PcxVersion",       "PcxCompression",   "BmpVersion",               "BmpCompression",
    "BmpAlphaChannel",  "PngInterlaced",       "PngFilter",        "PngCompression",           "TgaCompressed",
    "TgaGrayLevel",     "PsCompression",       "PdfCompression"};

// The parameter is a whole group, so a wrong default is reported under its group's name and,
// through the message, with its field name.
class IOParamsDefaults : public testing::TestWithParam<FieldGroup> {};

}  // namespace

// ---------------------------------------------------------------------------
// Defaults

TEST_P(IOParamsDefaults, GroupHasThePartsDefaults)
{
    // Must come before P: the constructor reads the slots, and without the fakes the coder fields
    // would not read "fake".
    LzwSlots Slots = FakeLzwSlots();
    TIOParamsVals P(nullptr);
    const FieldTexts Actual = Values(P);
    for (const auto& [Name, Expected] : GetParam().Fields) {
        auto It = Actual.find(Name);
        // Stops the test here, because the next line would read through the end iterator.
        ASSERT_NE(It, Actual.end()) << "no field " << Name;
        EXPECT_EQ(It->second, Expected) << Name;
    }
}

INSTANTIATE_TEST_SUITE_P(FieldGroups, IOParamsDefaults, testing::ValuesIn(DefaultGroups()),
                         [](const testing::TestParamInfo<FieldGroup>& Info) { return std::string(Info.param.Name); });

TEST(IOParamsDefaultsTable, EveryFieldIsInExactlyOneGroup)
{
    TIOParamsVals P(nullptr);
    // A multiset keeps repeats, so a field listed in two groups makes the comparison fail; a plain
    // set would hide it. The comparison also fails when a new field is declared without an
    // expected default.
    std::multiset<std::string> Listed = {"TgaDate"};  // checked on its own below
    for (const FieldGroup& Group : DefaultGroups())
        for (const auto& Field : Group.Fields)
            Listed.insert(Field.first);
    std::multiset<std::string> Declared;
    for (const auto& Field : Values(P))
        Declared.insert(Field.first);
    EXPECT_EQ(Listed, Declared);
}

TEST(IOParamsDefaultsTable, TgaDateIsTodayWithoutTime)
{
    const auto DaysNow = [] {
        const std::time_t Now = std::time(nullptr);
        // The integer division drops the time of day: 86400 seconds after the epoch give day
        // 25570.
        return double(Now / 86400) + 25569.0;  // 1970-01-01 is day 25569
    };
    // The clock is read on both sides of the construction, so a midnight that falls in between
    // does not fail the test.
    const double Before = DaysNow();
    TIOParamsVals P(nullptr);
    const double After = DaysNow();
    // Cutting the value to an integer must change nothing, which means that it has no fraction and
    // so no time of day.
    EXPECT_EQ(P.TgaDate, double(int64_t(P.TgaDate)));
    // Local and universal dates differ by at most one day.
    EXPECT_GE(P.TgaDate, Before - 1);
    EXPECT_LE(P.TgaDate, After + 1);
}

TEST(IOParamsDefaultsTable, ContainersStartEmptyAndOnDemandObjectsAbsent)
{
    TIOParamsVals P(nullptr);
    EXPECT_EQ(P.JpegMarkerList.Count(), 0);
    EXPECT_EQ(P.IptcInfo.Count(), 0);
    EXPECT_EQ(P.DicomTags.Count(), 0);
    EXPECT_EQ(P.ExifMakerNote.RawSize(), 0);
    EXPECT_TRUE(P.GifComments.empty() && P.PngTextKeys.empty() && P.PngTextValues.empty() && P.PnmComments.empty());
    EXPECT_TRUE(P.ExifTags.empty());
    // Looks at the members themselves. The Get functions and ImagingAnnotations() would create the
    // missing objects and so defeat the check.
    EXPECT_FALSE(P.ImagingAnnot || P.InputIccProfile || P.OutputIccProfile || P.DefaultIccProfile || P.ExifThumbnail);
    EXPECT_EQ(P.ColorMap, nullptr);
    EXPECT_EQ(P.Owner, nullptr);
}

TEST(IOParamsDefaultsTable, LzwProceduresComeFromTheLibrarySlotsAtConstruction)
{
    // Empty slots are a valid state: the constructor takes over the null pointers as they are.
    LzwSlots Empty(nullptr, nullptr, nullptr, nullptr);
    TIOParamsVals P(nullptr);
    EXPECT_EQ(P.TiffLzwDecompress, nullptr);
    EXPECT_EQ(P.GifLzwCompress, nullptr);
    {
        // This guard lies inside the life of Empty and gives the null slots back at the closing
        // brace. Q is built while the fakes are in place, so it gets them, whereas P was built
        // before.
        LzwSlots Slots = FakeLzwSlots();
        TIOParamsVals Q(nullptr);
        EXPECT_EQ(Q.TiffLzwDecompress, &FakeTiffDecode);
        EXPECT_EQ(Q.TiffLzwCompress, &FakeTiffEncode);
        EXPECT_EQ(Q.GifLzwDecompress, &FakeGifDecode);
        EXPECT_EQ(Q.GifLzwCompress, &FakeGifEncode);
    }
}

// ---------------------------------------------------------------------------
// The owner

namespace {

// What the fake hooks see and answer: Calls keeps the resolution reports in order, HasBitmap
// chooses whether a size is given.
struct OwnerRecord {
    std::vector<std::string> Calls;
    bool HasBitmap = true;
};
// The hooks are plain function pointers and cannot carry state, so they reach the running test
// through this pointer. It is null outside the fixture, and both fakes read through it, so they
// may be installed only while it is set.
OwnerRecord* Record = nullptr;
alignas(8) char OwnerToken[8];
// An address to compare and pass around, with no object behind it. Code under test that followed
// this pointer would read foreign memory, so the hooks that receive it must be replaced first.
TVevuzIzIO* const FakeOwner = reinterpret_cast<TVevuzIzIO*>(OwnerToken);

bool FakeBitmapSize(TVevuzIzIO* Owner, int32_t& Width, int32_t& Height)
{
    EXPECT_EQ(Owner, FakeOwner);
    // Returns before writing, so the width and height keep what the caller put there.
    if (!Record->HasBitmap)
        return false;
    Width = 640;
    Height = 480;
    return true;
}

void FakeViewDpi(TVevuzIzIO* Owner, bool Vertical, int32_t Value)
{
    EXPECT_EQ(Owner, FakeOwner);
    Record->Calls.push_back(std::string(Vertical ? "y" : "x") + "=" + std::to_string(Value));
}

class IOParamsOwner : public testing::Test {
protected:
    // Record is set before the hooks that need it are installed. The old hooks and resolutions are
    // saved before they are replaced, and 300 is set here so that the expected values do not hang
    // on the library's current default.
    void SetUp() override
    {
        Record = &FRecord;
        FSavedDpi = {DefaultDpiX, DefaultDpiY};
        DefaultDpiX = 300;
        DefaultDpiY = 300;
        FSavedBitmapSize = IEParamsOwnerBitmapSize;
        FSavedViewDpi = IEParamsOwnerViewDpi;
        IEParamsOwnerBitmapSize = &FakeBitmapSize;
        IEParamsOwnerViewDpi = &FakeViewDpi;
    }
    // Runs even when an assertion ended the test early. The hooks go back first and Record is
    // cleared last, so no fake is left installed with a null Record.
    void TearDown() override
    {
        IEParamsOwnerBitmapSize = FSavedBitmapSize;
        IEParamsOwnerViewDpi = FSavedViewDpi;
        DefaultDpiX = FSavedDpi[0];
        DefaultDpiY = FSavedDpi[1];
        Record = nullptr;
    }
    OwnerRecord FRecord;
    std::array<int32_t, 2> FSavedDpi{};
    TIEParamsOwnerBitmapSizeProc FSavedBitmapSize = nullptr;
    TIEParamsOwnerViewDpiProc FSavedViewDpi = nullptr;
};

}  // namespace

TEST_F(IOParamsOwner, WithAnOwnerTheSizeAndDefaultResolutionAreTakenButNotTheExifResolution)
{
    TIOParamsVals P(FakeOwner);
    EXPECT_EQ(P.Owner, FakeOwner);
    EXPECT_EQ(P.Width, 640);
    EXPECT_EQ(P.Height, 480);
    EXPECT_EQ(P.DpiX(), 300);
    EXPECT_EQ(P.DpiY(), 300);
    // Normally SetDpiX also sets the EXIF resolution. The default resolution taken from the
    // library must not do so, or a new image would seem to carry EXIF values.
    EXPECT_EQ(P.ExifXResolution(), 0.0);
    EXPECT_EQ(P.ExifYResolution(), 0.0);
    EXPECT_EQ(P.TiffOrientation(), 1);
    EXPECT_EQ(P.ExifOrientation(), 0);
    // The view hears of the default resolution during construction, horizontal first.
    EXPECT_EQ(FRecord.Calls, (std::vector<std::string>{"x=300", "y=300"}));
}

TEST_F(IOParamsOwner, AnOwnerWithoutPlatformBitmapLeavesTheSizeAtZero)
{
    FRecord.HasBitmap = false;
    TIOParamsVals P(FakeOwner);
    EXPECT_EQ(P.Width, 0);
    EXPECT_EQ(P.Height, 0);
    // The missing bitmap affects the size alone; the resolution still comes from the library
    // default.
    EXPECT_EQ(P.DpiX(), 300);
}

TEST_F(IOParamsOwner, WithoutOwnerNothingIsAskedAndTheResolutionStaysZero)
{
    TIOParamsVals P(nullptr);
    EXPECT_EQ(P.Width, 0);
    // Zero although the fixture has set the default to 300: without an owner the default is not
    // applied.
    EXPECT_EQ(P.DpiX(), 0);
    EXPECT_EQ(P.DpiY(), 0);
    P.SetDpiX(72);
    EXPECT_TRUE(FRecord.Calls.empty());
}

TEST_F(IOParamsOwner, ResolutionSettersReachTheAttachedView)
{
    TIOParamsVals P(FakeOwner);
    // Drops the two reports made by the constructor, so that the list below holds the setters'
    // calls alone.
    FRecord.Calls.clear();
    P.SetDpiX(150);
    // The view takes whole numbers, so 72.9 arrives as 72.
    P.SetExifYResolution(72.9);
    EXPECT_EQ(FRecord.Calls, (std::vector<std::string>{"x=150", "y=72"}));
}

// ---------------------------------------------------------------------------
// Resets

TEST(IOParamsResetInfo, ForgetsOnlyThePerImageMetadata)
{
    LzwSlots Slots = FakeLzwSlots();
    // Supplies the default texts. It is built under the same fake slots, so its coders read "fake"
    // while those of the changed object read "other", and a coder reset by mistake would show.
    TIOParamsVals Fresh(nullptr);
    TIOParamsVals P(nullptr);
    ChangeEveryField(P);
    FillContainers(P);
    // Taken after FillContainers, because allocating the palette sets ColorMapCount to 2 and the
    // comparison must start from that.
    const FieldTexts Before = Values(P);
    const FieldTexts Defaults = Values(Fresh);
    const TRGB* Palette = P.ColorMap;

    P.ResetInfo();

    for (const auto& [Name, Text] : Values(P)) {
        // Forgotten fields must equal the defaults, the others their old text. As each field was
        // changed beforehand, the two expectations differ and neither can be met by accident.
        const bool Forgotten = IsExifField(Name) || InfoFields.count(Name) != 0;
        EXPECT_EQ(Text, Forgotten ? Defaults.at(Name) : Before.at(Name)) << Name;
    }
    EXPECT_EQ(P.JpegMarkerList.Count(), 0);
    EXPECT_EQ(P.IptcInfo.Count(), 0);
    EXPECT_EQ(P.DicomTags.Count(), 0);
    EXPECT_EQ(P.ExifMakerNote.RawSize(), 0);
    EXPECT_TRUE(P.GifComments.empty() && P.PngTextKeys.empty() && P.PngTextValues.empty() && P.PnmComments.empty());
    EXPECT_TRUE(P.ExifTags.empty());
    EXPECT_FALSE(P.ImagingAnnot);
    EXPECT_FALSE(P.InputIccProfile);
    EXPECT_FALSE(P.ExifThumbnail);
    // Kept: the output and default profiles and the palette.
    EXPECT_TRUE(P.OutputIccProfile && P.DefaultIccProfile);
    // The same address and not merely the same colours: the reset must leave the block alone, so
    // pointers held by callers stay valid.
    EXPECT_EQ(P.ColorMap, Palette);
    EXPECT_EQ(P.ColorMapCount, 2);
}

TEST(IOParamsResetInfo, KeepsTheDocumentSettingsOfThePdf)
{
    TIOParamsVals P(nullptr);
    P.PdfPaperWidth = 612;
    P.PdfPaperHeight = 792;
    P.PdfCompression = 5;
    P.PdfTitle = "标题";
    P.PdfAuthor = "A";
    P.PdfSubject = "S";
    P.PdfKeywords = "K";
    P.PdfCreator = "C";
    P.PdfProducer = "P";
    P.FileType = 8;
    P.AllocColorMap(4);
    P.ResetInfo();
    EXPECT_EQ(P.PdfPaperWidth, 612);
    EXPECT_EQ(P.PdfPaperHeight, 792);
    EXPECT_EQ(P.PdfCompression, 5);
    // One comparison covers six texts, since each contributes its own letters: the title, then A,
    // S, K, C and P. A lost or swapped text changes the result.
    EXPECT_EQ(P.PdfTitle + P.PdfAuthor + P.PdfSubject + P.PdfKeywords + P.PdfCreator + P.PdfProducer, "标题ASKCP");
    EXPECT_EQ(P.FileType, 8);
    EXPECT_NE(P.ColorMap, nullptr);
    EXPECT_EQ(P.ColorMapCount, 4);
}

TEST(IOParamsResetExif, ForgetsTheExifAndGpsDataAndNothingElse)
{
    LzwSlots Slots = FakeLzwSlots();
    TIOParamsVals Fresh(nullptr);
    TIOParamsVals P(nullptr);
    ChangeEveryField(P);
    FillContainers(P);
    const FieldTexts Before = Values(P);
    const FieldTexts Defaults = Values(Fresh);

    P.ResetExif();

    // Wider than the EXIF fields it would be a ResetInfo: texts such as TiffDocumentName and
    // XmpInfo must come through here unchanged.
    for (const auto& [Name, Text] : Values(P))
        EXPECT_EQ(Text, IsExifField(Name) ? Defaults.at(Name) : Before.at(Name)) << Name;
    EXPECT_TRUE(P.ExifTags.empty());
    EXPECT_EQ(P.ExifMakerNote.RawSize(), 0);
    EXPECT_FALSE(P.ExifThumbnail);
    // Everything else stays, the JPEG markers but the EXIF one included.
    ASSERT_EQ(P.JpegMarkerList.Count(), 1);
    EXPECT_EQ(P.JpegMarkerList.GetMarkerType(0), 0xE0);
    EXPECT_EQ(P.IptcInfo.Count(), 1);
    EXPECT_EQ(P.DicomTags.Count(), 1);
    EXPECT_EQ(P.GifComments.size(), 1u);
    EXPECT_TRUE(P.ImagingAnnot && P.InputIccProfile);
}

TEST(IOParamsResetExif, RemovesOnlyTheFirstExifApp1Marker)
{
    TIOParamsVals P(nullptr);
    // The fifth byte is a second 'f', so a check of the first four bytes alone would take this for
    // EXIF data.
    const char NotExif[] = "Exiff\0";  // "Exif" must be followed by its zero
    // The list is built as 0 XMP, 1 wrong marker type, 2 "Exiff", 3 EXIF, 4 cut to four bytes, 5
    // EXIF. Each of the first three fails a different part of the test, so the removal has to pass
    // them and take number 3.
    P.JpegMarkerList.AddMarker(0xE1, XmpPayload, sizeof(XmpPayload));
    P.JpegMarkerList.AddMarker(0xE2, ExifPayload, sizeof(ExifPayload));  // not APP1
    P.JpegMarkerList.AddMarker(0xE1, NotExif, sizeof(NotExif));
    P.JpegMarkerList.AddMarker(0xE1, ExifPayload, sizeof(ExifPayload));
    P.JpegMarkerList.AddMarker(0xE1, ExifPayload, 4);  // too short to hold the zero
    P.JpegMarkerList.AddMarker(0xE1, ExifPayload, sizeof(ExifPayload));

    P.ResetExif();

    // With number 3 gone the later markers move up by one: the four-byte marker is now at 3 and
    // the second EXIF marker at 4.
    ASSERT_EQ(P.JpegMarkerList.Count(), 5);
    EXPECT_EQ(P.JpegMarkerList.GetMarkerType(1), 0xE2);
    EXPECT_EQ(PayloadOf(P.JpegMarkerList, 2), std::string(NotExif, sizeof(NotExif)));
    EXPECT_EQ(P.JpegMarkerList.GetMarkerLength(3), 4);
    EXPECT_EQ(PayloadOf(P.JpegMarkerList, 4), std::string(ExifPayload, sizeof(ExifPayload)));
}

// ---------------------------------------------------------------------------
// Copies

TEST(IOParamsAssign, CopiesEveryFieldAndTheIndexesEndAtTheCursorIndex)
{
    LzwSlots Slots = FakeLzwSlots();
    TIOParamsVals Source(nullptr);
    ChangeEveryField(Source);
    FillContainers(Source);
    TIOParamsVals Dest(nullptr);

    Dest.Assign(&Source);

    const FieldTexts Expected = Values(Source);
    for (const auto& [Name, Text] : Values(Dest)) {
        // ChangeEveryField gave the six indexes six different values, so finding the cursor index
        // in each of them shows which one was applied last.
        if (ImageIndexFields.count(Name))
            EXPECT_EQ(Text, Show(Source.CurImageIndex)) << Name;
        else
            EXPECT_EQ(Text, Expected.at(Name)) << Name;
    }
}

TEST(IOParamsAssign, CopiesContainersAndOnDemandObjectsByContent)
{
    TIOParamsVals Source(nullptr);
    FillContainers(Source);
    TIOParamsVals Dest(nullptr);
    // Old content in the destination shows that the lists are replaced and not extended: the
    // marker count below must be 2, not 3, and tag 1 must be gone.
    Dest.JpegMarkerList.AddMarker(0xFE, "old", 3);
    Dest.ExifTags.push_back(1);

    Dest.Assign(&Source);

    ASSERT_EQ(Dest.JpegMarkerList.Count(), 2);
    EXPECT_EQ(PayloadOf(Dest.JpegMarkerList, 1), std::string(ExifPayload, sizeof(ExifPayload)));
    ASSERT_EQ(Dest.IptcInfo.Count(), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Dest.IptcInfo.GetItemData(0)), 5), "title");
    ASSERT_EQ(Dest.DicomTags.Count(), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(Dest.DicomTags.GetTag(0).Data), "Doe^John");
    ASSERT_EQ(Dest.ExifMakerNote.RawSize(), 4);
    EXPECT_EQ(std::memcmp(Dest.ExifMakerNote.RawData(), "MKNT", 4), 0);
    // Equal bytes at a different address: the copy owns its own block, so destroying either object
    // leaves the other's data intact.
    EXPECT_NE(Dest.ExifMakerNote.RawData(), Source.ExifMakerNote.RawData());
    EXPECT_EQ(Dest.GifComments, Source.GifComments);
    EXPECT_EQ(Dest.PngTextKeys, Source.PngTextKeys);
    EXPECT_EQ(Dest.PngTextValues, Source.PngTextValues);
    EXPECT_EQ(Dest.PnmComments, Source.PnmComments);
    EXPECT_EQ(Dest.ExifTags, (TIEExifTagList{33434}));

    ASSERT_TRUE(Dest.ImagingAnnot);
    EXPECT_NE(Dest.ImagingAnnot.get(), Source.ImagingAnnot.get());
    // The copied annotations must point at the object that now holds them. A parent still set to
    // Source would dangle once Source is destroyed.
    EXPECT_EQ(Dest.ImagingAnnot->Parent(), &Dest);
    ASSERT_EQ(Dest.ImagingAnnot->Count(), 1);
    EXPECT_STREQ(Dest.ImagingAnnot->GetObject(0).Text, "note");
    ASSERT_TRUE(Dest.InputIccProfile && Dest.DefaultIccProfile && Dest.OutputIccProfile);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Dest.InputIccProfile->RawProfile()), 5), "input");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Dest.DefaultIccProfile->RawProfile()), 7), "default");
    // Source's output profile was created without loading data, so there is no known text to
    // compare, and validity is checked instead.
    EXPECT_TRUE(Dest.OutputIccProfile->IsValid());
    ASSERT_TRUE(Dest.ExifThumbnail);
    EXPECT_NE(Dest.ExifThumbnail.get(), Source.ExifThumbnail.get());
    EXPECT_EQ(Dest.ExifThumbnail->GetWidth(), 3);
    EXPECT_EQ(Dest.ExifThumbnail->GetHeight(), 2);

    ASSERT_NE(Dest.ColorMap, nullptr);
    EXPECT_NE(Dest.ColorMap, Source.ColorMap);
    EXPECT_EQ(Dest.ColorMapCount, 2);
    EXPECT_EQ(Dest.ColorMap[1], (TRGB{4, 5, 6}));
}

TEST(IOParamsAssign, ASourceWithoutOnDemandObjectsOrPaletteLeavesNone)
{
    TIOParamsVals Source(nullptr);
    TIOParamsVals Dest(nullptr);
    // The destination starts full, so the absent objects below were really removed by the copy and
    // not merely missing from the start.
    FillContainers(Dest);

    Dest.Assign(&Source);

    EXPECT_FALSE(Dest.ExifThumbnail);
    EXPECT_FALSE(Dest.ImagingAnnot || Dest.InputIccProfile || Dest.OutputIccProfile || Dest.DefaultIccProfile);
    EXPECT_EQ(Dest.ColorMap, nullptr);
    EXPECT_EQ(Dest.ColorMapCount, 0);
    EXPECT_EQ(Dest.JpegMarkerList.Count(), 0);
}

TEST(IOParamsAssign, ImageIndexesFollowTheCursorIndexOfTheSource)
{
    TIOParamsVals Source(nullptr);
    // The source disagrees with itself, 2 against 0, and the destination starts at 7. Ending at 0
    // throughout proves that the cursor index decides.
    Source.TiffImageIndex = 2;
    Source.CurImageIndex = 0;
    TIOParamsVals Dest(nullptr);
    Dest.SetImageIndex(7);
    Dest.Assign(&Source);
    for (int32_t Index : {Dest.ImageIndex(), Dest.TiffImageIndex, Dest.DcxImageIndex, Dest.GifImageIndex,
                          Dest.IcoImageIndex, Dest.CurImageIndex})
        EXPECT_EQ(Index, 0);
}

TEST(IOParamsAssign, ResolutionReachesTheViewAndTheExifResolutionIsCopiedExactly)
{
    // The hook is a plain function pointer, so its lambda may not capture; a static variable can
    // be used without a capture. It outlives the test, hence the clear when the test is run again
    // in the same process.
    static std::vector<int32_t> Seen;
    Seen.clear();
    // Both hooks are replaced before Dest is built, because its constructor would otherwise pass
    // the false owner pointer to whatever hooks are installed. FakeBitmapSize would not do here
    // either, as it reads Record, which is null outside the fixture.
    ScopedHook<TIEParamsOwnerBitmapSizeProc> NoBitmapSize(IEParamsOwnerBitmapSize, nullptr);
    ScopedHook<TIEParamsOwnerViewDpiProc> ViewDpi(IEParamsOwnerViewDpi,
                                                  [](TVevuzIzIO*, bool, int32_t Value) { Seen.push_back(Value); });
    TIOParamsVals Source(nullptr);
    Source.SetExifXResolution(96.5);
    Source.SetDpiY(200);
    TIOParamsVals Dest(FakeOwner);
    // Discards anything the constructor of Dest reported, leaving the calls made by Assign.
    Seen.clear();

    Dest.Assign(&Source);

    EXPECT_EQ(Seen, (std::vector<int32_t>{96, 200}));
    EXPECT_EQ(Dest.DpiX(), 96);
    // Setting the resolution to 96 also writes 96.0 to the EXIF value, so Assign has to bring over
    // the exact 96.5 in a way that this coupling does not undo.
    EXPECT_EQ(Dest.ExifXResolution(), 96.5);
    EXPECT_EQ(Dest.ExifYResolution(), 200.0);
}

TEST(IOParamsAssign, FromItselfOrNothingChangesNothing)
{
    TIOParamsVals P(nullptr);
    FillContainers(P);
    const TRGB* Palette = P.ColorMap;
    // A copy that cleared its destination first would wipe its own source here, so the call has to
    // return before it touches anything. The unchanged palette address shows that the block was
    // not freed and made anew.
    P.Assign(&P);
    P.Assign(nullptr);
    P.AssignCompressionInfo(&P);
    P.AssignCompressionInfo(nullptr);
    EXPECT_EQ(P.ColorMap, Palette);
    EXPECT_EQ(P.ColorMap[0], (TRGB{1, 2, 3}));
    EXPECT_EQ(P.JpegMarkerList.Count(), 2);
    EXPECT_TRUE(P.ExifThumbnail);
}

TEST(IOParamsAssignCompressionInfo, CopiesTheWritingOptionsAndNothingElse)
{
    LzwSlots Slots = FakeLzwSlots();
    TIOParamsVals Fresh(nullptr);
    TIOParamsVals Source(nullptr);
    ChangeEveryField(Source);
    FillContainers(Source);
    TIOParamsVals Dest(nullptr);

    Dest.AssignCompressionInfo(&Source);

    const FieldTexts FromSource = Values(Source);
    const FieldTexts Defaults = Values(Fresh);
    for (const auto& [Name, Text] : Values(Dest)) {
        if (Name == "ExifOrientation")  // follows the TIFF orientation's setter
            EXPECT_EQ(Text, Show(Source.TiffOrientation())) << Name;
        else
            EXPECT_EQ(Text, CompressionFields.count(Name) ? FromSource.at(Name) : Defaults.at(Name)) << Name;
    }
    EXPECT_EQ(Dest.JpegMarkerList.Count(), 0);
    EXPECT_EQ(Dest.ColorMap, nullptr);
    EXPECT_FALSE(Dest.ExifThumbnail);
}

// ---------------------------------------------------------------------------
// Setters that keep fields in step

TEST(IOParamsSetters, GroupSettersReachEveryFieldOfTheirGroup)
{
    TIOParamsVals P(nullptr);
    // The counts and indexes are stored once per format, and a reader may look at its own field,
    // so a setter that misses one would leave that format on the old image.
    P.SetImageIndex(3);
    for (int32_t Index :
         {P.ImageIndex(), P.TiffImageIndex, P.DcxImageIndex, P.GifImageIndex, P.IcoImageIndex, P.CurImageIndex})
        EXPECT_EQ(Index, 3);
    P.SetImageCount(5);
    for (int32_t Count : {P.ImageCount(), P.TiffImageCount, P.AviFrameCount, P.GifImageCount, P.MediaFileFrameCount})
        EXPECT_EQ(Count, 5);
    P.SetApplyExifOrientation(true);
    EXPECT_TRUE(P.HdpApplyExifOrientation && P.TiffApplyExifOrientation && P.JpegApplyExifOrientation);
    P.SetUseEmbeddedThumbnail(true);
    EXPECT_TRUE(P.HdpUseEmbeddedThumbnail && P.JpegUseEmbeddedThumbnail);
    P.SetRawUseEmbeddedPreview(true);
    EXPECT_TRUE(P.RawUseEmbeddedPreview);
    // The two orientations are linked both ways: 6 goes from TIFF to EXIF, then 8 from EXIF to
    // TIFF. The setters must therefore not call each other without end.
    P.SetTiffOrientation(6);
    EXPECT_EQ(P.ExifOrientation(), 6);
    P.SetExifOrientation(8);
    EXPECT_EQ(P.TiffOrientation(), 8);
}

TEST(IOParamsSetters, ResolutionSettersKeepDpiAndExifResolutionTogether)
{
    TIOParamsVals P(nullptr);
    P.SetDpiX(150);
    EXPECT_EQ(P.ExifXResolution(), 150.0);
    P.SetExifXResolution(72.9);
    // The DPI field is an integer and loses the fraction, while the EXIF value keeps it.
    EXPECT_EQ(P.DpiX(), 72);
    EXPECT_EQ(P.ExifXResolution(), 72.9);
    P.SetExifYResolution(-3.7);
    // The cut goes towards zero: -3.7 gives -3, where rounding down would give -4.
    EXPECT_EQ(P.DpiY(), -3);
    EXPECT_EQ(P.ExifYResolution(), -3.7);
    P.SetExifYResolution(1e300);  // the integer saturates instead of overflowing
    EXPECT_EQ(P.DpiY(), 2147483647);
}

TEST(IOParamsSetters, ArrayElementsInsideAndOutsideTheirBounds)
{
    TIOParamsVals P(nullptr);
    P.SetExifIsoSpeedRating(1, 400);
    P.SetExifWhitePoint(1, 0.3127);
    // The last valid index of a six-element array; the calls around it likewise use the first or
    // last element of theirs.
    P.SetExifPrimaryChromaticities(5, 0.06);
    P.SetExifYCbCrCoefficients(2, 0.114);
    P.SetExifReferenceBlackWhite(0, 16.0);
    EXPECT_EQ(P.GetExifIsoSpeedRating(1), 400);
    EXPECT_EQ(P.GetExifWhitePoint(1), 0.3127);
    EXPECT_EQ(P.GetExifPrimaryChromaticities(5), 0.06);
    EXPECT_EQ(P.GetExifYCbCrCoefficients(2), 0.114);
    EXPECT_EQ(P.GetExifReferenceBlackWhite(0), 16.0);
    // The neighbour of the element written above still has its unset value.
    EXPECT_EQ(P.ExifWhitePoint()[0], -1.0);

    // Index 2 is one past the end of the two ratings. A write outside the bounds is ignored and a
    // read returns 0, which for the white point differs from the unset value -1.
    P.SetExifIsoSpeedRating(2, 9);
    P.SetExifWhitePoint(-1, 9.0);
    P.SetExifYCbCrCoefficients(3, 9.0);
    EXPECT_EQ(P.GetExifIsoSpeedRating(2), 0);
    EXPECT_EQ(P.GetExifWhitePoint(-1), 0.0);
    // The whole arrays are compared, so a rejected write that landed in another element would be
    // seen.
    EXPECT_EQ(P.ExifISOSpeedRatings(), (TIEInt2{0, 400}));
    EXPECT_EQ(P.ExifYCbCrCoefficients(), (TIEDouble3{-1.0, -1.0, 0.114}));
}

namespace {

// One row of the tag table. Set takes a double for integer fields as well, so a single loop can
// drive them all; Unset is the value that takes the tag off the list again.
struct TrackedSetter {
    const char* Name;
    int32_t Tag;
    std::function<void(TIOParamsVals&, double)> Set;
    double Unset;
};

// The 24 EXIF values whose tag is listed while they hold a value.
const std::vector<TrackedSetter>& TrackedSetters()
{
// Builds a row for a double field: the name as text, the tag, and a call to the setter whose name
// is Set followed by the field name. Unset is fixed at -1, even for fields whose reset value is
// -1000 or 0.
#define D(Name, Tag) {#Name, Tag, [](TIOParamsVals& P, double V) { P.Set##Name(V); }, -1.0}
// The integer form converts the value before the call and takes Unset as an argument, because the
// pixel dimensions are unset at 0 and the others at -1.
#define I(Name, Tag, Unset) {#Name, Tag, [](TIOParamsVals& P, double V) { P.Set##Name(int32_t(V)); }, Unset}
    static const std::vector<TrackedSetter> Table = {
        D(ExifExposureTime, 33434),
        D(ExifFNumber, 33437),
        I(ExifExposureProgram, 34850, -1),
        D(ExifCompressedBitsPerPixel, 37122),
        D(ExifShutterSpeedValue, 37377),
        D(ExifApertureValue, 37378),
        D(ExifBrightnessValue, 37379),
        D(ExifExposureBiasValue, 37380),
        D(ExifMaxApertureValue, 37381),
        D(ExifSubjectDistance, 37382),
        I(ExifMeteringMode, 37383, -1),
        I(ExifLightSource, 37384, -1),
        I(ExifFlash, 37385, -1),
        D(ExifFocalLength, 37386),
        I(ExifColorSpace, 40961, -1),
        I(ExifPixelXDimension, 40962, 0),
        I(ExifPixelYDimension, 40963, 0),
        D(ExifFocalPlaneXResolution, 41486),
        D(ExifFocalPlaneYResolution, 41487),
        I(ExifFocalPlaneResolutionUnit, 41488, -1),
        D(ExifExposureIndex, 41493),
        I(ExifSensingMethod, 41495, -1),
        I(ExifFileSource, 41728, -1),
        I(ExifSceneType, 41729, -1),
    };
#undef D
#undef I
    return Table;
}

bool Listed(const TIOParamsVals& P, int32_t Tag)
{
    return std::find(P.ExifTags.begin(), P.ExifTags.end(), Tag) != P.ExifTags.end();
}

}  // namespace

TEST(IOParamsSetters, TrackedExifSettersListTheirTagWhileSet)
{
    TIOParamsVals P(nullptr);
    for (const TrackedSetter& S : TrackedSetters()) {
        // Three steps per setter: the first value lists the tag, a second must not list it twice,
        // and the unset value must take it off.
        S.Set(P, 3.0);
        EXPECT_TRUE(Listed(P, S.Tag)) << S.Name;
        S.Set(P, 4.0);
        EXPECT_EQ(std::count(P.ExifTags.begin(), P.ExifTags.end(), S.Tag), 1) << S.Name;
        S.Set(P, S.Unset);
        EXPECT_FALSE(Listed(P, S.Tag)) << S.Name;
    }
    // Each row has cleaned up after itself, so a setter that listed an additional tag would leave
    // it behind here.
    EXPECT_TRUE(P.ExifTags.empty());
    EXPECT_EQ(TrackedSetters().size(), 24u);
}

TEST(IOParamsSetters, OnlyMinusOneCountsAsUnsetForTheSetters)
{
    TIOParamsVals P(nullptr);
    P.SetExifBrightnessValue(-1000.0);  // the reset value, yet a value to write
    EXPECT_TRUE(Listed(P, 37379));
    EXPECT_EQ(P.ExifBrightnessValue(), -1000.0);
    P.SetExifFlash(16);
    P.SetExifFlash(-1);
    EXPECT_FALSE(Listed(P, 37385));
    // For this field -1 is an ordinary value, so the tag is listed.
    P.SetExifPixelXDimension(-1);  // the pixel dimensions are unset at 0
    EXPECT_TRUE(Listed(P, 40962));
    // 0 is what a new object holds here, yet writing it through the setter counts as setting a
    // value.
    P.SetExifCompressedBitsPerPixel(0.0);
    EXPECT_TRUE(Listed(P, 37122));
}

TEST(IOParamsSetters, AddAndRemoveExifTagKeepOneEntryPerTag)
{
    TIOParamsVals P(nullptr);
    P.AddExifTag(271);
    P.AddExifTag(272);
    // The second 271 is ignored and does not move the entry, so the order of first insertion
    // stays.
    P.AddExifTag(271);
    EXPECT_EQ(P.ExifTags, (TIEExifTagList{271, 272}));
    // Removing a tag that is not listed is harmless.
    P.RemoveExifTag(999);
    P.RemoveExifTag(271);
    EXPECT_EQ(P.ExifTags, (TIEExifTagList{272}));
}

// ---------------------------------------------------------------------------
// Objects made on demand and the palette

TEST(IOParamsOnDemand, ObjectsAreMadeOnceOnFirstRequest)
{
    TIOParamsVals P(nullptr);
    TIEICC* Input = P.GetInputIccProfile();
    ASSERT_NE(Input, nullptr);
    // The pointer stays the same from call to call, so a caller may keep it while the object holds
    // the profile.
    EXPECT_EQ(P.GetInputIccProfile(), Input);
    // An input or default profile starts empty and becomes useful after data is loaded, unlike the
    // output profile below.
    EXPECT_FALSE(Input->IsValid());
    EXPECT_FALSE(P.GetDefaultIccProfile()->IsValid());
    // A new output profile starts as the system's sRGB profile.
    EXPECT_TRUE(P.GetOutputIccProfile()->IsValid());
    TIEImagingAnnot* Annot = P.ImagingAnnotations();
    EXPECT_EQ(P.ImagingAnnotations(), Annot);
    EXPECT_EQ(Annot->Parent(), &P);
    EXPECT_EQ(Annot->Count(), 0);
}

TEST(IOParamsPalette, AllocAndFreeKeepBlockAndCountTogether)
{
    TIOParamsVals P(nullptr);
    TRGB* Map = P.AllocColorMap(256);
    ASSERT_NE(Map, nullptr);
    EXPECT_EQ(P.ColorMapCount, 256);
    // New entries are zeroed up to the last one, index 255, so a palette that is filled in part
    // has black for the rest.
    EXPECT_EQ(Map[255], (TRGB{0, 0, 0}));
    // Asking for no entries releases the old block, returns null and sets the count to 0, the same
    // state that FreeColorMap leaves.
    EXPECT_EQ(P.AllocColorMap(0), nullptr);
    EXPECT_EQ(P.ColorMap, nullptr);
    EXPECT_EQ(P.ColorMapCount, 0);
    P.AllocColorMap(2);
    P.FreeColorMap();
    EXPECT_EQ(P.ColorMap, nullptr);
    EXPECT_EQ(P.ColorMapCount, 0);
}

// ---------------------------------------------------------------------------
// Description for the open-picture dialog

namespace {

// Knows two types and refuses the rest without writing to the strings, so both a full name and a
// missing one can be tested.
bool FakeRegistry(int32_t FileType, std::string& FullName, std::string& FirstExtension)
{
    switch (FileType) {
    case 8:
        FullName = "Portable Network Graphics";
        FirstExtension = "png";
        return true;
    case 1:
        FullName = "TIFF Bitmap";
        FirstExtension = "tif";
        return true;
    default:
        return false;
    }
}

// Setup changes a newly built object, so a case names just the fields that differ from the
// defaults.
struct DescriptionCase {
    const char* Title;
    std::function<void(TIOParamsVals&)> Setup;
    const char* Expected;
};

}  // namespace

TEST(ParamsFormatDescription, NameExtensionAndOptionsByFileType)
{
    // With a registry entry the text is the name, the extension in capitals in brackets, then the
    // options: type 8 gives "Portable Network Graphics (PNG)". Types the fake registry refuses
    // show the options alone, which keep their leading space, as in " Interlaced". Values without
    // a description, such as colour space 9, add nothing.
    const std::vector<DescriptionCase> Cases = {
        {"interlaced PNG", [](TIOParamsVals& P) { P.FileType = 8; P.PngInterlaced = true; },
         "Portable Network Graphics (PNG) Interlaced"},
        {"plain PNG", [](TIOParamsVals& P) { P.FileType = 8; }, "Portable Network Graphics (PNG)"},
        {"TIFF G4", [](TIOParamsVals& P) { P.FileType = 1; P.TiffCompression = 4; }, "TIFF Bitmap (TIF) Group 4 Fax"},
        {"TIFF Deflate", [](TIOParamsVals& P) { P.FileType = 1; P.TiffCompression = 10; }, "TIFF Bitmap (TIF) Deflate"},
        {"TIFF other", [](TIOParamsVals& P) { P.FileType = 1; P.TiffCompression = 11; }, "TIFF Bitmap (TIF)"},
        {"GIF interlaced", [](TIOParamsVals& P) { P.FileType = 2; P.GifInterlaced = true; }, " Interlaced"},
        {"JPEG RGB", [](TIOParamsVals& P) { P.FileType = 3; P.JpegColorSpace = 0; }, ""},
        {"JPEG CMYK", [](TIOParamsVals& P) { P.FileType = 3; P.JpegColorSpace = 3; }, " CMYK"},
        {"JPEG out of range", [](TIOParamsVals& P) { P.FileType = 3; P.JpegColorSpace = 9; }, ""},
        {"PCX plain", [](TIOParamsVals& P) { P.FileType = 4; P.PcxCompression = 0; }, " Uncompressed"},
        {"PCX RLE", [](TIOParamsVals& P) { P.FileType = 4; }, ""},
        {"BMP OS/2 v2", [](TIOParamsVals& P) { P.FileType = 5; P.BmpVersion = 3; }, " OS/2 v.2"},
        {"Targa", [](TIOParamsVals& P) { P.FileType = 11; }, " Compressed"},
        {"Targa plain", [](TIOParamsVals& P) { P.FileType = 11; P.TgaCompressed = false; }, " Uncompressed"},
        {"J2K code stream", [](TIOParamsVals& P) { P.FileType = 14; P.J2kColorSpace = 2; }, " YCbCr"},
        {"JP2 grey", [](TIOParamsVals& P) { P.FileType = 13; P.J2kColorSpace = 0; }, " Gray level"},
        {"camera raw", [](TIOParamsVals& P) { P.FileType = 20; P.RawCameraInfo = "Canon EOS 5D"; },
         " (Canon EOS 5D)"},
        {"unknown", [](TIOParamsVals& P) { P.FileType = 0; }, ""},
    };
    ScopedHook<decltype(IEFormatNameLookup)> Registry(IEFormatNameLookup, &FakeRegistry);
    for (const DescriptionCase& C : Cases) {
        // A new object per case, so options set for one format do not carry over to the next.
        TIOParamsVals P(nullptr);
        C.Setup(P);
        EXPECT_EQ(ParamsFormatDescription(P), C.Expected) << C.Title;
    }
}

TEST(ParamsFormatDescription, WithoutRegistryOnlyTheOptionsAreDescribed)
{
    // The lookup may be null when no registry is installed, so it has to be tested before the
    // call. Type 8, which has a name in the test above, then yields just its options.
    ScopedHook<decltype(IEFormatNameLookup)> NoRegistry(IEFormatNameLookup, nullptr);
    TIOParamsVals P(nullptr);
    P.FileType = 8;
    P.PngInterlaced = true;
    EXPECT_EQ(ParamsFormatDescription(P), " Interlaced");
}
