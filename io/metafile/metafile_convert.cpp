// WMF and EMF to SVG through our own player (EMF+ records through
// libemf2svg), run in the decoding program (io/metafile/metafile_isolated.h): the SVG text goes back through
// its result file, with the rectangle of the SVG's user space the picture
// covers.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cctype>
#include <string>
#include <string_view>

#include "codecs/common/isolated_decode.h"
#include "io/metafile/emf_frame.h"
#include "io/metafile/emf_player.h"
#include "io/metafile/metafile_isolated.h"
#include "platform/metafile/svg_raster.h"

extern "C" {
#include <emf2svg.h>
}

namespace {

// In the child only: nothing the libraries print reaches the terminal
// (their standard error is the job's to read: metafile_abort_watch.h), and
// numbers are written with a decimal point whatever the user's locale.
void QuietChild()
{
    const int Null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (Null >= 0) {
        dup2(Null, 1);
        close(Null);
    }
    std::setlocale(LC_ALL, "C");
}

// A field of /proc/self/status in kilobytes; -1 when it cannot be read.
int64_t StatusKb(const char* Field)
{
    std::FILE* Status = std::fopen("/proc/self/status", "re");
    if (Status == nullptr)
        return -1;
    const size_t Length = std::strlen(Field);
    char Line[256];
    long long Kb = -1;
    while (std::fgets(Line, sizeof Line, Status) != nullptr)
        if (std::strncmp(Line, Field, Length) == 0 && Line[Length] == ':') {
            Kb = std::strtoll(Line + Length + 1, nullptr, 10);
            break;
        }
    std::fclose(Status);
    return Kb;
}

// The resident memory the process held as the job began (kB), its peak
// taken back to it then; -1 when the peak could not be reset.
int64_t JobStartKb = -1;

}  // namespace

void MetafileJobStarts()
{
    JobStartKb = -1;
    const int Refs = open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (Refs < 0)
        return;
    const bool Reset = write(Refs, "5", 1) == 1;
    close(Refs);
    if (Reset)
        JobStartKb = StatusKb("VmRSS");
}

namespace {

// What the job grew by so far (bytes), or -1.
int64_t JobGrowth()
{
    const int64_t Peak = JobStartKb >= 0 ? StatusKb("VmHWM") : -1;
    return Peak >= 0 ? std::max<int64_t>(Peak - JobStartKb, 0) * 1024 : -1;
}

// The answer, written through the result file and never mapped here: the
// SVG's pages are the parent's to count as it reads them back, not this
// job's growth. The text after the head, appended piece by piece up to
// Room, then the head: the view, the length and what the job took.
class TResultText {
public:
    TResultText(TDecodeOutput& Out, size_t Room) : FOut(Out), FRoom(Room) {}
    bool Append(const char* Text, size_t Bytes)
    {
        if (Bytes > FRoom - FLength || !FOut.Write(ResultBytes + FLength, Text, Bytes))
            return false;
        FLength += Bytes;
        return true;
    }
    bool Finish(double X, double Y, double W, double H)
    {
        if (!(W > 0) || !(H > 0))
            return false;
        const TConvertResult Result{FLength, X, Y, W, H, JobGrowth()};
        return FOut.Write(0, &Result, ResultBytes);
    }

private:
    TDecodeOutput& FOut;
    size_t FRoom;
    size_t FLength = 0;
};

// The answer of Length bytes of SVG at once (none when only measuring).
bool PutResult(TDecodeOutput& Out, size_t Room, const char* Svg, size_t Length, double X, double Y, double W,
               double H)
{
    if ((Svg == nullptr) != (Length == 0))
        return false;
    TResultText Result(Out, Room);
    return (Length == 0 || Result.Append(Svg, Length)) && Result.Finish(X, Y, W, H);
}

// The WMF as SVG, played by the EMF player (emf_player.h), its picture's
// rectangle among the SVG's units. SizeOnly, for a file that tells no
// rectangle: the extent of what it draws, without the SVG.
bool WmfToSvg(const std::vector<uint8_t>& Data, const TIEMetafileHeader& Header, TDecodeOutput& Out, size_t Room,
              bool SizeOnly, int32_t DrawW, int32_t DrawH)
{
    TWmfPlayed Played;
    if (!WmfPlayToSvg(Data.data(), Data.size(), Header.Width, Header.Height, Room, SizeOnly, Played, DrawW, DrawH))
        return false;
    return PutResult(Out, Room, SizeOnly ? nullptr : Played.Svg.data(), SizeOnly ? 0 : Played.Svg.size(), Played.X,
                     Played.Y, Played.W, Played.H);
}

bool IsHexColour(const char* Name, size_t Length)
{
    if (Length != 3 && Length != 6)
        return false;
    for (size_t I = 0; I < Length; ++I)
        if (!std::isxdigit(static_cast<unsigned char>(Name[I])))
            return false;
    return true;
}

// libemf2svg paints with a pattern brush as fill="#name", which names no
// colour; the paint is the pattern it defined under that name,
// fill="url(#name)". False (Out untouched) when the text holds no such
// paint.
bool PaintsByName(const char* Text, size_t Length, std::string& Out)
{
    const std::string_view All(Text, Length);
    bool Any = false;
    size_t Copied = 0;
    size_t At = 0;
    for (;;) {
        const size_t Fill = All.find("=\"#", At);
        if (Fill == std::string_view::npos)
            break;
        At = Fill + 3;
        const bool Paint = (Fill >= 4 && All.substr(Fill - 4, 4) == "fill") ||
                           (Fill >= 6 && All.substr(Fill - 6, 6) == "stroke");
        const size_t End = All.find('"', At);
        if (!Paint || End == std::string_view::npos || IsHexColour(Text + At, End - At))
            continue;
        if (!Any)
            Out.reserve(Length + Length / 16);
        Any = true;
        Out.append(All.substr(Copied, Fill + 2 - Copied)).append("url(").append(All.substr(At - 1, End - At + 1));
        Out += ')';
        Copied = End;
        At = End;
    }
    if (Any)
        Out.append(All.substr(Copied));
    return Any;
}

// An EMF's EMF+ records drawn by libemf2svg; false when it refuses them
// or its SVG would pass Room.
bool PlusToSvg(std::vector<uint8_t>& Data, double W, double H, TDecodeOutput& Out, size_t Room)
{
    generatorOptions Options;
    std::memset(&Options, 0, sizeof Options);
    char NoNameSpace[] = "";
    Options.nameSpace = NoNameSpace;
    Options.verbose = false;
    Options.emfplus = true;
    Options.svgDelimiter = true;
    char* Text = nullptr;
    size_t Length = 0;
    if (emf2svg(reinterpret_cast<char*>(Data.data()), Data.size(), &Text, &Length, &Options) == 0 ||
        Text == nullptr) {
        std::free(Text);
        return false;
    }
    std::string Named;
    if (PaintsByName(Text, Length, Named)) {
        std::free(Text);
        Text = nullptr;
    }
    const char* Svg = Text != nullptr ? Text : Named.data();
    Length = Text != nullptr ? Length : Named.size();
    const bool Put = Length > 0 && PutResult(Out, Room, Svg, Length, 0, 0, W, H);
    std::free(Text);
    return Put;
}

// The view of an SVG written into Out without one of its own (an EMF
// whose header tells no box): the document's own box, read by the
// renderer from its root element at the start of the text. False when it
// tells none.
bool ViewFromDocument(TDecodeOutput& Out)
{
    constexpr size_t MostStart = size_t(1) << 20;
    TConvertResult Result{};
    if (!Out.Read(0, &Result, ResultBytes) || Result.Length == 0)
        return false;
    std::vector<char> Start(size_t(std::min<uint64_t>(Result.Length, MostStart)));
    if (!Out.Read(ResultBytes, Start.data(), Start.size()) ||
        !SvgViewBox(Start.data(), Start.size(), Result.ViewX, Result.ViewY, Result.ViewW, Result.ViewH))
        return false;
    return Out.Write(0, &Result, ResultBytes);
}

// The EMF's GDI records played by our own player (emf_player.h), its EMF+
// comments skipped, as the platform's GDI player does: producers that
// write EMF+ records (LibreOffice among them) write the same drawing in
// GDI records beside them. A file whose only drawing is in EMF+ records,
// which GDI+ alone draws, is drawn by libemf2svg as well as it can; where
// it cannot, the picture is what the GDI records draw, never a refusal.
// The player's SVG is in the reference device's pixels, the picture's box
// (emf_frame.h) at 0; libemf2svg's covers the bounds (BoundsW x BoundsH).
// Where the header tells neither the view is the document's own box.
bool EmfToSvg(std::vector<uint8_t>& Data, const TEmfPictureBox& Box, int64_t BoundsW, int64_t BoundsH,
              TDecodeOutput& Out, size_t Room, int32_t DrawW, int32_t DrawH)
{
    const bool Boxed = Box.W > 0 && Box.H > 0;
    const double W = Boxed ? Box.W : 1, H = Boxed ? Box.H : 1;
    const TEmfContent Content = EmfContent(Data.data(), Data.size());
    if (Content.GdiDrawing || !Content.PlusRecords) {
        // Straight into the result: the job never holds the whole SVG.
        TResultText Result(Out, Room);
        return EmfPlayToSvg(
                   Data.data(), Data.size(), Room,
                   [&](const char* Text, size_t Bytes) { return Result.Append(Text, Bytes); }, DrawW, DrawH) &&
               Result.Finish(0, 0, W, H) && (Boxed || ViewFromDocument(Out));
    }
    // What the GDI records draw (little: no record of theirs draws) is
    // kept for a refusal of the EMF+ records, and played first, as
    // libemf2svg may write into the records.
    std::string Played;
    if (!EmfPlayToSvg(
            Data.data(), Data.size(), Room,
            [&](const char* Text, size_t Bytes) {
                Played.append(Text, Bytes);
                return true;
            },
            DrawW, DrawH))
        return false;
    if (PlusToSvg(Data, double(std::max<int64_t>(BoundsW, 1)), double(std::max<int64_t>(BoundsH, 1)), Out, Room))
        return (BoundsW > 0 && BoundsH > 0) || ViewFromDocument(Out);
    return PutResult(Out, Room, Played.data(), Played.size(), 0, 0, W, H) && (Boxed || ViewFromDocument(Out));
}

int32_t Get32s(const uint8_t* P)
{
    uint32_t V;
    std::memcpy(&V, P, 4);
    return int32_t(V);
}

}  // namespace

size_t MetafileSvgRoom(size_t InputBytes)
{
    constexpr size_t PerByte = 32, Least = size_t(4) << 20;
    return InputBytes > (MaxSvgRoom - Least) / PerByte ? MaxSvgRoom : InputBytes * PerByte + Least;
}

std::vector<std::string> MetafileJobArgs(const TIEMetafileHeader& Header, bool SizeOnly, int32_t DrawW,
                                         int32_t DrawH)
{
    std::vector<std::string> Args{"metafile", Header.Enhanced ? "1" : "0", std::to_string(Header.Width),
                                  std::to_string(Header.Height), Header.SizeFromHeader ? "1" : "0"};
    if (SizeOnly) {
        Args.push_back("size");
    } else if (DrawW > 0 && DrawH > 0) {
        Args.push_back(std::to_string(DrawW));
        Args.push_back(std::to_string(DrawH));
    }
    return Args;
}

bool MetafileJobHeader(int Count, char** Args, TIEMetafileHeader& Header, bool& SizeOnly, int32_t& DrawW,
                       int32_t& DrawH)
{
    if (Count != 4 && Count != 6 && !(Count == 5 && std::strcmp(Args[4], "size") == 0))
        return false;
    SizeOnly = Count == 5;
    DrawW = DrawH = 0;
    if (Count == 6) {
        DrawW = int32_t(std::clamp<long long>(std::strtoll(Args[4], nullptr, 10), 0, INT32_MAX));
        DrawH = int32_t(std::clamp<long long>(std::strtoll(Args[5], nullptr, 10), 0, INT32_MAX));
    }
    Header.Enhanced = Args[0][0] == '1';
    Header.Width = std::strtoll(Args[1], nullptr, 10);
    Header.Height = std::strtoll(Args[2], nullptr, 10);
    Header.SizeFromHeader = Args[3][0] == '1';
    return true;
}

void MetafileEmfBounds(const TIEMetafileHeader& Header, const std::vector<uint8_t>& Data, int64_t& Width,
                       int64_t& Height)
{
    Width = Height = 0;
    if (Header.Enhanced && Data.size() >= 24) {
        Width = int64_t(Get32s(Data.data() + 16)) - Get32s(Data.data() + 8) + 1;
        Height = int64_t(Get32s(Data.data() + 20)) - Get32s(Data.data() + 12) + 1;
    }
}

bool MetafileConvertJob(const TIEMetafileHeader& Header, std::vector<uint8_t>& Data, TDecodeOutput& Out,
                        bool SizeOnly, int32_t DrawW, int32_t DrawH)
{
    QuietChild();
    const size_t Room = MetafileSvgRoom(Data.size());
    // An EMF's SVG is in its reference device's pixels, the picture's box
    // (emf_frame.h) the picture; a WMF's in those of its natural size. Both
    // are placed on the pixels they will be drawn on.
    if (Header.Enhanced) {
        int64_t BoundsW = 0, BoundsH = 0;
        MetafileEmfBounds(Header, Data, BoundsW, BoundsH);
        const TEmfPictureBox Box = EmfPictureBox(Data.data(), Data.size());
        return !SizeOnly && EmfToSvg(Data, Box, BoundsW, BoundsH, Out, Room, DrawW, DrawH);
    }
    return WmfToSvg(Data, Header, Out, Room, SizeOnly, DrawW, DrawH);
}
