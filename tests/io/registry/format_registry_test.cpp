/*
 * Checks the list of picture formats, the detection of a format from content or file name, and the
 * start-up and clean-up that fill and empty the module's global state. That state is shared by the
 * whole process, so the fixture runs the start-up before and after each of its tests, while the
 * start-up tests at the end call it themselves. Lookups take the first match in list order, which
 * puts built-in formats ahead of registered ones. The fake format supplies reader, writer and
 * content test, so the tests can follow how a registered format takes part in lookup, detection
 * and plug-in removal.
 */
#include "io/registry/format_registry.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "codecs/lzw/tiflzw.h"
#include "core/convert/pixel_conversion.h"
#include "core/convert/quantizer.h"
#include "core/storage/tempfile_storage.h"
#include "core/streams/iestreams.h"
#include "core/params/ioparams.h"
#include "io/component/vevuzizio.h"
#include "io/registry/io_globals.h"
#include "io/registry/io_plugins.h"
#include "core/params/lzw_slots.h"
#include "platform/system/exceptions.h"
#include "tests/io/registry/fake_format.h"
#include "tests/platform/system/scratch_dir.h"

namespace {

// Every test starts from the module's start-up state and leaves it so.
class FormatRegistry : public testing::Test {
protected:
    // The start-up rebuilds the list instead of adding to it, so a format registered by one test
    // is gone in the next.
    void SetUp() override { VevuzIzIOStaticInit(); }
    void TearDown() override { VevuzIzIOStaticInit(); }
};

// Turns text into bytes and pads it at the end to PadTo, with spaces unless told otherwise. Longer
// text is not cut. Text with zero bytes inside must come as a std::string with an explicit length,
// or it would end at the first zero.
std::vector<uint8_t> Bytes(const std::string& Text, size_t PadTo = 0, uint8_t Pad = 0x20)
{
    std::vector<uint8_t> Result(Text.begin(), Text.end());
    if (Result.size() < PadTo)
        Result.resize(PadTo, Pad);
    return Result;
}

void WriteFile(const std::string& Name, const std::vector<uint8_t>& Content)
{
    // The stream is a local, so the file is closed on return and can be opened again by the code
    // under test.
    TIEWideFileStream File(Name, fmCreate);
    File.WriteBuffer(Content.data(), int64_t(Content.size()));
}

int32_t Detect(const std::vector<uint8_t>& Content)
{
    // Empty content arrives here as size 0, possibly with a null pointer, and must simply be found
    // unknown.
    TIEMemStream Stream(Content.data(), int64_t(Content.size()));
    return DetectStreamFormat(&Stream);
}

// A 15-byte BMP file start: enough for detection.
const std::vector<uint8_t> BmpStart = Bytes("BM", 15, 0);

}  // namespace

// HD Photo comes last, registered because its library is built in.
TEST_F(FormatRegistry, ListsTheBuiltInFormatsInTheirOrderWithHdPhotoLast)
{
    // The order is part of the contract, because lookups return the first match. These are 26
    // entries, the number that the counts in later tests build on.
    const std::vector<int32_t> Expected = {1, 2, 3, 4, 5, 21, 6, 7, 8, 28, 9, 10, 11,
                                           12, 16, 13, 14, 17, 18, 19, 20, 24, 25, 26, 27, 29};
    std::vector<int32_t> Ids;
    for (int32_t I = 0; I < FileFormatCount(); ++I) {
        Ids.push_back(FileFormatAt(I)->FileType);
        EXPECT_TRUE(FileFormatAt(I)->InternalFormat);
        // Built-in entries carry no content test. Detection knows their leading bytes without one,
        // as the detection tests below show.
        EXPECT_EQ(FileFormatAt(I)->TryFunction, nullptr);
    }
    EXPECT_EQ(Ids, Expected);
    ASSERT_NE(FindFileFormat(ioHDP), nullptr);
    EXPECT_EQ(FindFileFormat(ioHDP)->Extensions, "WDP;HDP;JXR");
    // AVI has no entry in the list, although detection can still answer ioAVI.
    EXPECT_EQ(FindFileFormat(ioAVI), nullptr);
    // An index just past the end or below zero gives null, not a failure.
    EXPECT_EQ(FileFormatAt(FileFormatCount()), nullptr);
    EXPECT_EQ(FileFormatAt(-1), nullptr);

    const TIEFileFormatInfo* Tiff = FindFileFormat(ioTIFF);
    ASSERT_NE(Tiff, nullptr);
    EXPECT_EQ(Tiff->FullName, "TIFF Bitmap");
    EXPECT_EQ(Tiff->DialogPage, iedpTIFF);
    EXPECT_EQ(FindFileFormat(ioPXM)->FullName, "Portable Pixmap, GrayMap, BitMap");
    EXPECT_EQ(FindFileFormat(ioJ2K)->DialogPage, iedpJ2000);
}

TEST_F(FormatRegistry, FindsFormatsByExtensionInAnyCaseWithOrWithoutDot)
{
    // One leading dot is dropped, so ".JPG" matches and "..jpg" does not. The comparison is with
    // whole extensions: neither the beginning "jp" nor the list "JPG;JPEG" is a match.
    const struct {
        const char* Ext;
        int32_t FileType;
    } Cases[] = {
        {".JPG", ioJPEG}, {"jpg", ioJPEG}, {"Jpeg", ioJPEG}, {".jif", ioJPEG}, {"xif", ioTIFF},
        {"PIX", ioTGA},   {".v2", ioDICOM}, {"sr2", ioRAW},  {"pdf", ioPDF},   {"eps", ioPS},
        {"", ioUnknown},  {".", ioUnknown}, {"..jpg", ioUnknown}, {"jp", ioUnknown}, {"avi", ioUnknown},
        {"JPG;JPEG", ioUnknown},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Ext);
        EXPECT_EQ(FileTypeOfExtension(Case.Ext), Case.FileType);
        const TIEFileFormatInfo* Entry = FindFileFormatByExtension(Case.Ext);
        // A null entry counts as ioUnknown here, so both lookups are held to the same expected
        // value.
        EXPECT_EQ(Entry == nullptr ? ioUnknown : Entry->FileType, Case.FileType);
    }
}

TEST_F(FormatRegistry, CountsAndListsExtensions)
{
    EXPECT_EQ(FileFormatExtensionCount(ioTIFF), 6);
    // A listed format without extensions gives 0, just as the unlisted type 999 does. The count
    // alone cannot tell them apart.
    EXPECT_EQ(FileFormatExtensionCount(ioBMPRAW), 0);
    EXPECT_EQ(FileFormatExtensionCount(ioRAW), 13);
    EXPECT_EQ(FileFormatExtensionCount(999), 0);
    EXPECT_EQ(FileFormatExtension(ioJPEG, 0), "JPG");
    EXPECT_EQ(FileFormatExtension(ioJPEG, 1), "JPEG");
    EXPECT_EQ(FileFormatExtension(ioJPEG, 3), "JIF");
    // JPEG has four extensions, so index 4 is the first one past the end. It and -1 give an empty
    // string.
    EXPECT_EQ(FileFormatExtension(ioJPEG, 4), "");
    EXPECT_EQ(FileFormatExtension(ioJPEG, -1), "");
    EXPECT_EQ(FileFormatExtension(999, 0), "");
}

TEST_F(FormatRegistry, RegisteredFormatsAreFoundAfterTheBuiltInOnesAndRemovedFirstMatchFirst)
{
    TIEFileFormatInfo First = fake_format::Info();
    TIEFileFormatInfo Second = fake_format::Info();
    Second.FullName = "Second fake";
    Second.Extensions = "FAK;JPG";  // JPG stays JPEG's: the first match wins
    RegisterFileFormat(First);
    RegisterFileFormat(Second);

    // The 26 built-in formats and the two fakes. The same file type may be registered twice.
    EXPECT_EQ(FileFormatCount(), 28);
    EXPECT_EQ(FindFileFormat(fake_format::FileType)->FullName, "Fake picture");
    EXPECT_EQ(FileTypeOfExtension("jpg"), ioJPEG);
    EXPECT_EQ(FileTypeOfExtension(".fake"), fake_format::FileType);

    // Both fakes share this type, so one call removes the earlier one and leaves the second.
    UnregisterFileFormat(fake_format::FileType);
    ASSERT_NE(FindFileFormat(fake_format::FileType), nullptr);
    EXPECT_EQ(FindFileFormat(fake_format::FileType)->FullName, "Second fake");
    // FAKE belonged to the first entry alone, so it went with it.
    EXPECT_EQ(FileTypeOfExtension("fake"), ioUnknown);

    UnregisterFileFormat(fake_format::FileType);
    UnregisterFileFormat(fake_format::FileType);  // none left: nothing happens
    EXPECT_EQ(FileFormatCount(), 26);
}

TEST_F(FormatRegistry, OnlyFormatsWithAReaderCountAsKnownFileExtensions)
{
    RegisterFileFormat(fake_format::Info());
    TIEFileFormatInfo WriteOnly = fake_format::Info();
    // Has a type and an extension of its own, so the lookup finds this entry and the missing
    // reader is what decides.
    WriteOnly.FileType = 1001;
    WriteOnly.Extensions = "WOF";
    WriteOnly.ReadFunction = nullptr;
    RegisterFileFormat(WriteOnly);

    EXPECT_TRUE(IsKnownFileExtension("/pictures/holiday.FAK"));
    EXPECT_TRUE(IsKnownFileExtension("x.fake"));
    EXPECT_FALSE(IsKnownFileExtension("/pictures/y.wof"));
    EXPECT_FALSE(IsKnownFileExtension("doc.pdf"));
    EXPECT_FALSE(IsKnownFileExtension(".ps"));
    EXPECT_FALSE(IsKnownFileExtension("noextension"));
    // The dot belongs to the folder name, so the file has no extension.
    EXPECT_FALSE(IsKnownFileExtension("dir.fak/noextension"));
    EXPECT_FALSE(IsKnownFileExtension(""));
    // Every listed built-in format is readable exactly when its codec gave
    // it a reader; PostScript and PDF are never read.
    for (int32_t I = 0; I < FileFormatCount(); ++I) {
        const TIEFileFormatInfo* Entry = FileFormatAt(I);
        // Without an extension the name built below would be just "a.", which matches no format.
        if (!Entry->InternalFormat || Entry->Extensions.empty())
            continue;
        SCOPED_TRACE(Entry->FullName);
        EXPECT_EQ(IsKnownFileExtension("a." + FileFormatExtension(Entry->FileType, 0)),
                  Entry->ReadFunction != nullptr);
    }
    EXPECT_EQ(FindFileFormat(ioPS)->ReadFunction, nullptr);
    EXPECT_EQ(FindFileFormat(ioPDF)->ReadFunction, nullptr);
    // The opposite case: a listed format that has no writer.
    EXPECT_EQ(FindFileFormat(ioCUR)->WriteFunction, nullptr);
}

TEST_F(FormatRegistry, GifIsReadableOnlyWhileItsLzwDecoderIsInstalled)
{
    // The coder slots are cleared before the update, which takes the entry's reader and writer
    // from what is installed at that moment.
    DefGifLzwDecompress = nullptr;
    DefGifLzwCompress = nullptr;
    UpdateGifFormatEntry();
    EXPECT_EQ(FindFileFormat(ioGIF)->ReadFunction, nullptr);
    EXPECT_EQ(FindFileFormat(ioGIF)->WriteFunction, nullptr);
    EXPECT_FALSE(IsKnownFileExtension("a.gif"));
}

TEST_F(FormatRegistry, DetectsTheFormatsItKnowsByTheirLeadingBytes)
{
    // A plain PCX start has just two telling bytes, so version and length count too. Version 5 in
    // 129 bytes passes; version 6, or one byte less, does not.
    std::vector<uint8_t> Pcx = {10, 5};
    Pcx.resize(129, 0);
    std::vector<uint8_t> PcxBadVersion = Pcx;
    PcxBadVersion[1] = 6;
    std::vector<uint8_t> PcxTooShort = Pcx;
    PcxTooShort.resize(128);

    // Several cases come in pairs around a limit: a GIF needs 14 bytes and a BMP 15, and the JPEG
    // start mark is found 149 bytes in but not 150. A change to one of these limits breaks one
    // case of its pair.
    const struct {
        const char* Name;
        std::vector<uint8_t> Content;
        int32_t FileType;
    } Cases[] = {
        {"JPEG stream header", Bytes(std::string("JFIF\0", 5), 13), ioJPEG},
        {"JPEG stream header, too short", Bytes(std::string("JFIF\0", 5), 12), ioUnknown},
        {"GIF", Bytes("GIF89a", 14), ioGIF},
        {"GIF, too short", Bytes("GIF89a", 13), ioUnknown},
        {"PCX2 stream header", Bytes(std::string("PCX2\0", 5), 13), ioPCX},
        {"old PCX stream header", Bytes(std::string("PCX\0", 4), 5), ioPCX},
        {"BMP", BmpStart, ioBMP},
        {"BMP, too short", Bytes("BM", 14, 0), ioUnknown},
        {"plain PCX", Pcx, ioPCX},
        {"plain PCX, unknown version", PcxBadVersion, ioUnknown},
        {"plain PCX, too short", PcxTooShort, ioUnknown},
        {"TIFF stream header", Bytes(std::string("TIFF\0", 5), 13), ioTIFF},
        {"AVI", Bytes(std::string("RIFF\x10\0\0\0AVI LIST", 16)), ioAVI},
        {"RIFF but WAVE", Bytes(std::string("RIFF\x10\0\0\0WAVEfmt ", 16)), ioUnknown},
        {"four bytes", Bytes(std::string("BM\0\0", 4)), ioUnknown},
        {"empty", {}, ioUnknown},
        {"text", Bytes("hello, this is not a picture", 64), ioUnknown},
        {"JPEG start of image", Bytes("\xFF\xD8\xFF\xE0", 64), ioJPEG},
        {"JPEG start of image 149 bytes in", Bytes(std::string(149, ' ') + "\xFF\xD8\xFF", 200), ioJPEG},
        {"JPEG start of image 150 bytes in", Bytes(std::string(150, ' ') + "\xFF\xD8\xFF", 200), ioUnknown},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_EQ(Detect(Case.Content), Case.FileType);
    }
}

TEST_F(FormatRegistry, DetectionStartsAtThePositionAndPutsItBack)
{
    // Four bytes of junk stand before the BMP start, so the answer depends on where detection
    // begins.
    std::vector<uint8_t> Content = Bytes("junk");
    Content.insert(Content.end(), BmpStart.begin(), BmpStart.end());
    TIEMemStream Stream(Content.data(), int64_t(Content.size()));
    EXPECT_EQ(DetectStreamFormat(&Stream), ioUnknown);
    EXPECT_EQ(Stream.GetPosition(), 0);
    Stream.SetPosition(4);
    EXPECT_EQ(DetectStreamFormat(&Stream), ioBMP);
    EXPECT_EQ(Stream.GetPosition(), 4);
    // A null stream gives ioUnknown instead of a failure.
    EXPECT_EQ(DetectStreamFormat(nullptr), ioUnknown);
}

TEST_F(FormatRegistry, RegisteredFormatsAreRecognisedByTheirOwnTestAndItsFailureIsSwallowed)
{
    const std::vector<uint8_t> Fake = fake_format::Encode(2, 2, 0);
    // Before registration the same bytes are unknown, so the match that follows comes from the
    // fake's own content test.
    EXPECT_EQ(Detect(Fake), ioUnknown);
    RegisterFileFormat(fake_format::Info());
    EXPECT_EQ(Detect(Fake), fake_format::FileType);

    // A content test that raises ends detection with nothing found.
    UnregisterFileFormat(fake_format::FileType);
    TIEFileFormatInfo Raising = fake_format::Info();
    Raising.TryFunction = [](TStream* Stream, int32_t) -> bool {
        // Moves the stream before raising. Otherwise position 0 at the end would not prove that
        // detection put it back.
        Stream->Seek(3, soFromCurrent);
        throw std::runtime_error("broken test");
    };
    RegisterFileFormat(Raising);
    TIEMemStream Stream(Fake.data(), int64_t(Fake.size()));
    Stream.SetPosition(0);
    EXPECT_EQ(DetectStreamFormat(&Stream), ioUnknown);
    EXPECT_EQ(Stream.GetPosition(), 0);
}

// A content test that fails for the program's own reason (memory run out,
// no descriptor) answers nothing about the data: detection raises that
// failure, the stream put back, instead of "no format", which would have
// the file called no picture; and so do the file roads and the parameters
// read that detect first.
TEST_F(FormatRegistry, AContentTestThatFailsForTheProgramsReasonIsNeverNoFormat)
{
    // Static, so the lambda below can use it without a capture while the loop changes the failure
    // it raises.
    static std::exception_ptr Failure;
    TIEFileFormatInfo Starving = fake_format::Info();
    // This extension matches no file in the test, and the file written below has none, so
    // detection has to run the content test.
    Starving.Extensions = "FAKX";
    Starving.TryFunction = [](TStream* Stream, int32_t) -> bool {
        Stream->Seek(3, soFromCurrent);
        std::rethrow_exception(Failure);
    };
    RegisterFileFormat(Starving);
    ScratchDir Dir;
    const std::vector<uint8_t> Fake = fake_format::Encode(2, 2, 0);
    WriteFile(Dir / "noext", Fake);
    // An ordinary runtime_error is swallowed, as the test before shows. These two kinds must come
    // through.
    const struct {
        const char* Name;
        std::exception_ptr Raised;
    } Cases[] = {
        {"memory run out", std::make_exception_ptr(std::bad_alloc())},
        {"no descriptor left", std::make_exception_ptr(EInOutError("open", EMFILE))},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Failure = Case.Raised;
        TIEMemStream Stream(Fake.data(), int64_t(Fake.size()));
        Stream.SetPosition(0);
        EXPECT_ANY_THROW(DetectStreamFormat(&Stream));
        // The content test had moved three bytes ahead, so the position must be restored on the
        // raising path too.
        EXPECT_EQ(Stream.GetPosition(), 0);
        EXPECT_ANY_THROW(DetectFileFormat(Dir / "noext", false));
        EXPECT_ANY_THROW(IsReadablePictureFile(Dir / "noext"));
        // The parameters read raises it too, the type unknown.
        TVevuzIzIO IO(nullptr);
        EXPECT_ANY_THROW(IO.ParamsFromFile(Dir / "noext"));
        EXPECT_EQ(IO.Params->FileType, ioUnknown);
        // A load keeps it as the program's failure, the bitmap empty.
        IO.ProgramFailure = nullptr;
        // Unlike the parameters read, the load does not throw. A caller learns of the failure from
        // Aborting and ProgramFailure.
        IO.LoadFromFileAuto(Dir / "noext");
        EXPECT_TRUE(IO.Aborting);
        ASSERT_TRUE(IO.ProgramFailure);
        EXPECT_TRUE(IsProgramFailure(IO.ProgramFailure));
        EXPECT_TRUE(IO.IEBitmap->IsEmpty());
    }
    // Without this the static would keep the last exception alive after the test.
    Failure = nullptr;
}

TEST_F(FormatRegistry, DetectsFilesByContentAndChecksTheExtensionWhenAsked)
{
    ScratchDir Dir;
    WriteFile(Dir / "a.bmp", BmpStart);
    WriteFile(Dir / "b.jpg", BmpStart);
    WriteFile(Dir / "noext", BmpStart);
    // BMP content under a registered extension: the answer shows which of the two wins.
    WriteFile(Dir / "c.fak", BmpStart);
    // Same bytes as e.tif below, so the extension alone makes the difference between camera raw
    // and TIFF.
    WriteFile(Dir / "d.nef", Bytes(std::string("TIFF\0", 5), 13));
    WriteFile(Dir / "e.tif", Bytes(std::string("TIFF\0", 5), 13));
    WriteFile(Dir / "f.bmp", Bytes("nothing we know", 40));
    RegisterFileFormat(fake_format::Info());

    // Plain is the answer from content alone or a deciding extension; Verified is the answer when
    // the extension must agree as well.
    const struct {
        const char* Name;
        int32_t Plain;
        int32_t Verified;
    } Cases[] = {
        {"a.bmp", ioBMP, ioBMP},
        {"b.jpg", ioBMP, ioUnknown},          // the content disagrees with the extension
        {"noext", ioBMP, ioUnknown},          // nothing to agree with
        {"c.fak", fake_format::FileType, fake_format::FileType},  // a registered format's extension decides
        {"d.nef", ioRAW, ioRAW},              // TIFF-structured camera raw
        {"e.tif", ioTIFF, ioTIFF},
        {"f.bmp", ioUnknown, ioUnknown},
        {"missing.bmp", ioUnknown, ioUnknown},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_EQ(DetectFileFormat(Dir / Case.Name, false), Case.Plain);
        EXPECT_EQ(DetectFileFormat(Dir / Case.Name, true), Case.Verified);
    }
    EXPECT_EQ(DetectFileFormat("", false), ioUnknown);
    EXPECT_EQ(DetectFileFormat(Dir.Path(), false), ioUnknown);  // a folder is no file
}

TEST_F(FormatRegistry, CountsImagesByExtension)
{
    ScratchDir Dir;
    WriteFile(Dir / "a.bmp", BmpStart);
    WriteFile(Dir / "a.fak", fake_format::Encode(1, 1, 0));
    RegisterFileFormat(fake_format::Info());

    EXPECT_EQ(ImageCountOfFile(Dir / "a.bmp"), 1);
    EXPECT_EQ(ImageCountOfFile(Dir / "a.fak"), 1);
    // The file does not exist, and the answer is 0 instead of an exception.
    EXPECT_EQ(ImageCountOfFile(Dir / "clip.avi"), 0);  // no such video
    // Missing files are treated differently by format: the GIF count is 0, while the TIFF, DCX and
    // ICO counts raise EFOpenError. Callers have to be ready for both.
    EXPECT_EQ(GifFrameCountOfFile(Dir / "missing.gif"), 0);
    EXPECT_THROW(TiffPageCountOfFile(Dir / "missing.tif"), EFOpenError);
    EXPECT_THROW(DcxPageCountOfFile(Dir / "missing.dcx"), EFOpenError);
    EXPECT_THROW(IcoImageCountOfFile(Dir / "missing.ico"), EFOpenError);
}

TEST(IOModuleStartup, SetsTheLibraryWideSwitchesAndInstallsTheTiffLzwCoders)
{
    // Each variable gets a value other than its start-up value, so one that the start-up forgets
    // to set fails its check below.
    IETempDirectory = "/elsewhere";
    IOLogFileName = "/tmp/log.txt";
    ColorManagement = true;
    UseCmykProfile = false;
    QuantizerMethod = 1;
    NeuQuantQuality = 50;
    DefRelativeOrigin = true;
    MetafileMaxSize = 10;
    DefTiffLzwDecompress = nullptr;
    DefTiffLzwCompress = nullptr;
    // The row converter is a slot like the two coders, and the start-up has to fill it again.
    DefConvertPixelRow = nullptr;

    VevuzIzIOStaticInit();

    EXPECT_EQ(IETempDirectory, "");
    EXPECT_EQ(IOLogFileName, "");
    EXPECT_FALSE(ColorManagement);
    EXPECT_TRUE(UseCmykProfile);
    EXPECT_EQ(QuantizerMethod, -1);
    EXPECT_EQ(NeuQuantQuality, -1);
    EXPECT_FALSE(DefRelativeOrigin);
    EXPECT_EQ(MetafileMaxSize, 8000);
    EXPECT_EQ(DefTiffLzwDecompress, &TiffLzwDecode);
    EXPECT_EQ(DefTiffLzwCompress, &TiffLzwEncode);
    EXPECT_EQ(DefConvertPixelRow, &ConvertPixelRow);
    // New parameter objects take the installed coders.
    TIOParamsVals Params(nullptr);
    EXPECT_EQ(Params.TiffLzwDecompress, &TiffLzwDecode);
}

TEST(IOModuleStartup, CleanupEmptiesTheRegistryAndAStartUpFillsItAgain)
{
    VevuzIzIOStaticInit();
    RegisterFileFormat(fake_format::Info());
    TIOParamsVals Params(nullptr);
    Params.FileType = ioBMP;
    Params.BmpVersion = 1;
    // The format name is looked up in the registry and the version comes from Params, where
    // BmpVersion 1 stands for ver.3.
    EXPECT_EQ(ParamsFormatDescription(Params), "Windows Bitmap (BMP) ver.3");

    VevuzIzIOStaticCleanup();
    EXPECT_EQ(FileFormatCount(), 0);
    EXPECT_EQ(FindFileFormatByExtension("bmp"), nullptr);
    // With the registry empty the name part is blank, but the call still works and keeps the
    // version.
    EXPECT_EQ(ParamsFormatDescription(Params), " ver.3");

    VevuzIzIOStaticInit();
    // Not 27 or 52: the start-up neither brings the fake back nor lists the built-in formats
    // twice.
    EXPECT_EQ(FileFormatCount(), 26);  // with HD Photo
    EXPECT_EQ(FindFileFormat(fake_format::FileType), nullptr);
    EXPECT_EQ(ParamsFormatDescription(Params), "Windows Bitmap (BMP) ver.3");
}

// A plug-in's format leaves the registry with it, its lock is deleted and
// its library unloaded, at the clean-up as at a second start-up.
TEST(IOModuleStartup, PluginListIsCreatedEmptyAndFreeingItTakesOutEveryPluginFormat)
{
    VevuzIzIOStaticInit();
    ASSERT_NE(IOPlugins, nullptr);
    EXPECT_TRUE(IOPlugins->empty());

    // The unload callbacks hold a reference to this local, so each plug-in must be freed before
    // the test returns.
    int32_t Unloads = 0;
    // Registers the format and adds a plug-in with the same FileType. That shared number is what
    // lets the freeing code find the entry to remove.
    const auto AddPlugin = [&] {
        RegisterFileFormat(fake_format::Info());
        auto Plugin = std::make_unique<TIEIOPlugin>();
        Plugin->FileType = fake_format::FileType;
        Plugin->Lock = std::make_unique<TCriticalSection>();
        Plugin->UnloadLibrary = [&] { ++Unloads; };
        IOPlugins->push_back(std::move(Plugin));
    };

    AddPlugin();
    // Empties the list but keeps it, so plug-ins can be added again. Built-in formats stay
    // registered.
    FreePlugins();
    EXPECT_TRUE(IOPlugins->empty());
    EXPECT_EQ(FindFileFormat(fake_format::FileType), nullptr);
    EXPECT_NE(FindFileFormat(ioBMP), nullptr);
    EXPECT_EQ(Unloads, 1);

    AddPlugin();
    VevuzIzIOStaticInit();
    EXPECT_TRUE(IOPlugins->empty());
    // The second start-up freed the plug-in itself. Without that its library would stay loaded and
    // its format listed.
    EXPECT_EQ(Unloads, 2);

    AddPlugin();
    VevuzIzIOStaticCleanup();
    // The clean-up deletes the list as well, where FreePlugins just empties it.
    EXPECT_EQ(IOPlugins, nullptr);
    EXPECT_EQ(Unloads, 3);
    FreePlugins();  // no list: nothing to do

    // Leaves the module started, with an empty list, for whatever runs next in the process.
    VevuzIzIOStaticInit();
    ASSERT_NE(IOPlugins, nullptr);
    EXPECT_TRUE(IOPlugins->empty());
    EXPECT_EQ(FindFileFormat(fake_format::FileType), nullptr);
}
