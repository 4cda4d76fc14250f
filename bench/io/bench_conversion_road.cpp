// The conversion road against its floor. The road is what the program does
// when it converts: N JPEG photographs (generated 4000 x 3000 at quality 90,
// or every .jpg/.jpeg of the folder given with --pictures DIR) become one
// PDF on A4 with DCT-coded pages, through TVevuzIzIO exactly as the
// converter calls it: CreatePdfFile, LoadFromFile and AddPdfPage per
// picture, ClosePdfFile. The floor is libjpeg-turbo alone doing the same
// pixel work on the same files: reading each one whole, decoding it to an
// RGB buffer and encoding that buffer again at the same quality into memory.
//
// Peer: libjpeg-turbo (the floor below, in the same run; also
// `djpeg picture.jpg | cjpeg -quality Q` on the files of the folder).
//
// The two run in pairs, floor then road, each pass converting every picture
// once, so that a machine whose speed drifts slows both sides of a pair
// alike. Each pass reports "ms_per_picture" (wall clock) and the time of
// each step per picture (the road's close includes writing the file and
// flushing it to disk, which the floor never does); at the end the program
// prints the median of each side and the median of the ratios road / floor
// of the pairs (goal: 1.15 or less). Options of its own, taken out before
// the benchmark library reads the command line:
//   --pictures DIR  use the user's pictures instead of generated ones
//   --count N       number of generated photographs (default 8)
//   --quality Q     JPEG quality of the pages and of the floor's encoding
//                   (default: the library's default JPEG quality)
//   --pairs N       floor-road pairs to run (default 5)
// Set QUIRE_BENCH_INPUTS to a folder to keep the photographs (photo1.jpg
// ...) and the PDF (road.pdf) there.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "imaging/startup/library_startup.h"
#include "io/component/vevuzizio.h"
#include "core/params/ioparams.h"
#include "io/pdf/pdf_page_image.h"
#include "platform/windowing/loop/application_instance.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t PhotoWidth = 4000, PhotoHeight = 3000;
// The generated photographs are written at this quality; the pages and the
// floor use Quality.
constexpr int PhotoQuality = 90;
int Quality = 90;
constexpr int32_t A4Width = 595, A4Height = 842;  // points

struct TRoadSetup {
    fs::path WorkFolder;                  // photographs and PDF
    std::vector<std::string> Pictures;    // the inputs, in name order
    std::string PdfName;                  // the road's output
    bool Generated = true;
};

TRoadSetup Setup;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point Start)
{
    return std::chrono::duration<double>(Clock::now() - Start).count();
}

// ---- libjpeg with an error exit that returns instead of ending the process

struct TJpegError {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
    char Text[JMSG_LENGTH_MAX] = {};
};

void JumpOnError(j_common_ptr Info)
{
    auto* Error = reinterpret_cast<TJpegError*>(Info->err);
    Info->err->format_message(Info, Error->Text);
    std::longjmp(Error->Jump, 1);
}

jpeg_error_mgr* InitError(TJpegError& Error)
{
    jpeg_error_mgr* Manager = jpeg_std_error(&Error.Manager);
    Manager->error_exit = JumpOnError;
    return Manager;
}

// Sets up an RGB compression at the quality given with the library's
// defaults (2x2 chroma, slow integer DCT: what the road's writer uses too)
// and writes the file header.
void StartRgbCompress(jpeg_compress_struct& Info, JDIMENSION Width, JDIMENSION Height, int Level)
{
    Info.image_width = Width;
    Info.image_height = Height;
    Info.input_components = 3;
    Info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&Info);
    jpeg_set_quality(&Info, Level, TRUE);
    jpeg_start_compress(&Info, TRUE);
}

// ---- Generated photographs

uint32_t NextRandom(uint32_t& State)
{
    State ^= State << 13;
    State ^= State >> 17;
    State ^= State << 5;
    return State;
}

struct TShape {
    int32_t X0, Y0, X1, Y1;  // bounding box
    bool Disc;
    float R, G, B, Slope;    // colour and its gradient across the shape
};

uint8_t Clamp8(float V) { return uint8_t(std::clamp(V, 0.0f, 255.0f)); }

// A photograph-like picture: a sky-to-ground gradient with slow waves of
// light, sharp-edged objects with their own shading, a band of fine texture
// (foliage) and sensor noise everywhere, so that JPEG has the work a real
// photo gives it. Written row by row at quality 90, 2x2 chroma.
void WritePhoto(const std::string& FileName, uint32_t Seed)
{
    uint32_t Random = Seed * 2654435761u + 1;
    std::vector<TShape> Shapes;
    for (int i = 0; i < 14; ++i) {
        TShape S;
        const int32_t W = 150 + int32_t(NextRandom(Random) % 900), H = 150 + int32_t(NextRandom(Random) % 700);
        S.X0 = int32_t(NextRandom(Random) % (PhotoWidth - W));
        S.Y0 = int32_t(NextRandom(Random) % (PhotoHeight - H));
        S.X1 = S.X0 + W;
        S.Y1 = S.Y0 + H;
        S.Disc = NextRandom(Random) % 2 == 0;
        S.R = float(NextRandom(Random) % 256);
        S.G = float(NextRandom(Random) % 256);
        S.B = float(NextRandom(Random) % 256);
        S.Slope = float(int32_t(NextRandom(Random) % 81) - 40) / float(H);
        Shapes.push_back(S);
    }
    std::vector<float> WaveX(PhotoWidth), WaveY(PhotoHeight);
    const float PhaseX = float(Seed % 17), PhaseY = float(Seed % 11);
    for (int32_t X = 0; X < PhotoWidth; ++X)
        WaveX[X] = std::sin(X * 0.0021f + PhaseX) + 0.4f * std::sin(X * 0.0117f);
    for (int32_t Y = 0; Y < PhotoHeight; ++Y)
        WaveY[Y] = std::cos(Y * 0.0029f + PhaseY) + 0.3f * std::cos(Y * 0.0153f);

    std::FILE* File = std::fopen(FileName.c_str(), "wb");
    if (!File)
        throw std::runtime_error("cannot create " + FileName);
    TJpegError Error;
    jpeg_compress_struct Info;
    Info.err = InitError(Error);
    if (setjmp(Error.Jump)) {
        jpeg_destroy_compress(&Info);
        std::fclose(File);
        throw std::runtime_error(std::string("libjpeg: ") + Error.Text);
    }
    jpeg_create_compress(&Info);
    jpeg_stdio_dest(&Info, File);
    StartRgbCompress(Info, PhotoWidth, PhotoHeight, PhotoQuality);
    std::vector<uint8_t> Row(size_t(PhotoWidth) * 3);
    const int32_t Horizon = PhotoHeight * 2 / 5;
    for (int32_t Y = 0; Y < PhotoHeight; ++Y) {
        const float T = float(Y) / PhotoHeight;
        const bool Sky = Y < Horizon;
        const float BaseR = Sky ? 90 + 80 * T : 70 + 40 * T, BaseG = Sky ? 140 + 70 * T : 95 + 30 * T,
                    BaseB = Sky ? 220 - 30 * T : 50 + 20 * T;
        const bool Foliage = Y > PhotoHeight * 3 / 5 && Y < PhotoHeight * 4 / 5;
        for (int32_t X = 0; X < PhotoWidth; ++X) {
            const float Light = 35 * WaveX[X] * WaveY[Y];
            float R = BaseR + Light, G = BaseG + Light, B = BaseB + Light * 0.7f;
            if (Foliage) {
                const uint32_t H = (uint32_t(X) * 73856093u) ^ (uint32_t(Y / 3) * 19349663u);
                const float Leaf = float((H >> 7) % 61) - 30;
                G += Leaf;
                R += Leaf * 0.5f;
            }
            for (const TShape& S : Shapes) {
                if (X < S.X0 || X >= S.X1 || Y < S.Y0 || Y >= S.Y1)
                    continue;
                if (S.Disc) {
                    const float Cx = (S.X0 + S.X1) * 0.5f, Cy = (S.Y0 + S.Y1) * 0.5f;
                    const float Dx = (X - Cx) / ((S.X1 - S.X0) * 0.5f), Dy = (Y - Cy) / ((S.Y1 - S.Y0) * 0.5f);
                    if (Dx * Dx + Dy * Dy > 1)
                        continue;
                }
                const float Shade = 1 + S.Slope * float(Y - S.Y0) / 100;
                R = S.R * Shade + Light * 0.5f;
                G = S.G * Shade + Light * 0.5f;
                B = S.B * Shade + Light * 0.5f;
            }
            const float Noise = float(int32_t(NextRandom(Random) % 13) - 6);
            const float Chroma = float(int32_t(NextRandom(Random) % 5) - 2);
            uint8_t* P = Row.data() + size_t(X) * 3;
            P[0] = Clamp8(R + Noise + Chroma);
            P[1] = Clamp8(G + Noise);
            P[2] = Clamp8(B + Noise - Chroma);
        }
        JSAMPROW Rows[1] = {Row.data()};
        jpeg_write_scanlines(&Info, Rows, 1);
    }
    jpeg_finish_compress(&Info);
    jpeg_destroy_compress(&Info);
    if (std::fclose(File) != 0)
        throw std::runtime_error("cannot write " + FileName);
}

// ---- The user's pictures

bool IsJpegName(const fs::path& Path)
{
    std::string Ext = Path.extension().string();
    std::transform(Ext.begin(), Ext.end(), Ext.begin(), [](unsigned char C) { return char(std::tolower(C)); });
    return Ext == ".jpg" || Ext == ".jpeg";
}

// The floor decodes to RGB; CMYK files (which the road turns into RGB
// through a profile) would not compare, and broken files are no input.
bool FloorCanRead(const std::string& FileName, std::string& Why)
{
    std::FILE* File = std::fopen(FileName.c_str(), "rb");
    if (!File) {
        Why = "cannot be opened";
        return false;
    }
    TJpegError Error;
    jpeg_decompress_struct Info;
    Info.err = InitError(Error);
    bool Usable = false;
    if (setjmp(Error.Jump)) {
        Why = Error.Text;
    } else {
        jpeg_create_decompress(&Info);
        jpeg_stdio_src(&Info, File);
        jpeg_read_header(&Info, TRUE);
        Usable = Info.jpeg_color_space != JCS_CMYK && Info.jpeg_color_space != JCS_YCCK;
        if (!Usable)
            Why = "CMYK";
    }
    jpeg_destroy_decompress(&Info);
    std::fclose(File);
    return Usable;
}

std::vector<std::string> UserPictures(const std::string& Folder)
{
    std::vector<std::string> Result;
    for (const fs::directory_entry& Entry : fs::directory_iterator(Folder)) {
        if (!Entry.is_regular_file() || !IsJpegName(Entry.path()))
            continue;
        std::string Why;
        if (FloorCanRead(Entry.path().string(), Why))
            Result.push_back(Entry.path().string());
        else
            std::cerr << "skipped " << Entry.path().string() << ": " << Why << "\n";
    }
    std::sort(Result.begin(), Result.end());
    return Result;
}

// ---- The ratio

// The time per picture of each pass, by pair.
class TPairs {
public:
    void Record(int64_t Pair, bool Floor, double Ms)
    {
        if (Pair < 0)
            return;
        if (FFloor.size() <= size_t(Pair)) {
            FFloor.resize(size_t(Pair) + 1, -1);
            FRoad.resize(size_t(Pair) + 1, -1);
        }
        (Floor ? FFloor : FRoad)[size_t(Pair)] = Ms;
    }

    // Medians of both sides (of the passes that ran) and of the ratios of
    // the complete pairs.
    void Print() const
    {
        std::vector<double> Floor, Road, Ratios;
        for (size_t i = 0; i < FFloor.size(); ++i) {
            if (FFloor[i] > 0)
                Floor.push_back(FFloor[i]);
            if (FRoad[i] > 0)
                Road.push_back(FRoad[i]);
            if (FFloor[i] > 0 && FRoad[i] > 0)
                Ratios.push_back(FRoad[i] / FFloor[i]);
        }
        if (Ratios.empty())
            return;
        std::printf("\n%zu pictures at quality %d; ms per picture, median of %zu floor and %zu road passes:\n",
                    Setup.Pictures.size(), Quality, Floor.size(), Road.size());
        std::printf("  floor %9.1f\n  road  %9.1f\n", Median(Floor), Median(Road));
        std::printf("ratio road / floor, median of %zu pairs: %.3f (lowest %.3f, highest %.3f); goal 1.15 or less\n",
                    Ratios.size(), Median(Ratios), *std::min_element(Ratios.begin(), Ratios.end()),
                    *std::max_element(Ratios.begin(), Ratios.end()));
    }

private:
    static double Median(std::vector<double> V)
    {
        std::sort(V.begin(), V.end());
        const size_t N = V.size();
        return N % 2 ? V[N / 2] : (V[N / 2 - 1] + V[N / 2]) / 2;
    }

    std::vector<double> FFloor, FRoad;
};

TPairs Pairs;

// ---- The floor: libjpeg-turbo alone

struct TFloorTimes {
    double Decode = 0, Encode = 0;
};

// Reads the whole file into Bytes (grown when needed) in one call, so that
// the floor pays for the file no more than it must.
size_t ReadWholeFile(const std::string& FileName, std::vector<uint8_t>& Bytes)
{
    std::FILE* File = std::fopen(FileName.c_str(), "rb");
    if (!File)
        throw std::runtime_error("cannot open " + FileName);
    const uintmax_t Size = fs::file_size(FileName);
    if (Bytes.size() < Size)
        Bytes.resize(size_t(Size));
    const size_t Got = std::fread(Bytes.data(), 1, size_t(Size), File);
    std::fclose(File);
    if (Got != Size)
        throw std::runtime_error("cannot read " + FileName);
    return Got;
}

// Decodes the JPEG in Bytes into Pixels (grown when needed) as RGB rows.
void FloorDecode(const std::vector<uint8_t>& Bytes, size_t Size, std::vector<uint8_t>& Pixels, JDIMENSION& Width,
                 JDIMENSION& Height)
{
    TJpegError Error;
    jpeg_decompress_struct In;
    In.err = InitError(Error);
    if (setjmp(Error.Jump)) {
        jpeg_destroy_decompress(&In);
        throw std::runtime_error(std::string("decoding: ") + Error.Text);
    }
    jpeg_create_decompress(&In);
    jpeg_mem_src(&In, Bytes.data(), Size);
    jpeg_read_header(&In, TRUE);
    In.out_color_space = JCS_RGB;
    jpeg_start_decompress(&In);
    Width = In.output_width;
    Height = In.output_height;
    const size_t Stride = size_t(In.output_width) * 3;
    if (Pixels.size() < Stride * In.output_height)
        Pixels.resize(Stride * In.output_height);
    while (In.output_scanline < In.output_height) {
        JSAMPROW Row = Pixels.data() + Stride * In.output_scanline;
        jpeg_read_scanlines(&In, &Row, 1);
    }
    jpeg_finish_decompress(&In);
    jpeg_destroy_decompress(&In);
}

// Encodes the RGB rows at Quality into a memory block; returns its size.
size_t FloorEncode(const std::vector<uint8_t>& Pixels, JDIMENSION Width, JDIMENSION Height)
{
    TJpegError Error;
    jpeg_compress_struct Out;
    Out.err = InitError(Error);
    unsigned char* Coded = nullptr;
    unsigned long CodedSize = 0;
    if (setjmp(Error.Jump)) {
        jpeg_destroy_compress(&Out);
        std::free(Coded);
        throw std::runtime_error(std::string("encoding: ") + Error.Text);
    }
    jpeg_create_compress(&Out);
    jpeg_mem_dest(&Out, &Coded, &CodedSize);
    StartRgbCompress(Out, Width, Height, Quality);
    const size_t Stride = size_t(Width) * 3;
    while (Out.next_scanline < Out.image_height) {
        JSAMPROW Row = const_cast<uint8_t*>(Pixels.data()) + Stride * Out.next_scanline;
        jpeg_write_scanlines(&Out, &Row, 1);
    }
    jpeg_finish_compress(&Out);
    jpeg_destroy_compress(&Out);
    std::free(Coded);
    return size_t(CodedSize);
}

// One picture through the floor; the buffers are kept from picture to
// picture. Returns the coded size.
size_t FloorOnePicture(const std::string& FileName, std::vector<uint8_t>& Bytes, std::vector<uint8_t>& Pixels,
                       TFloorTimes& Times)
{
    JDIMENSION Width = 0, Height = 0;
    Clock::time_point Start = Clock::now();
    const size_t Size = ReadWholeFile(FileName, Bytes);
    FloorDecode(Bytes, Size, Pixels, Width, Height);
    Times.Decode += SecondsSince(Start);
    Start = Clock::now();
    const size_t Coded = FloorEncode(Pixels, Width, Height);
    Times.Encode += SecondsSince(Start);
    return Coded;
}

double PerPictureMs(double Seconds, benchmark::State& State)
{
    return Seconds * 1e3 / (double(State.iterations()) * double(Setup.Pictures.size()));
}

void BM_Floor(benchmark::State& State)
{
    std::vector<uint8_t> Bytes, Pixels;
    TFloorTimes Times;
    double Total = 0, CodedBytes = 0;
    try {
        for (auto _ : State) {
            const Clock::time_point Start = Clock::now();
            for (const std::string& Picture : Setup.Pictures)
                CodedBytes += double(FloorOnePicture(Picture, Bytes, Pixels, Times));
            Total += SecondsSince(Start);
        }
    } catch (const std::exception& E) {
        State.SkipWithError(E.what());
        return;
    }
    State.counters["ms_per_picture"] = PerPictureMs(Total, State);
    Pairs.Record(State.range(0), true, PerPictureMs(Total, State));
    State.counters["decode_ms"] = PerPictureMs(Times.Decode, State);
    State.counters["encode_ms"] = PerPictureMs(Times.Encode, State);
    State.counters["out_MB"] = CodedBytes / 1e6 / double(State.iterations());
}

// ---- The road: the converter's calls on TVevuzIzIO

void BM_ConversionRoad(benchmark::State& State)
{
    // One component for the whole run, as the program has.
    TVevuzIzIO IO(nullptr);
    double Total = 0, Create = 0, Load = 0, AddPage = 0, Close = 0;
    for (auto _ : State) {
        const Clock::time_point RoadStart = Clock::now();
        // Settings written once before the document is opened; the loads
        // leave them in place.
        IO.Params->PdfPaperWidth = A4Width;
        IO.Params->PdfPaperHeight = A4Height;
        IO.Params->JpegQuality = Quality;
        Clock::time_point Start = Clock::now();
        IO.CreatePdfFile(Setup.PdfName);
        Create += SecondsSince(Start);
        for (const std::string& Picture : Setup.Pictures) {
            Start = Clock::now();
            IO.LoadFromFile(Picture);
            Load += SecondsSince(Start);
            if (IO.Aborting) {
                IO.ClosePdfFile();
                State.SkipWithError(("cannot load " + Picture).c_str());
                return;
            }
            Start = Clock::now();
            IO.Params->PdfCompression = iepdfDct;
            IO.AddPdfPage();
            AddPage += SecondsSince(Start);
        }
        Start = Clock::now();
        IO.ClosePdfFile();
        Close += SecondsSince(Start);
        Total += SecondsSince(RoadStart);
    }
    State.counters["ms_per_picture"] = PerPictureMs(Total, State);
    Pairs.Record(State.range(0), false, PerPictureMs(Total, State));
    State.counters["create_ms"] = PerPictureMs(Create, State);
    State.counters["load_ms"] = PerPictureMs(Load, State);
    State.counters["addpage_ms"] = PerPictureMs(AddPage, State);
    State.counters["close_ms"] = PerPictureMs(Close, State);
    State.counters["out_MB"] = double(fs::file_size(Setup.PdfName)) / 1e6;
}

// Takes --pictures DIR, --count N, --quality Q and --pairs N (each also as
// --name=value) out of the command line.
bool TakeOwnArguments(int& argc, char** argv, std::string& Folder, int& Count, int& PairCount)
{
    struct TNumber {
        const char* Name;
        int* Value;
        int Lowest, Highest;
    };
    const TNumber Numbers[] = {{"--count", &Count, 1, 100000}, {"--quality", &Quality, 1, 100},
                               {"--pairs", &PairCount, 1, 1000}};
    int Kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string Arg = argv[i];
        const size_t Equals = Arg.find('=');
        const std::string Name = Arg.substr(0, Equals);
        const bool Ours = Name == "--pictures" || Name == "--count" || Name == "--quality" || Name == "--pairs";
        if (!Ours) {
            argv[Kept++] = argv[i];
            continue;
        }
        std::string Value;
        if (Equals != std::string::npos) {
            Value = Arg.substr(Equals + 1);
        } else if (i + 1 < argc) {
            Value = argv[++i];
        } else {
            std::cerr << Name << " needs a value\n";
            return false;
        }
        if (Name == "--pictures") {
            Folder = Value;
            continue;
        }
        for (const TNumber& N : Numbers) {
            if (Name != N.Name)
                continue;
            *N.Value = std::atoi(Value.c_str());
            if (*N.Value < N.Lowest || *N.Value > N.Highest) {
                std::cerr << Name << " needs a number from " << N.Lowest << " to " << N.Highest << "\n";
                return false;
            }
        }
    }
    argc = Kept;
    argv[argc] = nullptr;
    return true;
}

// Floor, road, floor, road ...: pair:K of both belong together.
void RegisterPairs(int PairCount)
{
    for (int Pair = 0; Pair < PairCount; ++Pair) {
        benchmark::RegisterBenchmark("BM_Floor", BM_Floor)
            ->Arg(Pair)
            ->ArgName("pair")
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("BM_ConversionRoad", BM_ConversionRoad)
            ->Arg(Pair)
            ->ArgName("pair")
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::string Folder;
    int Count = 8, PairCount = 5;
    Quality = TIOParamsVals(nullptr).JpegQuality;
    if (!TakeOwnArguments(argc, argv, Folder, Count, PairCount))
        return 2;

    // No window is ever shown: without a display the platform layer runs
    // off screen.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    CreateApplicationInstance(argc, argv);
    EnsureStaticInit();

    RegisterPairs(PairCount);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    // QUIRE_BENCH_INPUTS keeps the photographs and the PDF in that folder
    // for the peers and for a look; otherwise they go with the run.
    const char* KeepFolder = std::getenv("QUIRE_BENCH_INPUTS");
    if (KeepFolder && *KeepFolder) {
        Setup.WorkFolder = KeepFolder;
    } else {
        std::string Template = (fs::temp_directory_path() / "quire-road-XXXXXX").string();
        if (!mkdtemp(Template.data())) {
            std::perror("mkdtemp");
            return 1;
        }
        Setup.WorkFolder = Template;
    }
    Setup.PdfName = (Setup.WorkFolder / "road.pdf").string();
    int Result = 0;
    try {
        if (!Folder.empty()) {
            Setup.Generated = false;
            Setup.Pictures = UserPictures(Folder);
            if (Setup.Pictures.empty())
                throw std::runtime_error("no usable .jpg or .jpeg in " + Folder);
        } else {
            for (int i = 0; i < Count; ++i) {
                const std::string Name = (Setup.WorkFolder / ("photo" + std::to_string(i + 1) + ".jpg")).string();
                WritePhoto(Name, uint32_t(i + 1));
                Setup.Pictures.push_back(Name);
            }
        }
        uintmax_t InputBytes = 0;
        for (const std::string& Picture : Setup.Pictures)
            InputBytes += fs::file_size(Picture);
        std::printf("%zu %s pictures, %.1f MB of JPEG in all\n", Setup.Pictures.size(),
                    Setup.Generated ? "generated 4000 x 3000" : "user's", double(InputBytes) / 1e6);

        benchmark::RunSpecifiedBenchmarks();
        Pairs.Print();
    } catch (const std::exception& E) {
        std::cerr << E.what() << "\n";
        Result = 1;
    }
    if (!(KeepFolder && *KeepFolder)) {
        std::error_code Ignored;
        fs::remove_all(Setup.WorkFolder, Ignored);
    }
    benchmark::Shutdown();
    ReleaseStaticInit();
    return Result;
}
