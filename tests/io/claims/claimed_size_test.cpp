// Whatever a file's header claims, a file under a megabyte is read or
// refused within ten seconds of processor time and 256 MB (the decoding
// program's time and memory included), and nothing stays held after. Small
// good files of every format are made here, their size fields patched to
// huge claims or their data cut; small files that truly hold huge pictures
// are read within the same memory, in time that follows their pixels (a
// metafile whose every record covers the picture within the drawing limit
// the library gives it, or refused past it). Each
// is read in a process of its own (this program started afresh) along the
// program's roads: the conversion's load by content, the grid's thumbnail
// read, the parameters read, and the page: the load, the page added to a
// PDF by the library's writer and the document written. That process
// measures itself; this one keeps a watchdog on it, which only catches a
// read that never ends.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/streams/iestreams.h"
#include "io/component/vevuzizio.h"
#include "io/pdf/pdf_page_image.h"
#include "io/metafile/metafile_reader.h"
#include "io/registry/io_globals.h"
#include "tests/codecs/dicom/dicom_test_support.h"
#include "tests/codecs/raw/raw_test_support.h"
#include "tests/io/claims/claim_probe.h"
#include "tests/io/claims/crafted_files.h"
#include "tests/io/claims/huge_pictures.h"
#include "tests/io/metafile/metafile_fixtures.h"
#include "tests/peer_tools.h"
#include "tests/platform/system/scratch_dir.h"
#include "tests/views/vector/vect_test_support.h"
#include "views/grid/iemview.h"
#include "views/imageview/vevuzizview.h"
#include "views/imageview/view_layers_file.h"
#include "views/layers/ielayer.h"
#include "views/vector/ievect.h"

extern char** environ;

namespace {

using crafted::Bytes;
using crafted::TWord;

// Processor time of one read (this process's threads and the decoding
// program's), and what a true picture may take beyond it per pixel.
constexpr double CpuSecondsAllowed = 10.0;
constexpr double CpuSecondsPerMegapixel = 0.15;
constexpr int64_t GrowthAllowedKb = 256 * 1024;
// A child whose report stands still this long (and four times a case's
// processor time allowed: pinned to two busy processors, a true huge
// picture's allowed read takes several times its processor time on the
// clock) is taken as hung and killed: no read that ends at all comes near
// it.
constexpr double WatchdogSeconds = 300.0;
constexpr int Parallel = 3;

const char* const Roads[] = {"load", "thumbnail", "parameters", "page"};

// This process's processor time so far, every thread, user and system.
double OwnCpuSeconds()
{
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    auto Seconds = [](const timeval& T) { return double(T.tv_sec) + double(T.tv_usec) / 1e6; };
    return Seconds(Usage.ru_utime) + Seconds(Usage.ru_stime);
}

// ---------------------------------------------------------------------------
// The child: reads a file along one road, as the program does.

// The picture's width as read (0 for none; the parameters' for that road).
int32_t ReadAlong(const std::string& Road, const std::string& File)
{
    if (Road == "load") {
        TIEBitmap Bitmap;
        auto IO = TVevuzIzIO::CreateForBitmap(&Bitmap);
        IO->LoadFromFileAuto(File);
        return Bitmap.GetWidth();
    } else if (Road == "thumbnail") {
        TVevuzIzMView::TPreparedLoad Load;
        Load.FileName = File;
        Load.Settings.StoreType = ietThumb;
        Load.Settings.ThumbWidth = 80;
        Load.Settings.ThumbHeight = 80;
        Load.IO = std::make_unique<TVevuzIzIO>(nullptr);
        TVevuzIzMView::PrepareLoad(Load);
        return Load.Loaded ? Load.PictureWidth : 0;
    }
    if (Road == "page") {
        // The library's page road: the picture loaded, then added to a PDF
        // as the program codes its pages (DCT for colour, fax for bilevel),
        // and the document written.
        const char* Pdf = std::getenv("QUIRE_CLAIM_PDF");
        TIEBitmap Bitmap;
        auto IO = TVevuzIzIO::CreateForBitmap(&Bitmap);
        IO->CreatePdfFile(Pdf);
        IO->LoadFromFileAuto(File);
        IO->Params->PdfCompression = iepdfDct;
        IO->AddPdfPage();
        const int32_t Width = IO->Aborting ? 0 : Bitmap.GetWidth();
        IO->ClosePdfFile();
        return Width;
    }
    TIEBitmap Bitmap;
    auto IO = TVevuzIzIO::CreateForBitmap(&Bitmap);
    IO->ParamsFromFile(File);
    return IO->Params->Width;
}

// Run by the parent only: the good file of a format read first along every
// road (the libraries loaded, the decoding program started, caches filled),
// then each crafted file of the list, measured road by road. Each road's
// start is reported before it runs, so that a road that never ends is known.
TEST(ClaimedSize, DISABLED_Reader)
{
    const char* Good = std::getenv("QUIRE_CLAIM_GOOD");
    const char* List = std::getenv("QUIRE_CLAIM_FILES");
    const char* Report = std::getenv("QUIRE_CLAIM_REPORT");
    ASSERT_TRUE(Good && List && Report);
    std::ofstream Out(Report);
    for (const char* Road : Roads) {
        int32_t Width = 0;
        try {
            Width = ReadAlong(Road, Good);
        } catch (...) {
        }
        Out << "good 0 " << Road << ' ' << Width << '\n';
    }
    std::ifstream Files(List);
    std::string File;
    for (int Index = 0; std::getline(Files, File); ++Index)
        for (const char* Road : Roads) {
            Out << "begin " << Index << ' ' << Road << '\n' << std::flush;
            claim_probe::ResetPeak();
            const int64_t Base = claim_probe::StatusKb("self", "VmRSS");
            const int64_t ShmemBase = claim_probe::StatusKb("self", "RssShmem");
            const int64_t MemoryFilesBase = claim_probe::MemoryFileBytes();
            claim_probe::TChildSampler Children;
            const double CpuStart = OwnCpuSeconds();
            int32_t Width = 0;
            try {
                Width = ReadAlong(Road, File);
            } catch (...) {
                // A refusal may raise; only its cost counts here.
            }
            Children.Stop();
            const double Seconds = OwnCpuSeconds() - CpuStart + Children.CpuSeconds();
            const int64_t Growth = claim_probe::StatusKb("self", "VmHWM") - Base;
            Out << "end " << Index << ' ' << Road << ' ' << Seconds << ' ' << Growth << ' ' << Children.GrowthKb()
                << ' ' << (claim_probe::MemoryFileBytes() - MemoryFilesBase) / 1024 << ' '
                << claim_probe::StatusKb("self", "RssShmem") - ShmemBase << ' ' << Width << '\n'
                << std::flush;
        }
}

// ---------------------------------------------------------------------------
// The parent: the files, the children, the verdicts.

// A format's good file and its crafted ones, read by one child.
struct TFormat {
    std::string Name;
    std::string Leaf;  // the files' name, its extension the format's
    Bytes Good;
    std::vector<std::pair<std::string, Bytes>> Crafted;
    // Whether the parameters read gives the picture's size (a file of
    // vector objects has its size only once they are drawn).
    bool SizeFromParameters = true;
    // The pixels of the largest true picture among the files, whose read
    // may take time beyond the allowance for each of them.
    int64_t TruePixels = 0;
    // Processor time the library itself grants the largest true picture
    // beyond that (a metafile's drawing limit).
    double LimitSeconds = 0;
};

// What a tool made of the shared picture; empty when it failed.
Bytes Made(const ScratchDir& Dir, const std::string& Command, const std::string& Out)
{
    std::remove((Dir / Out).c_str());
    if (!peer::RunQuiet("cd '" + Dir.Path() + "' && " + Command))
        return {};
    return peer::ReadFileBytes(Dir / Out);
}

Bytes Convert(const ScratchDir& Dir, const std::string& Options, const std::string& Out)
{
    return Made(Dir, "convert base.ppm " + Options + " " + Out, Out.substr(Out.find(':') + 1));
}

Bytes Video(const ScratchDir& Dir, const std::string& Codec, const std::string& Out)
{
    return Made(Dir,
                "ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=25 -frames:v 3 -c:v " + Codec + " " + Out,
                Out);
}

// A layers file of a 61 x 47 picture and a smaller layer over it.
Bytes LayersFile(const ScratchDir& Dir)
{
    TVevuzIzView View(nullptr);
    View.LockUpdate();
    View.SetBounds(0, 0, 64, 64);
    View.SetOffscreenRendering(true);
    View.GetIEBitmap()->Allocate(crafted::W, crafted::H, ie24RGB);
    View.GetIEBitmap()->Fill(double(0x336699));
    View.UnlockUpdate();
    View.AddLayer();
    View.GetLayer(1)->Bitmap->Allocate(9, 7, ie24RGB);
    View.GetLayer(1)->Bitmap->Fill(double(0xFF0000));
    const std::string File = Dir / "layers.lyr";
    return View.SaveLayersFile(File, LayersCodecRaw) ? peer::ReadFileBytes(File) : Bytes();
}

// A file of layers and vector objects over a 61 x 47 picture.
Bytes VectorFile()
{
    auto View = vect_test::MakeVect(int32_t(crafted::W), int32_t(crafted::H));
    View->AddObjectFrom(vect_test::Common(vokBox, 1));
    View->AddObjectFrom(vect_test::Common(vokEllipse, 2));
    TMemoryStream Block;
    if (!View->WriteAllBlock(Block, LayersCodecRaw))
        return {};
    const uint8_t* P = static_cast<const uint8_t*>(Block.Memory());
    return Bytes(P, P + Block.GetSize());
}

// Small files that truly hold huge pictures, a table easy to extend: each
// maker gives the picture at the size asked. The small one is the format's
// good file; the huge one and its cut copy are read within the same memory
// bound, in time that follows their pixels.
struct TTruePicture {
    const char* Format;
    const char* Leaf;
    uint32_t Width, Height;
    std::function<Bytes(uint32_t Width, uint32_t Height)> Make;
    // The pixels the picture is read at, when not Width x Height (a
    // metafile is drawn held to the library's largest drawing).
    int64_t PixelsRead = 0;
    // The processor time the library grants its drawing, refused past it.
    std::function<double()> LimitSeconds = nullptr;
};

// A metafile of 25,000 ellipses each as large as its frame: every record
// draws over the whole picture. The small good copy, which only shows that
// each road reads a metafile, holds a tenth of them: under the sanitizer on
// a busy machine 25,000 records come near the drawing's own limit even on
// a small frame.
Bytes PageSizedEllipses(uint32_t Width, uint32_t Height)
{
    metafile_fixture::TEmf E;
    E.Brush(metafile_fixture::Rgb(200, 30, 30));
    const int32_t Count = Width >= 10000 ? 25000 : 2500;
    for (int32_t I = 0; I < Count; ++I)
        E.Ellipse(I % 50, I % 40, int32_t(Width) - 1 - I % 30, int32_t(Height) - 1 - I % 20);
    return E.File(int32_t(Width), int32_t(Height));
}

const TTruePicture TruePictures[] = {
    {"true huge PNG, 8-bit grey", "x.png", 30000, 30000,
     [](uint32_t W, uint32_t H) { return hugepic::PngGrey(W, H, true); }},
    {"true huge BMP, coded by runs", "x.bmp", 10000, 10000, hugepic::BmpRle8},
    {"true huge TIFF, one deflate strip", "x.tif", 16000, 16000,
     [](uint32_t W, uint32_t H) { return hugepic::TiffGreyDeflate(W, H, H); }},
    {"true huge GIF", "x.gif", 30000, 30000,
     [](uint32_t W, uint32_t H) { return hugepic::GifTwoHalves(W, H, false); }},
    {"true huge GIF, its lower half transparent", "x.gif", 30000, 30000,
     [](uint32_t W, uint32_t H) { return hugepic::GifTwoHalves(W, H, true); }},
    {"EMF of 25,000 frame-sized ellipses", "x.emf", 40000, 40000, PageSizedEllipses,
     int64_t(MetafileMaxSize) * MetafileMaxSize,
     [] { return double(MetafileDrawLimitMs(25000 + 5, MetafileMaxSize, MetafileMaxSize)) / 1000; }},
};

std::vector<TFormat> MakeFormats(const ScratchDir& Dir)
{
    using namespace crafted;
    std::vector<TFormat> Formats;
    // A format's good file and its liars.
    auto Add = [&](const std::string& Format, const std::string& Leaf, const Bytes& Good,
                   std::vector<std::pair<std::string, Bytes>> Liars) {
        if (Good.empty()) {
            ADD_FAILURE() << Format << ": the good file could not be made";
            return;
        }
        Liars.push_back({"cut at 60%", Cut(Good, 0.6)});
        for (auto& [What, Data] : Liars) {
            EXPECT_NE(Data, Good) << Format << ", " << What << ": the edit found nothing to change";
            EXPECT_LT(Data.size(), size_t(1) << 20) << Format << ", " << What;
        }
        Formats.push_back({Format, Leaf, Good, std::move(Liars)});
    };
    auto Pair = [](const Bytes& Good, TWord Word, uint32_t A, uint32_t B, uint32_t NewA, uint32_t NewB) {
        return Replaced(Good, Word, A, B, NewA, NewB);
    };

    // JPEG: the frame header holds height, width.
    for (const auto& [Format, Options] : std::vector<std::pair<std::string, std::string>>{
             {"JPEG baseline", ""},
             {"JPEG progressive", "-progressive"},
             {"JPEG arithmetic", "-arithmetic"},
             {"JPEG arithmetic progressive", "-arithmetic -progressive"}}) {
        const Bytes Good = Made(Dir, "cjpeg " + Options + " -outfile x.jpg base.ppm", "x.jpg");
        Add(Format, "x.jpg", Good,
            {{"claims 30000 x 30000", Pair(Good, TWord::BE16, H, W, 30000, 30000)},
             {"claims 65500 x 65500", Pair(Good, TWord::BE16, H, W, 65500, 65500)}});
    }
    {
        const Bytes Good = Convert(Dir, "", "png:x.png");
        Add("PNG", "x.png", Good,
            {{"claims 40000 x 40000", PngClaiming(Good, 40000, 40000)},
             {"claims 2^31-1 x 2^31-1", PngClaiming(Good, 0x7FFFFFFF, 0x7FFFFFFF)},
             {"data chunk longer than the file", With(Good, Find(Good, "IDAT") - 4, TWord::BE32, 0x7FFFFFF0)}});
    }
    {
        const Bytes Good = Convert(Dir, "", "gif:x.gif");
        Add("GIF", "x.gif", Good, {{"claims 65535 x 65535", Pair(Good, TWord::LE16, W, H, 65535, 65535)}});
    }
    for (const auto& [Format, Options] : std::vector<std::pair<std::string, std::string>>{
             {"BMP 24-bit", ""}, {"BMP run-length", "-colors 64 -compress RLE"}}) {
        const Bytes Good = Convert(Dir, Options, "bmp3:x.bmp");
        Add(Format, "x.bmp", Good,
            {{"claims 40000 x 40000", Pair(Good, TWord::LE32, W, H, 40000, 40000)},
             {"claims 40000 x -40000", Pair(Good, TWord::LE32, W, H, 40000, uint32_t(-40000))},
             {"pixels past the end", With(Good, 10, TWord::LE32, 0x7FFFFFF0)},
             {"colours past the end", With(Good, 46, TWord::LE32, 0x7FFFFFFF)}});
    }
    for (const auto& [Format, Options] : std::vector<std::pair<std::string, std::string>>{
             {"TIFF strips", "-compress None"},
             {"TIFF LZW", "-compress LZW"},
             {"TIFF deflate", "-compress Zip"},
             {"TIFF PackBits", "-compress RLE"},
             {"TIFF JPEG", "-compress JPEG"},
             {"TIFF tiles", "-compress LZW -define tiff:tile-geometry=16x16"},
             {"TIFF G4", "-monochrome -compress Group4"}}) {
        const Bytes Good = Convert(Dir, Options, "tiff:x.tif");
        Add(Format, "x.tif", Good,
            {{"claims 40000 x 40000", TiffClaiming(Good, 40000, 40000)},
             {"claims 2^31-1 x 2^31-1", TiffClaiming(Good, 0x7FFFFFFF, 0x7FFFFFFF)},
             {"first directory past the end", With(Good, 4, TWord::LE32, 0x7FFFFFF0)}});
    }
    {
        const Bytes Good = Convert(Dir, "", "pcx:x.pcx");
        Add("PCX", "x.pcx", Good, {{"claims 65535 x 65535", Pair(Good, TWord::LE16, W - 1, H - 1, 65534, 65534)}});
        const Bytes Dcx = Made(Dir, "convert base.ppm base.ppm dcx:x.dcx", "x.dcx");
        Add("DCX", "x.dcx", Dcx,
            {{"claims 65535 x 65535", Pair(Dcx, TWord::LE16, W - 1, H - 1, 65534, 65534)},
             {"page past the end", With(Dcx, 4, TWord::LE32, 0x7FFFFFF0)}});
    }
    {
        // The icon's bitmap holds twice its height (the mask below).
        const Bytes Good = Convert(Dir, "-resize 32x32!", "ico:x.ico");
        Add("ICO", "x.ico", Good,
            {{"claims 40000 x 40000", Pair(Good, TWord::LE32, 32, 64, 40000, 80000)},
             {"image longer than the file", With(Good, 14, TWord::LE32, 0x7FFFFFF0)},
             {"image past the end", With(Good, 18, TWord::LE32, 0x7FFFFFF0)}});
        Bytes Cursor = Good;
        if (Cursor.size() > 2)
            Cursor[2] = 2;
        Add("CUR", "x.cur", Cursor, {{"claims 40000 x 40000", Pair(Cursor, TWord::LE32, 32, 64, 40000, 80000)}});
    }
    for (const auto& [Format, Options] : std::vector<std::pair<std::string, std::string>>{
             {"TGA", ""}, {"TGA run-length", "-compress RLE"}}) {
        const Bytes Good = Convert(Dir, Options, "tga:x.tga");
        Add(Format, "x.tga", Good, {{"claims 65535 x 65535", Pair(Good, TWord::LE16, W, H, 65535, 65535)}});
    }
    for (const auto& [Format, Out] : std::vector<std::pair<std::string, std::string>>{
             {"PNM P1", "-compress none pbm:x.pbm"},
             {"PNM P2", "-compress none pgm:x.pgm"},
             {"PNM P3", "-compress none ppm:x.ppm"},
             {"PNM P4", "pbm:x.pbm"},
             {"PNM P5", "pgm:x.pgm"},
             {"PNM P6", "ppm:x.ppm"}}) {
        const std::string File = Out.substr(Out.find(':') + 1);
        const Bytes Good = Made(Dir, "convert base.ppm " + Out, File);
        Add(Format, File, Good,
            {{"claims 40000 x 40000", PnmClaiming(Good, 40000, 40000)},
             {"claims 2^31-1 x 2^31-1", PnmClaiming(Good, 0x7FFFFFFF, 0x7FFFFFFF)}});
    }
    {
        const Bytes Good = Convert(Dir, "-monochrome", "wbmp:x.wbmp");
        Add("WBMP", "x.wbmp", Good, {{"claims 40000 x 40000", WbmpClaiming(Good, 40000, 40000)}});
    }
    for (const auto& [Format, Options] : std::vector<std::pair<std::string, std::string>>{
             {"PSD", "-compress None"}, {"PSD run-length", "-compress RLE"}}) {
        const Bytes Good = Convert(Dir, Options, "psd:x.psd");
        Add(Format, "x.psd", Good,
            {{"claims 30000 x 30000", Pair(Good, TWord::BE32, H, W, 30000, 30000)},
             {"colour data longer than the file", With(Good, 26, TWord::BE32, 0x7FFFFFF0)}});
    }
    {
        rawtest::TDngSpec Spec;
        Spec.Width = int32_t(W) + 1;  // an even mosaic
        Spec.Height = int32_t(H) + 1;
        const Bytes Good = rawtest::MakeDng(Spec);
        Add("camera raw (DNG)", "x.nef", Good, {{"claims 40000 x 40000", TiffClaiming(Good, 40000, 40000)}});
    }
    {
        dicomtest::TPicture P;
        P.Width = int32_t(W);
        P.Height = int32_t(H);
        dicomtest::FillPattern(P);
        const Bytes Good = dicomtest::PictureFile(P);
        Add("DICOM", "x.dcm", Good,
            {{"claims 65535 x 65535", DicomUsSet(DicomUsSet(Good, 0x10, 65535), 0x11, 65535)}});
    }
    {
        const Bytes Avi = Video(Dir, "mpeg4", "x.avi");
        Add("AVI", "x.avi", Avi, {{"claims 30000 x 30000", Pair(Avi, TWord::LE32, 64, 48, 30000, 30000)}});
        const Bytes Mpeg = Video(Dir, "mpeg1video", "x.mpg");
        Add("MPEG", "x.mpg", Mpeg, {{"claims 4095 x 4095", MpegClaimingLargest(Mpeg)}});
        const Bytes Wmv = Video(Dir, "wmv2", "x.wmv");
        Add("WMV", "x.wmv", Wmv, {{"claims 30000 x 30000", Pair(Wmv, TWord::LE32, 64, 48, 30000, 30000)}});
    }
    {
        const Bytes Good = Made(Dir, "JxrEncApp -i base.ppm -o x.jxr", "x.jxr");
        Bytes Claim = TiffTagSet(TiffTagSet(Good, 0xBC80, 40000), 0xBC81, 40000);
        ReplacePair(Claim, TWord::BE16, W - 1, H - 1, 39999, 39999);
        ReplacePair(Claim, TWord::BE32, W - 1, H - 1, 39999, 39999);
        Add("HD Photo", "x.wdp", Good, {{"claims 40000 x 40000", Claim}});
    }
    {
        const Bytes J2k = Made(Dir, "opj_compress -i base.ppm -o x.j2k", "x.j2k");
        Add("JPEG 2000 code stream", "x.j2k", J2k,
            {{"claims 40000 x 40000", Pair(J2k, TWord::BE32, W, H, 40000, 40000)}});
        const Bytes Jp2 = Made(Dir, "opj_compress -i base.ppm -o x.jp2", "x.jp2");
        Add("JPEG 2000 JP2", "x.jp2", Jp2,
            {{"claims 40000 x 40000",
              Replaced(Pair(Jp2, TWord::BE32, W, H, 40000, 40000), TWord::BE32, H, W, 40000, 40000)}});
    }
    {
        using metafile_fixture::TEmf;
        using metafile_fixture::TWmf;
        auto Shapes = [](TWmf W) { return W.Brush(metafile_fixture::Rgb(200, 30, 30)).Rectangle(5, 5, 50, 30); };
        const Bytes Wmf = Shapes(TWmf().Window(0, 0, int32_t(W), int32_t(H))).File();
        Add("WMF", "x.wmf", Wmf,
            {{"claims 32000 x 32000", Shapes(TWmf().Window(0, 0, 32000, 32000)).File()},
             {"placeable, claims 32000 x 32000 at 1 per inch", Shapes(TWmf()).Placed(1, 0, 0, 32000, 32000)}});
        auto EmfShapes = [] { return TEmf().Brush(metafile_fixture::Rgb(30, 200, 30)).Rectangle(5, 5, 50, 30); };
        const Bytes Emf = EmfShapes().File(int32_t(W), int32_t(H));
        Add("EMF", "x.emf", Emf, {{"claims 40000 x 40000", EmfShapes().File(40000, 40000)}});
    }
    {
        const Bytes Layers = LayersFile(Dir);
        Add("layers file", "x.lyr", Layers,
            {{"claims 40000 x 40000", Pair(Layers, TWord::LE32, W, H, 40000, 40000)},
             {"layers past the end", With(Layers, 21, TWord::LE32, LayersBlockMaxCount)}});
        const Bytes Vector = VectorFile();
        Add("layers and vector objects file", "x.all", Vector,
            {{"claims 40000 x 40000", Pair(Vector, TWord::LE32, W, H, 40000, 40000)}});
        Formats.back().SizeFromParameters = false;
    }
    for (const TTruePicture& T : TruePictures) {
        const Bytes Huge = T.Make(T.Width, T.Height);
        Add(T.Format, T.Leaf, T.Make(crafted::W, crafted::H),
            {{"holds " + std::to_string(T.Width) + " x " + std::to_string(T.Height), Huge},
             {"holds " + std::to_string(T.Width) + " x " + std::to_string(T.Height) + ", cut at 60%",
              crafted::Cut(Huge, 0.6)}});
        Formats.back().TruePixels = T.PixelsRead > 0 ? T.PixelsRead : int64_t(T.Width) * T.Height;
        Formats.back().LimitSeconds = T.LimitSeconds ? T.LimitSeconds() : 0;
    }
    return Formats;
}

// A child reading one case; its output goes to Log.
pid_t StartReader(const std::string& Good, const std::string& List, const std::string& Report,
                  const std::string& Log)
{
    std::string Self(4096, '\0');
    const ssize_t Length = readlink("/proc/self/exe", Self.data(), Self.size() - 1);
    if (Length <= 0)
        return -1;
    Self.resize(size_t(Length));
    std::string Filter = "--gtest_filter=ClaimedSize.DISABLED_Reader", Disabled = "--gtest_also_run_disabled_tests";
    char* Argv[] = {Self.data(), Filter.data(), Disabled.data(), nullptr};
    std::vector<std::string> Entries;
    std::string Asan = "ASAN_OPTIONS=";
    for (char** E = environ; *E != nullptr; ++E) {
        if (std::strncmp(*E, "GTEST_", 6) == 0)
            continue;
        if (std::strncmp(*E, "ASAN_OPTIONS=", 13) == 0)
            Asan = std::string(*E) + ":";
        else
            Entries.push_back(*E);
    }
    // The sanitizer's quarantine would hold freed memory as if in use; its
    // own limit ends a child that runs away before the machine suffers.
    Entries.push_back(Asan + "quarantine_size_mb=16:hard_rss_limit_mb=2048");
    Entries.push_back("QUIRE_CLAIM_GOOD=" + Good);
    Entries.push_back("QUIRE_CLAIM_FILES=" + List);
    Entries.push_back("QUIRE_CLAIM_REPORT=" + Report);
    Entries.push_back("QUIRE_CLAIM_PDF=" + Report + ".pdf");
    std::vector<char*> Envp;
    for (std::string& E : Entries)
        Envp.push_back(E.data());
    Envp.push_back(nullptr);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 1, Log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&Actions, 1, 2);
    pid_t Pid = -1;
    const int Failed = posix_spawn(&Pid, Self.c_str(), &Actions, nullptr, Argv, Envp.data());
    posix_spawn_file_actions_destroy(&Actions);
    return Failed == 0 ? Pid : -1;
}

struct TRun {
    const TFormat* Format = nullptr;
    std::string Good, List, Report, Log;
    pid_t Pid = -1;
    // When the report last grew, and its size then.
    std::chrono::steady_clock::time_point Moved;
    int64_t ReportSize = -1;
    bool Killed = false;
    int Status = -1;
};

std::string Tail(const std::string& Log)
{
    const std::string Text = peer::ReadFileText(Log);
    return Text.size() > 3000 ? Text.substr(Text.size() - 3000) : Text;
}

// The processor time one read of a format's cases may take.
double SecondsAllowed(const TFormat& F)
{
    return CpuSecondsAllowed + CpuSecondsPerMegapixel * double(F.TruePixels) / 1e6 + F.LimitSeconds;
}

// How long a child reading a format's cases may leave its report unchanged.
double WatchdogFor(const TFormat& F)
{
    return std::max(WatchdogSeconds, 4 * SecondsAllowed(F));
}

// The verdicts on one child's report; Table gets every figure.
void Judge(const TRun& Run, std::ostringstream& Table)
{
    const TFormat& F = *Run.Format;
    std::ifstream In(Run.Report);
    std::string Line, Open;
    int Ended = 0;
    while (std::getline(In, Line)) {
        std::istringstream Fields(Line);
        std::string Kind, Road;
        size_t Index = 0;
        Fields >> Kind >> Index >> Road;
        const std::string Name =
            F.Name + ", " + (Index < F.Crafted.size() ? F.Crafted[Index].first : std::string("?")) + " / " + Road;
        if (Kind == "good") {
            int32_t Width = 0;
            Fields >> Width;
            if (Road != "parameters" || F.SizeFromParameters) {
                EXPECT_GT(Width, 0) << F.Name << ": the good file was not read along the " << Road << " road";
            }
            continue;
        }
        if (Kind == "begin") {
            Open = Name;
            continue;
        }
        Open.clear();
        ++Ended;
        double Seconds = 0;
        int64_t Growth = 0, ChildGrowth = 0, MemoryFilesKb = 0, ShmemLeft = 0;
        int32_t Width = 0;
        Fields >> Seconds >> Growth >> ChildGrowth >> MemoryFilesKb >> ShmemLeft >> Width;
        const int64_t Total = Growth + ChildGrowth;
        Table << "  " << Name << ": " << Seconds << " s of processor time, " << Growth / 1024 << " MB + "
              << ChildGrowth / 1024 << " MB in children, "
              << (Width > 0 ? "read " + std::to_string(Width) + " wide" : std::string("refused")) << "\n";
        const double Allowed = SecondsAllowed(F);
        EXPECT_LE(Seconds, Allowed) << Name << ": seconds of processor time";
        EXPECT_LE(Total, GrowthAllowedKb) << Name << ": " << Growth << " kB here, " << ChildGrowth
                                          << " kB in the decoding program";
        EXPECT_LE(MemoryFilesKb, 1024) << Name << ": memory files held after the read";
        EXPECT_LE(ShmemLeft, 16 * 1024) << Name << ": shared memory held after the read";
    }
    if (Run.Killed)
        ADD_FAILURE() << (Open.empty() ? F.Name : Open) << ": still reading after " << WatchdogFor(F)
                      << " s, killed\n" << Tail(Run.Log);
    else if (Run.Status != 0)
        ADD_FAILURE() << (Open.empty() ? F.Name : Open) << ": the reading process ended with status " << Run.Status
                      << "\n" << Tail(Run.Log);
    else
        EXPECT_EQ(size_t(Ended), F.Crafted.size() * std::size(Roads)) << F.Name << ": the report is incomplete\n"
                                                                      << Tail(Run.Log);
}

}  // namespace

TEST(ClaimedSize, AnyFileIsReadOrRefusedWithinItsBounds)
{
    REQUIRE_PEER_TOOL("convert", "cjpeg", "ffmpeg", "JxrEncApp", "opj_compress");
    ScratchDir Dir;
    ASSERT_TRUE(peer::RunQuiet("cd '" + Dir.Path() +
                               "' && convert -seed 7 -size 61x47 gradient:orange-navy -attenuate 0.5 "
                               "+noise Gaussian base.ppm"));
    std::vector<TFormat> Formats = MakeFormats(Dir);
    // The true huge pictures take most of the time: started first, they
    // run beside the many small files rather than after them.
    std::stable_sort(Formats.begin(), Formats.end(),
                     [](const TFormat& A, const TFormat& B) { return A.TruePixels > B.TruePixels; });

    std::vector<TRun> Runs(Formats.size());
    for (size_t i = 0; i < Formats.size(); ++i) {
        TRun& Run = Runs[i];
        const TFormat& F = Formats[i];
        Run.Format = &F;
        const std::string Stem = Dir / ("format" + std::to_string(i));
        Run.Good = Stem + "-good-" + F.Leaf;
        Run.List = Stem + ".list";
        Run.Report = Stem + ".report";
        Run.Log = Stem + ".log";
        ASSERT_TRUE(peer::WriteFileBytes(Run.Good, F.Good));
        std::string List;
        for (size_t c = 0; c < F.Crafted.size(); ++c) {
            const std::string File = Stem + "-" + std::to_string(c) + "-" + F.Leaf;
            ASSERT_TRUE(peer::WriteFileBytes(File, F.Crafted[c].second));
            List += File + "\n";
        }
        ASSERT_TRUE(peer::WriteFileBytes(Run.List, List));
    }
    // A few children at a time, each watched: a child whose report has not
    // moved on for the watchdog's time is stuck in one read.
    size_t Next = 0, Running = 0, Done = 0;
    while (Done < Runs.size()) {
        while (Running < Parallel && Next < Runs.size()) {
            TRun& Run = Runs[Next++];
            Run.Pid = StartReader(Run.Good, Run.List, Run.Report, Run.Log);
            Run.Moved = std::chrono::steady_clock::now();
            if (Run.Pid < 0) {
                ++Done;
                continue;
            }
            ++Running;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (TRun& Run : Runs) {
            if (Run.Pid <= 0)
                continue;
            int Status = 0;
            const auto Now = std::chrono::steady_clock::now();
            struct stat Info {};
            const int64_t Size = stat(Run.Report.c_str(), &Info) == 0 ? int64_t(Info.st_size) : -1;
            if (Size != Run.ReportSize) {
                Run.ReportSize = Size;
                Run.Moved = Now;
            }
            if (waitpid(Run.Pid, &Status, WNOHANG) == Run.Pid) {
                Run.Status = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
            } else if (std::chrono::duration<double>(Now - Run.Moved).count() > WatchdogFor(*Run.Format)) {
                kill(Run.Pid, SIGKILL);
                waitpid(Run.Pid, &Status, 0);
                Run.Killed = true;
            } else {
                continue;
            }
            Run.Pid = 0;
            --Running;
            ++Done;
        }
    }
    std::ostringstream Table;
    for (const TRun& Run : Runs)
        Judge(Run, Table);
    std::cout << "What each crafted file cost:\n" << Table.str();
}
