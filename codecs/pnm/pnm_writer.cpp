// The PNM writer: binary P4, P5 and P6 files, the header with the
// picture's comment lines, then the rows top first.

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "codecs/pnm/pnmfilt.h"
#include "core/bitmap/iebitmap.h"
#include "core/convert/pixel_conversion.h"
#include "core/streams/iestreams.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"

namespace {

// Turns one bitmap into a binary PNM stream. PnmEncodeStream picks the output kind from the pixel
// format and, for colour pictures, from Params, makes an ie24RGB or ie1g copy where the kind needs
// one, and hands it to TPnmWriter::Run. Run sends the header, then converts each scanline into one
// reused buffer and sends that through Put, whose false result ends the writing. Nothing is
// returned to the caller: a failure shows in the progress record's abort flag. The order of the
// kinds is the index into Run's header tables, so they must change together.
enum class TPnmKind { Bilevel, Grey8, Grey16, Colour8, Colour16From8, Colour16 };

// "\n# line\n" for every comment; a line break inside a comment would end
// it early and turn its rest into header tokens, so it becomes a blank.
std::string CommentText(const TIEStringList& Comments)
{
    std::string Text;
    // Each line is taken by value, so the caller's list keeps its line breaks.
    for (std::string Line : Comments) {
        for (char& c : Line)
            if (c == '\n' || c == '\r')
                c = ' ';
        // The leading break ends the magic's line, so a comment "a" gives "P5 \n# a\n" and the
        // width then starts a line of its own.
        Text += "\n# " + Line + "\n";
    }
    return Text;
}

class TPnmWriter {
public:
    TPnmWriter(TStream* Stream, TIEProgressRecord& Progress) : FStream(Stream), FProgress(Progress) {}

    // Bitmap must already have the layout Kind reads: ie1g for Bilevel, ie16g for Grey16, ieRGB48
    // for Colour16, ie24RGB for the others. Nothing here checks it.
    void Run(TIEBitmap* Bitmap, TPnmKind Kind, TIOParamsVals& Params)
    {
        const int32_t W = Bitmap->GetWidth(), H = Bitmap->GetHeight();
        static const char* const Heads[] = {"P4 ", "P5 ", "P5 ", "P6 ", "P6 ", "P6 "};
        // P4 has no maximum, so its entry is empty. The "\n" added after the entry is the one
        // blank between header and raster.
        static const char* const Tops[] = {"", " 255", " 65535", " 255", " 65535", " 65535"};
        const int32_t k = int32_t(Kind);
        const std::string Header = std::string(Heads[k]) + CommentText(Params.PnmComments) + std::to_string(W) +
                                   " " + std::to_string(H) + Tops[k] + "\n";
        if (!Put(Header.data(), int64_t(Header.size())))
            return;
        // Bytes of one row in the file, which has no padding beyond the last whole byte: 10
        // bilevel pixels take (10 + 7) / 8 = 2. The width is widened first, since W * 6 could pass
        // 32 bits.
        const int64_t Bytes = Kind == TPnmKind::Bilevel ? (int64_t(W) + 7) / 8
                              : Kind == TPnmKind::Grey8 ? int64_t(W)
                              : Kind == TPnmKind::Grey16 ? int64_t(W) * 2
                              : Kind == TPnmKind::Colour8 ? int64_t(W) * 3
                                                         : int64_t(W) * 6;
        std::vector<uint8_t> Out(static_cast<size_t>(Bytes));
        IEProgressBegin(FProgress, H);
        for (int32_t Y = 0; Y < H; ++Y) {
            const uint8_t* Row = Bitmap->GetScanline(Y);
            switch (Kind) {
            case TPnmKind::Bilevel:
                for (int64_t i = 0; i < Bytes; ++i)
                    Out[size_t(i)] = uint8_t(~Row[i]);  // 1 is black in the file
                break;
            case TPnmKind::Grey8:
                DefConvertPixelRow(Row, iecsBGR, Out.data(), iecsGray, W, &Params);
                break;
            case TPnmKind::Grey16:
                for (int32_t X = 0; X < W; ++X)
                    PutWord(&Out[size_t(X) * 2], reinterpret_cast<const uint16_t*>(Row)[X]);
                break;
            case TPnmKind::Colour8:
                for (int32_t X = 0; X < W; ++X) {
                    // The bitmap keeps blue first and the file wants red first.
                    Out[size_t(X) * 3] = Row[X * 3 + 2];
                    Out[size_t(X) * 3 + 1] = Row[X * 3 + 1];
                    Out[size_t(X) * 3 + 2] = Row[X * 3];
                }
                break;
            case TPnmKind::Colour16From8:
                // 257 maps 0..255 exactly onto 0..65535: 255 becomes 65535, and 128 becomes 32896,
                // the same byte in both halves. The index 2 - C turns BGR into RGB.
                for (int32_t X = 0; X < W; ++X)
                    for (int32_t C = 0; C < 3; ++C)
                        PutWord(&Out[size_t(X) * 6 + size_t(C) * 2], uint16_t(Row[X * 3 + 2 - C] * 257));
                break;
            case TPnmKind::Colour16:
                // These samples keep their stored order, unlike the 8-bit ones; only the two bytes
                // within each are arranged.
                for (int64_t i = 0; i < int64_t(W) * 3; ++i)
                    PutWord(&Out[size_t(i) * 2], reinterpret_cast<const uint16_t*>(Row)[i]);
                break;
            }
            if (!Put(Out.data(), Bytes))
                return;
            IEProgressStep(FProgress);
        }
    }

private:
    // The file holds 16-bit samples high byte first whatever the machine's order: 0x1234 gives
    // 0x12, 0x34.
    static void PutWord(uint8_t* At, uint16_t Value)
    {
        At[0] = uint8_t(Value >> 8);
        At[1] = uint8_t(Value);
    }

    // False for a failed write and also for an abort already set in the progress record, so Run
    // needs one test for both.
    bool Put(const void* Data, int64_t Count)
    {
        bool Failed = false;
        StreamWriteFlagged(FStream, Failed, Data, Count);
        if (Failed)
            IEProgressAbort(FProgress);
        return !Failed && !IEProgressAborting(FProgress);
    }

    TStream* FStream;
    TIEProgressRecord& FProgress;
};

}  // namespace

void PnmEncodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    if (Bitmap == nullptr || Bitmap->IsEmpty()) {
        IEProgressAbort(Progress);
        return;
    }
    try {
        const TIEPixelFormat Format = Bitmap->GetPixelFormat();
        TPnmWriter Writer(Stream, Progress);
        if (Format == ie1g) {
            Writer.Run(Bitmap, TPnmKind::Bilevel, Params);
            return;
        }
        if (Format == ieRGB48 || Format == ie16g) {
            Writer.Run(Bitmap, Format == ie16g ? TPnmKind::Grey16 : TPnmKind::Colour16, Params);
            return;
        }
        // Every other format is written from its colour form.
        std::unique_ptr<TIEBitmap> Copy;
        TIEBitmap* Colour = Bitmap;
        if (Format != ie24RGB) {
            // The conversion works on a copy to leave the caller's bitmap as it is. Copy is
            // declared outside this block because Colour points to its bitmap until the writing
            // ends.
            Copy = std::make_unique<TIEBitmap>();
            Copy->Assign(Bitmap);
            if (!Copy->SetPixelFormat(ie24RGB)) {
                IEProgressAbort(Progress);
                return;
            }
            Colour = Copy.get();
        }
        if (Params.BitsPerSample == 1 && Params.SamplesPerPixel == 1) {
            // Colour may still be the caller's own bitmap, so the reduction to ie1g needs a copy
            // too.
            TIEBitmap Bilevel;
            Bilevel.Assign(Colour);
            if (!Bilevel.SetPixelFormat(ie1g)) {
                IEProgressAbort(Progress);
                return;
            }
            Writer.Run(&Bilevel, TPnmKind::Bilevel, Params);
        } else if (Params.BitsPerSample == 8 && Params.SamplesPerPixel == 1) {
            Writer.Run(Colour, TPnmKind::Grey8, Params);
        } else if (Params.BitsPerSample == 16 && Params.SamplesPerPixel == 3) {
            Writer.Run(Colour, TPnmKind::Colour16From8, Params);
        } else {
            // Also reached by combinations without a branch of their own, such as 16 bits with one
            // sample.
            Writer.Run(Colour, TPnmKind::Colour8, Params);
        }
    } catch (const std::exception&) {
        IEProgressAbort(Progress);
    }
}
