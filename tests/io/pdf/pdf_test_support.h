#pragma once

// Shared by the PDF tests: pictures made by the test, a fixed clock, a
// scratch folder, and the peer tools (qpdf, poppler, ghostscript, mupdf).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "io/pdf/pdf_document.h"
#include "tests/peer_tools.h"

namespace pdftest {

inline TIEPdfDateTime FixedClock() { return {2024, 3, 5, 7, 8, 9}; }

// Fixes the clock of every document made while it lives.
struct FixedClockScope {
    FixedClockScope() : Saved(DefPdfClock) { DefPdfClock = FixedClock; }
    ~FixedClockScope() { DefPdfClock = Saved; }
    TIEPdfClockProc Saved;
};

inline std::string ToString(TMemoryStream& Stream)
{
    return std::string(static_cast<const char*>(Stream.Memory()), size_t(Stream.GetSize()));
}

// A 1-bit picture with a pattern that no run-length or fax coder can pass
// by chance: a diagonal, a frame and a block of stripes.
inline std::unique_ptr<TIEBitmap> BilevelPicture(int32_t W, int32_t H)
{
    auto B = std::make_unique<TIEBitmap>(W, H, ie1g);
    for (int32_t Y = 0; Y < H; ++Y) {
        uint8_t* Row = B->GetScanline(Y);
        for (int32_t X = 0; X < W; ++X) {
            const bool Black = X == Y || X == 0 || Y == 0 || X == W - 1 || Y == H - 1 ||
                               (X > W / 2 && Y > H / 2 && (X / 3 + Y) % 4 == 0);
            if (!Black)
                Row[X / 8] |= uint8_t(0x80 >> (X % 8));
            else
                Row[X / 8] &= uint8_t(~(0x80 >> (X % 8)));
        }
    }
    return B;
}

// A colour picture whose pixel (X, Y) is Pixel(X, Y) = {red, green, blue}.
template <typename PixelFunction>
std::unique_ptr<TIEBitmap> PictureOf(int32_t W, int32_t H, PixelFunction Pixel)
{
    auto B = std::make_unique<TIEBitmap>(W, H, ie24RGB);
    for (int32_t Y = 0; Y < H; ++Y) {
        uint8_t* Row = B->GetScanline(Y);
        for (int32_t X = 0; X < W; ++X) {
            const std::array<int32_t, 3> Rgb = Pixel(X, Y);
            Row[X * 3 + 2] = uint8_t(Rgb[0]), Row[X * 3 + 1] = uint8_t(Rgb[1]), Row[X * 3] = uint8_t(Rgb[2]);
        }
    }
    return B;
}

// Gradients in each channel, a wrapping red ramp and a flat area.
inline std::unique_ptr<TIEBitmap> ColourPicture(int32_t W, int32_t H)
{
    return PictureOf(W, H, [=](int32_t X, int32_t Y) -> std::array<int32_t, 3> {
        if (X < W / 4)
            return {90, 30, 200};
        return {((X + Y) * 7) & 255, Y * 255 / (H > 1 ? H - 1 : 1), X * 255 / (W > 1 ? W - 1 : 1)};
    });
}

// Smooth gradients only, like a photograph: what JPEG codes well.
inline std::unique_ptr<TIEBitmap> PhotoPicture(int32_t W, int32_t H)
{
    return PictureOf(W, H, [=](int32_t X, int32_t Y) -> std::array<int32_t, 3> {
        return {X * 255 / W, Y * 255 / H, (X + Y) * 255 / (W + H)};
    });
}

using peer::HaveTool;
using peer::ReadFileText;
using peer::RunTool;
using peer::WriteFileBytes;

// qpdf's verdict on a PDF file: no complaint about its syntax or its
// streams. Without qpdf the test fails under CI and is skipped elsewhere.
inline void ExpectQpdfAccepts(const std::string& File)
{
    REQUIRE_PEER_TOOL("qpdf");
    int Status = -1;
    const std::string Out = RunTool("qpdf --check '" + File + "'", &Status);
    EXPECT_EQ(Status, 0) << Out;
    EXPECT_NE(Out.find("No syntax or stream encoding errors found"), std::string::npos) << Out;
}

// A scratch folder removed at the end of the test.
class ScratchDir {
public:
    ScratchDir()
    {
        char Template[] = "/tmp/quire-pdf-XXXXXX";
        if (mkdtemp(Template))
            FPath = Template;
    }
    // QUIRE_KEEP_SCRATCH=1 keeps the folder for a look at what was written.
    ~ScratchDir()
    {
        std::error_code Ignored;
        if (!FPath.empty() && !std::getenv("QUIRE_KEEP_SCRATCH"))
            std::filesystem::remove_all(FPath, Ignored);
    }
    std::string operator/(const std::string& Name) const { return FPath + "/" + Name; }
    const std::string& Path() const { return FPath; }
    // Names of the files in the folder.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> Names;
        for (const auto& Entry : std::filesystem::directory_iterator(FPath))
            Names.push_back(Entry.path().filename().string());
        return Names;
    }

private:
    std::string FPath;
};

// While it lives, no file of the process grows past Bytes: a write beyond
// fails (EFBIG) instead of raising SIGXFSZ. Works for root and for everyone
// else, as lowering a limit needs no privilege.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t Bytes)
    {
        getrlimit(RLIMIT_FSIZE, &FSaved);
        FSavedSignal = signal(SIGXFSZ, SIG_IGN);
        rlimit Limit = FSaved;
        Limit.rlim_cur = Bytes;
        FActive = setrlimit(RLIMIT_FSIZE, &Limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FSaved);
        signal(SIGXFSZ, FSavedSignal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Active() const { return FActive; }

private:
    rlimit FSaved{};
    sighandler_t FSavedSignal = SIG_DFL;
    bool FActive = false;
};

// Makes a folder refuse new names, removals and renames until it is
// destroyed. Root ignores permission bits, so root gets the immutable
// attribute instead of mode 0555; Active() is false where neither can be
// had (a file system without the attribute).
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::string& Folder) : FFolder(Folder)
    {
        if (geteuid() != 0) {
            FChmod = chmod(Folder.c_str(), 0555) == 0;
            return;
        }
        FHandle = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int Flags = 0;
        if (FHandle >= 0 && ioctl(FHandle, FS_IOC_GETFLAGS, &Flags) == 0) {
            FFlags = Flags;
            Flags |= FS_IMMUTABLE_FL;
            FImmutable = ioctl(FHandle, FS_IOC_SETFLAGS, &Flags) == 0;
        }
    }
    ~ReadOnlyFolder()
    {
        if (FChmod)
            chmod(FFolder.c_str(), 0755);
        if (FImmutable)
            ioctl(FHandle, FS_IOC_SETFLAGS, &FFlags);
        if (FHandle >= 0)
            close(FHandle);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool Active() const { return FChmod || FImmutable; }

private:
    std::string FFolder;
    int FHandle = -1;
    int FFlags = 0;
    bool FChmod = false, FImmutable = false;
};

// The same for a document held in memory.
inline void ExpectQpdfAcceptsBytes(const std::string& Pdf)
{
    REQUIRE_PEER_TOOL("qpdf");
    ScratchDir Dir;
    WriteFileBytes(Dir / "check.pdf", Pdf);
    ExpectQpdfAccepts(Dir / "check.pdf");
}

// A binary PNM (P4, P5 or P6) as its header values and samples; a P4 is
// unpacked to one byte per pixel, 0 white and 1 black as PBM says.
struct Pnm {
    std::string Magic;
    int32_t Width = 0, Height = 0;
    std::vector<uint8_t> Samples;
};

inline Pnm ReadPnm(const std::string& Name)
{
    Pnm P;
    const std::string File = ReadFileText(Name);
    // Header fields are separated by white space; '#' starts a comment
    // (ghostscript writes one).
    size_t Pos = 0;
    auto Field = [&]() {
        for (;;) {
            while (Pos < File.size() && std::isspace(uint8_t(File[Pos])))
                ++Pos;
            if (Pos < File.size() && File[Pos] == '#') {
                Pos = File.find('\n', Pos);
                continue;
            }
            break;
        }
        const size_t Start = Pos;
        while (Pos < File.size() && !std::isspace(uint8_t(File[Pos])))
            ++Pos;
        return File.substr(Start, Pos - Start);
    };
    P.Magic = Field();
    P.Width = std::atoi(Field().c_str());
    P.Height = std::atoi(Field().c_str());
    if (P.Magic != "P4")
        Field();  // the largest value
    const std::string Data = Pos < File.size() ? File.substr(Pos + 1) : std::string();
    if (P.Magic == "P4") {
        const size_t RowBytes = size_t(P.Width + 7) / 8;
        for (int32_t Y = 0; Y < P.Height; ++Y)
            for (int32_t X = 0; X < P.Width; ++X) {
                const size_t I = size_t(Y) * RowBytes + size_t(X / 8);
                P.Samples.push_back(I < Data.size() && (uint8_t(Data[I]) & (0x80 >> (X % 8))) ? 1 : 0);
            }
    } else {
        P.Samples.assign(Data.begin(), Data.end());
    }
    return P;
}

// Renders page N (from 1) of File with a PDF renderer ("pdftoppm", "gs" or
// "mutool") at Dpi into OutBase plus ".pgm" (grey, when Grey) or ".ppm"
// (RGB). Empty Magic when the renderer is not installed (the test fails
// under CI, else is skipped); a renderer that fails is a test failure.
inline Pnm RenderPage(const std::string& Renderer, const std::string& File, int32_t N, bool Grey, int32_t Dpi,
                      const std::string& OutBase)
{
    if (!PEER_TOOLS_PRESENT(Renderer))
        return {};
    const std::string Out = OutBase + (Grey ? ".pgm" : ".ppm");
    const std::string Page = std::to_string(N), Resolution = std::to_string(Dpi);
    std::string Command;
    if (Renderer == "pdftoppm")
        Command = "pdftoppm -r " + Resolution + (Grey ? " -gray" : "") + " -f " + Page + " -l " + Page +
                  " -singlefile '" + File + "' '" + OutBase + "'";
    else if (Renderer == "gs")
        Command = "gs -q -dSAFER -dNOPAUSE -dBATCH -r" + Resolution + " -dFirstPage=" + Page + " -dLastPage=" +
                  Page + " -sDEVICE=" + (Grey ? "pgmraw" : "ppmraw") + " -o '" + Out + "' '" + File + "'";
    else
        Command = "mutool draw -q -r " + Resolution + (Grey ? " -c gray" : " -c rgb") + " -o '" + Out + "' '" +
                  File + "' " + Page;
    int Status = -1;
    const std::string Log = RunTool(Command, &Status);
    EXPECT_EQ(Status, 0) << Command << "\n" << Log;
    return ReadPnm(Out);
}

// Each pixel of Samples (Channels bytes per pixel, Width wide) repeated
// Scale times across and down.
inline std::vector<uint8_t> Enlarge(const std::vector<uint8_t>& Samples, int32_t Width, int32_t Channels,
                                    int32_t Scale)
{
    if (Scale == 1 || Width == 0)
        return Samples;
    const size_t RowBytes = size_t(Width) * size_t(Channels);
    std::vector<uint8_t> Out;
    for (size_t Row = 0; Row < Samples.size() / RowBytes; ++Row)
        for (int32_t Down = 0; Down < Scale; ++Down)
            for (int32_t X = 0; X < Width; ++X)
                for (int32_t Across = 0; Across < Scale; ++Across)
                    Out.insert(Out.end(), Samples.begin() + std::ptrdiff_t(Row * RowBytes + size_t(X * Channels)),
                               Samples.begin() + std::ptrdiff_t(Row * RowBytes + size_t((X + 1) * Channels)));
    return Out;
}

// The grey samples (0 black, 255 white) of a 1-bit picture.
inline std::vector<uint8_t> GreySamples(TIEBitmap& B)
{
    std::vector<uint8_t> Out;
    for (int32_t Y = 0; Y < B.GetHeight(); ++Y) {
        const uint8_t* Row = B.GetScanline(Y);
        for (int32_t X = 0; X < B.GetWidth(); ++X)
            Out.push_back((Row[X / 8] & (0x80 >> (X % 8))) ? 255 : 0);
    }
    return Out;
}

// The red, green, blue samples of a colour picture.
inline std::vector<uint8_t> RgbSamples(TIEBitmap& B)
{
    std::vector<uint8_t> Out;
    for (int32_t Y = 0; Y < B.GetHeight(); ++Y) {
        const uint8_t* Row = B.GetScanline(Y);
        for (int32_t X = 0; X < B.GetWidth(); ++X) {
            Out.push_back(Row[X * 3 + 2]);
            Out.push_back(Row[X * 3 + 1]);
            Out.push_back(Row[X * 3]);
        }
    }
    return Out;
}

// The picture as a page shows it: 24-bit colour, a transparent picture
// merged over the white paper by its alpha (colour x alpha + white x the
// rest, rounded), with no alpha left.
inline std::unique_ptr<TIEBitmap> OnWhitePaper(TIEBitmap& Picture)
{
    auto Page = std::make_unique<TIEBitmap>();
    Page->Assign(&Picture);
    EXPECT_TRUE(Page->SetPixelFormat(ie24RGB));
    if (Page->HasAlphaChannel()) {
        TIEBitmap& Alpha = *Page->GetAlphaChannel();
        for (int32_t Y = 0; Y < Page->GetHeight(); ++Y)
            for (int32_t X = 0; X < Page->GetWidth(); ++X) {
                uint8_t* P = Page->GetScanline(Y) + X * 3;
                const int A = Alpha.GetScanline(Y)[X];
                for (int C = 0; C < 3; ++C)
                    P[C] = uint8_t((P[C] * A + 255 * (255 - A) + 127) / 255);
            }
        Page->RemoveAlphaChannel(false, 0);
    }
    return Page;
}

// ---- Panoramas: pictures with a side longer than a JPEG file can have

// The colour of the block of 4096 x 4096 pixels that (X, Y) lies in, each
// block its own: a picture of them stays small in run-length coded files
// however large it is, and a pixel read back tells where it was.
inline std::array<uint8_t, 3> BlockColour(int32_t X, int32_t Y)
{
    const int32_t Across = X >> 12, Down = Y >> 12;
    return {uint8_t(40 + Across * 13), uint8_t(230 - Down * 13), uint8_t((Across * 5 + Down * 3) * 7)};
}

// A W x H colour picture of BlockColour, its pixels in a temporary file
// when InFile, else in memory.
inline std::unique_ptr<TIEBitmap> BlockPicture(int32_t W, int32_t H, bool InFile = false)
{
    auto B = std::make_unique<TIEBitmap>();
    if (InFile)
        B->MinFileSize = 0;
    B->Allocate(W, H, ie24RGB);
    for (int32_t Y = 0; Y < H; ++Y) {
        uint8_t* Row = B->GetScanline(Y);
        for (int32_t X = 0; X < W; ++X) {
            const std::array<uint8_t, 3> Rgb = BlockColour(X, Y);
            Row[X * 3 + 2] = Rgb[0], Row[X * 3 + 1] = Rgb[1], Row[X * 3] = Rgb[2];
        }
    }
    return B;
}

// Points of a W x H picture worth reading back: its corners, the block
// edges next to them and to the middle, and the columns and rows on either
// side of the longest side a JPEG file can have.
inline std::vector<std::array<int32_t, 2>> TellingPoints(int32_t W, int32_t H)
{
    std::vector<std::array<int32_t, 2>> Points;
    for (const int32_t X : {0, 4095, 4096, W / 2, 65499, 65500, W - 1})
        for (const int32_t Y : {0, 4095, 4096, H / 2, 65499, 65500, H - 1})
            if (X >= 0 && X < W && Y >= 0 && Y < H)
                Points.push_back({X, Y});
    return Points;
}

// One image of `pdfimages -list`.
struct ListedImage {
    int32_t Page = 0, Width = 0, Height = 0;
    std::string Colour, Encoding;  // "rgb", "gray"...; "jpeg", "image" (uncompressed or a plain filter)...
};

inline std::vector<ListedImage> ListImages(const std::string& File)
{
    std::vector<ListedImage> Images;
    std::istringstream Lines(RunTool("pdfimages -list '" + File + "'"));
    std::string Line;
    while (std::getline(Lines, Line)) {
        std::istringstream Fields(Line);
        ListedImage I;
        std::string Number, Type, Components, Bits;
        if (Fields >> I.Page >> Number >> Type >> I.Width >> I.Height >> I.Colour >> Components >> Bits >> I.Encoding)
            Images.push_back(I);
    }
    return Images;
}

// A binary PPM (P6, 8-bit samples) that pdfimages wrote: its size and the
// pixels at Points, read where they lie without loading the rest.
struct PpmPoints {
    int32_t Width = 0, Height = 0;
    std::vector<std::array<uint8_t, 3>> Pixels;
};

inline PpmPoints ReadPpmPoints(const std::string& Name, const std::vector<std::array<int32_t, 2>>& Points)
{
    PpmPoints P;
    std::ifstream In(Name, std::ios::binary);
    std::string Magic;
    int32_t MaxValue = 0;
    In >> Magic >> P.Width >> P.Height >> MaxValue;
    In.get();  // the one white-space character before the samples
    if (!In || Magic != "P6" || MaxValue != 255)
        return {};
    const std::streamoff Start = In.tellg();
    for (const auto& [X, Y] : Points) {
        std::array<uint8_t, 3> Rgb{};
        In.seekg(Start + (std::streamoff(Y) * P.Width + X) * 3);
        In.read(reinterpret_cast<char*>(Rgb.data()), 3);
        P.Pixels.push_back(In ? Rgb : std::array<uint8_t, 3>{});
    }
    return P;
}

// Page N's image of File as pdfimages extracts it (its samples as the page
// holds them), read at Points; an empty result when it is not a PPM.
inline PpmPoints ExtractedImagePoints(const std::string& File, int32_t N, const std::string& OutBase,
                                      const std::vector<std::array<int32_t, 2>>& Points)
{
    const std::string Page = std::to_string(N);
    int Status = -1;
    const std::string Log =
        RunTool("pdfimages -f " + Page + " -l " + Page + " '" + File + "' '" + OutBase + "'", &Status);
    EXPECT_EQ(Status, 0) << Log;
    PpmPoints P = ReadPpmPoints(OutBase + "-000.ppm", Points);
    std::filesystem::remove(OutBase + "-000.ppm");
    return P;
}

// A document of three pages, JPEG pages around an uncompressed colour page
// of a W x H BlockPicture: qpdf accepts it, and the middle page's pixels
// read back at the TellingPoints are the picture's. OutBase: where the page
// is extracted to.
inline void ExpectPanoramaBetweenJpegPages(const std::string& File, int32_t W, int32_t H,
                                           const std::string& OutBase)
{
    ExpectQpdfAccepts(File);
    const std::vector<ListedImage> Images = ListImages(File);
    ASSERT_EQ(Images.size(), 3u);
    for (int32_t Page = 1; Page <= 3; ++Page)
        EXPECT_EQ(Images[size_t(Page - 1)].Page, Page);
    EXPECT_EQ(Images[0].Encoding, "jpeg");
    EXPECT_EQ(Images[2].Encoding, "jpeg");
    EXPECT_EQ(Images[1].Encoding, "image");
    EXPECT_EQ(Images[1].Colour, "rgb");
    EXPECT_EQ(Images[1].Width, W);
    EXPECT_EQ(Images[1].Height, H);

    const auto Points = TellingPoints(W, H);
    const PpmPoints Read = ExtractedImagePoints(File, 2, OutBase, Points);
    ASSERT_EQ(Read.Width, W);
    ASSERT_EQ(Read.Height, H);
    for (size_t I = 0; I < Points.size(); ++I)
        EXPECT_EQ(Read.Pixels[I], BlockColour(Points[I][0], Points[I][1]))
            << "at " << Points[I][0] << ", " << Points[I][1];
}

}  // namespace pdftest
