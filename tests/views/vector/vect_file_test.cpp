#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <thread>

#include "codecs/zlib/iezlib.h"
#include "core/bitmap/bitmap_helpers.h"
#include "core/streams/iestreams.h"
#include "io/component/vevuzizio.h"
#include "io/registry/format_registry.h"
#include "platform/system/exceptions.h"
#include "tests/codecs/reader_program_failures.h"
#include "tests/platform/system/scratch_dir.h"
#include "views/layers/ielayer.h"
#include "views/vector/vect_text_encoding.h"
#include "views/vector/vect_unit.h"
#include "vect_test_support.h"

using namespace vect_test;

namespace {

// A user object of the tests: its payload is what it writes of itself.
class TStampObject : public TIEVUserObject {
public:
    int32_t Stamp = 0;
    bool Initialized = false;
    void Initialize() override { Initialized = true; }
    void WriteToStream(TStream& S) override { S.WriteBuffer(&Stamp, 4); }
    void ReadFromStream(TStream& S) override { S.ReadBuffer(&Stamp, 4); }
    std::unique_ptr<TIEVUserObject> Clone() const override
    {
        auto C = std::make_unique<TStampObject>();
        C->Stamp = Stamp;
        return C;
    }
};

class TUnregisteredObject : public TStampObject {
public:
    std::unique_ptr<TIEVUserObject> Clone() const override { return std::make_unique<TUnregisteredObject>(); }
};

// One object of every kind the store keeps, each field stored for it set
// away from its default; pictures shared and not.
void FillEveryKind(TVevuzIzVect& V)
{
    RegisterVectUserObjectClass<TStampObject>("Stamp");
    auto Opaque = Picture(9, 7, 11), WithAlpha = Picture(6, 5, 12, true);
    int32_t Seed = 0;
    auto Add = [&](TVectObject R) { return V.AddObjectFrom(R); };

    TVectObject Line = Common(vokLine, ++Seed);
    Line.StartShape = 1, Line.EndShape = 2, Line.ShapeWidth = 13, Line.ShapeLength = 27;
    Add(Line);
    Add(Common(vokBox, ++Seed));
    Add(Common(vokEllipse, ++Seed));
    TVectObject Arc = Common(vokArc, ++Seed);
    Arc.ArcStart = 0.25, Arc.ArcEnd = 4.5;
    Add(Arc);
    TVectObject Bitmap = Common(vokBitmap, ++Seed);
    Bitmap.BitmapBorder = 1;
    Bitmap.Text = U"caption \u20AC";
    const int32_t B1 = Add(Bitmap);
    V.SetObjBitmap(B1, Opaque.get());
    const int32_t B2 = Add(Bitmap);
    V.SetObjBitmap(B2, WithAlpha.get());
    TVectObject Text = Common(vokText, ++Seed);
    Text.TextAlign = 2, Text.AutoSize = 1;
    Text.Text = U"45\u00B0 and 3 m\u00B2";
    Text.Font = Font("Liberation Sans", -21);
    Text.CurvePoints = {{0, 0.5}, {0.5, 0.25}, {1, 0.75}};
    Text.CurveCharAngle = 300;
    Add(Text);
    TVectObject Ruler = Common(vokRuler, ++Seed);
    Ruler.RulerUnit = ieuMILLIMETERS, Ruler.RulerType = 0;
    Ruler.Font = Font("Arial", -12);
    Add(Ruler);
    TVectObject Poly = Common(vokPolyline, ++Seed);
    Poly.PolyPoints = {{0, 0}, {10, 4}, {3, 9}, {-2, 5}};
    Poly.PolyBase = {-2, 0, 10, 9};
    Poly.PolyClosed = 1;
    Add(Poly);
    TVectObject Angle = Common(vokAngle, ++Seed);
    Angle.AnglePoints[0] = {10, 0}, Angle.AnglePoints[1] = {0, 0}, Angle.AnglePoints[2] = {0, 10};
    Angle.Font = Font("Arial", -10);
    Add(Angle);
    TVectObject Memo = Common(vokMemo, ++Seed);
    Memo.Text = U"two\nlines";
    Memo.Font = Font("Serif", -15);
    TIECharFormat Bold;
    Bold.FontStyle = 1;
    Bold.FontName = "Liberation Serif";
    Memo.MemoFormats = {TIECharFormat{}, Bold};
    Memo.MemoCharFormat = {0, 0, 0, 1, 1, 1, 1, 1, 1};
    Memo.MemoFixedFont = 0, Memo.AutoSize = 1, Memo.MemoLineSpacing = 3;
    Memo.MemoBorderColor = 0x112233, Memo.MemoBorderStyle = psDot, Memo.TextAlign = 3;
    Memo.MemoLineHeight = 17, Memo.MemoHasBitmap = 1, Memo.BitmapBorder = 1;
    Memo.MemoMargins[0] = 1.5, Memo.MemoMargins[3] = 7.25;
    Memo.MemoBackStyle = bsClear;
    const int32_t M = Add(Memo);
    V.SetObjBitmapIndex(M, V.GetObjRecord(B1)->BitmapIndex);
    TVectObject Label = Common(vokLabelLine, ++Seed);
    Label.LabelBrushColor = 0x0F0E0D, Label.LabelBrushStyle = bsHorizontal, Label.LabelPosition = 0;
    Label.LabelBorder = 3, Label.StartShape = 2, Label.Text = U"label";
    Add(Label);
    TVectObject User = Common(vokUser, ++Seed);
    User.Text = U"user";
    auto Stamp = std::make_shared<TStampObject>();
    Stamp->Stamp = 0x5EED;
    User.UserObject = Stamp;
    Add(User);
    // Caller data travels with the object; a kind this program never
    // makes is kept as it is.
    static const uint8_t Data[5] = {1, 2, 3, 4, 5};
    TVectObject Unknown = Common(200, ++Seed);
    const int32_t U = Add(Unknown);
    V.SetObjUserData(U, const_cast<uint8_t*>(Data));
    V.SetObjUserDataLen(U, 5);
    V.SetMeasureScale(1.75);
}

// ---- Hand-made blocks of older versions.
struct TBlockWriter {
    TMemoryStream S;
    void Raw(const void* P, size_t N) { S.WriteBuffer(P, int64_t(N)); }
    void U8(uint8_t V) { Raw(&V, 1); }
    void I32(int32_t V) { Raw(&V, 4); }
    void F64(double V) { Raw(&V, 8); }
    void Str(const std::string& T)
    {
        I32(int32_t(T.size()));
        Raw(T.data(), T.size());
    }
};

// "IEV", version, length, scale (double, int32 for '1'), then the table
// written by Table, then Records deflated.
std::string MakeBlock(char Version, const std::function<void(TBlockWriter&)>& Table, const std::string& Records)
{
    TBlockWriter W;
    W.Raw("IEV", 3);
    W.U8(uint8_t(Version));
    W.I32(0);
    if (Version == '1')
        W.I32(3);
    else
        W.F64(3.0);
    Table(W);
    {
        TZCompressionStream Z(&W.S, 2);
        Z.WriteBuffer(Records.data(), int64_t(Records.size()));
        Z.Finish();
    }
    return Bytes(W.S);
}

void NoTable(TBlockWriter& W) { W.I32(0); }

// The fields every version stores, the first ones of a record.
void Head(TBlockWriter& W, uint8_t Kind, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    W.I32(X1), W.I32(Y1), W.I32(X2), W.I32(Y2);
    W.U8(Kind);
}

// Name, tag, pen and brush, style: every version has them in this order.
void PenBrush(TBlockWriter& W)
{
    W.Str("old");
    W.I32(42);
    W.I32(0x0000FF), W.U8(psSolid), W.I32(2), W.I32(0x00FF00), W.U8(bsSolid), W.U8(15);
}

bool ReadBytes(TVevuzIzVect& V, const std::string& Block)
{
    TIEMemStream S(Block.data(), int64_t(Block.size()));
    return V.ReadVectorBlock(S);
}

std::string Inflate(const std::string& Data)
{
    void* Out = nullptr;
    int32_t Size = 0;
    InflateBuffer(Data.data(), int32_t(Data.size()), Out, Size, 0);
    std::string Result(static_cast<char*>(Out), size_t(Size));
    std::free(Out);
    return Result;
}

}  // namespace

TEST(VectFile, EmptyViewWritesTheSmallestBlock)
{
    auto V = MakeVect();
    V->SetMeasureScale(0.5);
    const std::string Block = BlockOf(*V);
    ASSERT_GT(Block.size(), 24u);
    EXPECT_EQ(Block.substr(0, 4), "IEVR");
    int32_t Length = 0, Entries = 0, Users = 0;
    double Scale = 0;
    std::memcpy(&Length, Block.data() + 4, 4);
    std::memcpy(&Scale, Block.data() + 8, 8);
    std::memcpy(&Entries, Block.data() + 16, 4);
    std::memcpy(&Users, Block.data() + 20, 4);
    EXPECT_EQ(size_t(Length), Block.size());
    EXPECT_EQ(Scale, 0.5);
    // The template's picture is the table's only entry, used by no object:
    // no picture follows, and the records are a count of 0.
    EXPECT_EQ(Entries, 1);
    EXPECT_EQ(Users, 0);
    EXPECT_EQ(Inflate(Block.substr(24)), std::string(4, '\0'));

    auto Back = MakeVect();
    ASSERT_TRUE(ReadBytes(*Back, Block));
    EXPECT_EQ(Back->ObjectsCount(), 0);
    EXPECT_EQ(Back->MeasureScale(), 0.5);
    EXPECT_NE(Back->GetObjBitmap(hobjTemplate), nullptr);
}

TEST(VectFile, EveryKindComesBackByteForByte)
{
    auto V = MakeVect();
    FillEveryKind(*V);
    const std::string First = BlockOf(*V);
    auto Back = MakeVect();
    ASSERT_TRUE(ReadBytes(*Back, First));
    ASSERT_EQ(Back->ObjectsCount(), V->ObjectsCount());
    EXPECT_EQ(BlockOf(*Back), First);

    // What the bytes carry is what was put in.
    for (int32_t H = 0; H < V->ObjectsCount(); ++H) {
        const TVectObject& A = *V->GetObjRecord(H);
        const TVectObject& B = *Back->GetObjRecord(H);
        SCOPED_TRACE(int(A.Kind));
        EXPECT_EQ(B.Kind, A.Kind);
        EXPECT_EQ((TRect{B.X1, B.Y1, B.X2, B.Y2}), (TRect{A.X1, A.Y1, A.X2, A.Y2}));
        EXPECT_EQ(B.Text, A.Text);
        EXPECT_EQ(B.Name, A.Name);
        EXPECT_EQ(B.CurvePoints, A.CurvePoints);
        EXPECT_EQ(B.PolyPoints, A.PolyPoints);
        EXPECT_EQ(B.SoftShadow.Intensity, A.SoftShadow.Intensity);
        EXPECT_EQ(B.Font.has_value(), A.Font.has_value());
        const TIEBitmap* PA = V->GetObjBitmap(H);
        TIEBitmap* PB = Back->GetObjBitmap(H);
        EXPECT_EQ(PA == nullptr, PB == nullptr);
        if (PA != nullptr && PB != nullptr) {
            EXPECT_TRUE(SameBitmap(const_cast<TIEBitmap*>(PA), PB) ||
                        (PB->GetWidth() == const_cast<TIEBitmap*>(PA)->GetWidth()));
        }
    }
    const TVectObject& User = *Back->GetObjRecord(12);
    ASSERT_NE(User.UserObject, nullptr);
    auto* Stamp = dynamic_cast<TStampObject*>(User.UserObject.get());
    ASSERT_NE(Stamp, nullptr);
    EXPECT_EQ(Stamp->Stamp, 0x5EED);
    EXPECT_TRUE(Stamp->Initialized);
    EXPECT_EQ(Stamp->Owner, Back.get());
    EXPECT_EQ(Stamp->Record, &User);
    EXPECT_EQ(Stamp->Handle, 12);
    const TVectObject& Unknown = *Back->GetObjRecord(13);
    ASSERT_EQ(Unknown.UserDataLen, 5);
    EXPECT_EQ(std::memcmp(Unknown.UserData, "\1\2\3\4\5", 5), 0);
    // The memo and the first picture share their entry again.
    EXPECT_EQ(Back->GetObjRecord(10)->BitmapIndex, Back->GetObjRecord(4)->BitmapIndex);
    EXPECT_EQ(Back->MeasureScale(), 1.75);
}

TEST(VectFile, PicturesAreWrittenAfterPacking)
{
    auto V = MakeVect();
    auto A = Picture(4, 4, 1), B = Picture(5, 5, 2);
    TVectObject R;
    R.Kind = vokBitmap;
    const int32_t H1 = V->AddObjectFrom(R), H2 = V->AddObjectFrom(R);
    V->SetObjBitmap(H1, A.get());
    V->SetObjBitmap(H2, B.get());
    // The first picture replaced: its entry is free and not written; the
    // stored indexes follow the packed table.
    V->SetObjBitmap(H1, B.get());
    const std::string Block = BlockOf(*V);
    int32_t Entries = 0;
    std::memcpy(&Entries, Block.data() + 16, 4);
    EXPECT_EQ(Entries, 2);  // the template's and the shared one
    auto Back = MakeVect();
    ASSERT_TRUE(ReadBytes(*Back, Block));
    EXPECT_TRUE(SameBitmap(Back->GetObjBitmap(0), B.get()));
    EXPECT_EQ(Back->GetObjRecord(0)->BitmapIndex, Back->GetObjRecord(1)->BitmapIndex);
}

TEST(VectFile, OldVersionsReadWithTheirDefaults)
{
    // Version '1': an int32 scale, a bare box.
    {
        TBlockWriter R;
        R.I32(1);
        Head(R, vokBox, 30, 40, 10, 20);
        PenBrush(R);
        auto V = MakeVect();
        ASSERT_TRUE(ReadBytes(*V, MakeBlock('1', NoTable, Bytes(R.S))));
        ASSERT_EQ(V->ObjectsCount(), 1);
        const TVectObject& B = *V->GetObjRecord(0);
        EXPECT_EQ(V->MeasureScale(), 3.0);
        EXPECT_EQ((TRect{B.X1, B.Y1, B.X2, B.Y2}), (TRect{10, 20, 30, 40}));
        EXPECT_EQ(B.Name, "old");
        EXPECT_EQ(B.Tag, 42);
        EXPECT_EQ(B.PenWidth, 2);
        EXPECT_EQ(B.Transparency, 255);
        EXPECT_FALSE(B.SoftShadow.Enabled);
        EXPECT_EQ(B.SoftShadow.Radius, 3.0);
        EXPECT_EQ(B.SoftShadow.OffsetX, 2);
        EXPECT_EQ(B.SoftShadow.OffsetY, 2);
        EXPECT_EQ(B.SoftShadow.Intensity, 100);
        EXPECT_EQ(B.TextEditable, 1);
        EXPECT_EQ(B.Highlight, 0);
    }
    // Version '2': pictures are BMP streams; a bitmap object without border
    // or caption.
    {
        auto P = Picture(7, 3, 5);
        auto Table = [&](TBlockWriter& W) {
            W.I32(1);
            W.I32(1);
            auto IO = TVevuzIzIO::CreateForBitmap(P.get());
            IO->SaveToStreamFormat(&W.S, ioBMP);
        };
        TBlockWriter R;
        R.I32(1);
        Head(R, vokBitmap, 0, 0, 6, 2);
        PenBrush(R);
        R.I32(0);  // its table entry
        auto V = MakeVect();
        ASSERT_TRUE(ReadBytes(*V, MakeBlock('2', Table, Bytes(R.S))));
        ASSERT_EQ(V->ObjectsCount(), 1);
        ASSERT_NE(V->GetObjBitmap(0), nullptr);
        EXPECT_TRUE(SameBitmap(V->GetObjBitmap(0), P.get()));
        EXPECT_TRUE(V->GetObjRecord(0)->Text.empty());
    }
    // Version '9': PNG pictures followed by their deflated alpha rows,
    // bottom row first; a text without curve; a ruler without font.
    {
        auto P = Picture(4, 3, 6);
        auto Table = [&](TBlockWriter& W) {
            W.I32(1);
            W.I32(2);
            auto IO = TVevuzIzIO::CreateForBitmap(P.get());
            IO->SaveToStreamFormat(&W.S, ioPNG);
            std::string Rows;
            for (int32_t Y = 2; Y >= 0; --Y)
                for (int32_t X = 0; X < 4; ++X)
                    Rows.push_back(char(Y * 100 + X));
            TMemoryStream Packed;
            {
                TZCompressionStream Z(&Packed, 2);
                Z.WriteBuffer(Rows.data(), int64_t(Rows.size()));
                Z.Finish();
            }
            W.I32(int32_t(Packed.GetSize()));
            W.Raw(Packed.Memory(), size_t(Packed.GetSize()));
        };
        TBlockWriter R;
        R.I32(3);
        Head(R, vokBitmap, 0, 0, 3, 2);
        PenBrush(R);
        R.I32(0);
        Head(R, vokText, 0, 0, 50, 10);
        PenBrush(R);
        R.U8(1);  // TextAlign (from '4')
        R.U8(1);  // AutoSize (from '9')
        R.Str("degrees \xB0");
        R.U8(0);  // no font
        Head(R, vokRuler, 1, 1, 9, 9);
        PenBrush(R);
        R.U8(ieuINCHES), R.U8(1);
        auto V = MakeVect();
        ASSERT_TRUE(ReadBytes(*V, MakeBlock('9', Table, Bytes(R.S))));
        ASSERT_EQ(V->ObjectsCount(), 3);
        TIEBitmap* Read = V->GetObjBitmap(0);
        ASSERT_NE(Read, nullptr);
        ASSERT_TRUE(Read->HasAlphaChannel());
        EXPECT_EQ(Read->GetAlpha(1, 0), 1);
        EXPECT_EQ(Read->GetAlpha(3, 2), 203);
        const TVectObject& T = *V->GetObjRecord(1);
        EXPECT_EQ(T.Text, U"degrees \u00B0");
        EXPECT_EQ(T.TextAlign, 1);
        EXPECT_TRUE(T.CurvePoints.empty());
        EXPECT_EQ(T.CurveCharAngle, -10);
        const TVectObject& Ruler = *V->GetObjRecord(2);
        EXPECT_EQ(Ruler.RulerUnit, ieuINCHES);
        ASSERT_TRUE(Ruler.Font.has_value());
        EXPECT_EQ(Ruler.Font->lfHeight, 12);
        EXPECT_EQ(LogFontFaceName(*Ruler.Font), "Arial");
    }
    // Version '<' (0x3C): a group of old files holds two records, each
    // preceded by its handle; a memo whose formats are always stored.
    {
        TBlockWriter R;
        R.I32(1);
        R.I32(77);  // handle, skipped
        Head(R, vokNone, 0, 0, 0, 0);
        PenBrush(R);
        R.I32(2);
        for (int32_t I = 0; I < 2; ++I) {
            R.I32(I);
            Head(R, vokEllipse, I, I, 10 + I, 10 + I);
            PenBrush(R);
        }
        auto V = MakeVect();
        ASSERT_TRUE(ReadBytes(*V, MakeBlock('<', NoTable, Bytes(R.S))));
        ASSERT_EQ(V->ObjectsCount(), 2);
        EXPECT_EQ(V->GetObjRecord(1)->X2, 11);
        EXPECT_EQ(V->GetObjRecord(1)->SoftShadow.OffsetX, 2);  // no shadow stored yet
    }
    {
        TBlockWriter R;
        R.I32(1);
        R.I32(0);
        Head(R, vokMemo, 0, 0, 20, 20);
        R.U8(0), R.F64(1.0), R.I32(0), R.I32(0);  // shadow (from '=')
        PenBrush(R);
        R.I32(128);                             // transparency
        R.U8(0);                                // highlight (from '@')
        R.Str("ab");
        R.U8(0);            // no font
        R.I32(1), R.I32(0);  // formats always present before 'C'
        R.I32(2);
        R.Raw(EncodeCharFormat(TIECharFormat{}).data(), IECharFormatRecordSize);
        TIECharFormat Italic;
        Italic.FontStyle = 2;
        R.Raw(EncodeCharFormat(Italic).data(), IECharFormatRecordSize);
        R.U8(0), R.U8(0), R.I32(0), R.I32(0), R.U8(0), R.U8(0), R.I32(0);
        auto V = MakeVect();
        ASSERT_TRUE(ReadBytes(*V, MakeBlock('B', NoTable, Bytes(R.S))));
        ASSERT_EQ(V->ObjectsCount(), 1);
        const TVectObject& M = *V->GetObjRecord(0);
        EXPECT_EQ(M.MemoCharFormat, (std::vector<int32_t>{1, 0}));
        EXPECT_EQ(M.MemoFormats[1].FontStyle, 2);
        EXPECT_EQ(M.MemoHasBitmap, 0);
        EXPECT_EQ(M.Transparency, 128);
        EXPECT_EQ(M.SoftShadow.Intensity, 100);
        EXPECT_EQ(M.MemoFixedFont, 0);
        EXPECT_EQ(M.MemoMargins[0], 0);
        EXPECT_EQ(M.TextEditable, 1);
    }
}

// The layout written today ('R'), built field by field as another program
// would write it: a labelled line with every field of the record set to a
// value of its own, and an arc. The reader must put each in its place (a
// field read from the wrong place, or two swapped, shows here even when
// the writer has the same fault).
TEST(VectFile, ABlockBuiltFieldByFieldReadsIntoItsFields)
{
    TBlockWriter R;
    R.I32(2);  // records
    // The labelled line.
    R.I32(7);  // its handle when written
    Head(R, vokLabelLine, 10, 20, 110, 70);
    R.U8(1);  // KeepAspect
    R.U8(3);  // BlendOp
    R.U8(1), R.F64(4.5), R.I32(-3), R.I32(6);  // shadow: on, radius, offsets
    R.I32(70), R.U8(0x11), R.U8(0x22), R.U8(0x33);  // intensity, blue, green, red
    R.Str("pinned");
    R.I32(99);  // Tag
    R.I32(0x0000FF), R.U8(psDash), R.I32(3), R.I32(0x00FF00), R.U8(bsCross), R.U8(5);  // pen, brush, style
    R.I32(200);  // Transparency
    R.U8(1);     // Highlight
    R.U8(2);     // TextQuality
    R.I32(3), R.U8(9), R.U8(8), R.U8(7);  // user data
    R.I32(0x0A0B0C), R.U8(bsHorizontal), R.U8(0), R.U8(2);  // label brush, position, border
    R.U8(1), R.U8(2), R.I32(11), R.I32(13);  // end shapes and their size
    R.U8(2), R.U8(1), R.Str("abc"), R.U8(0), R.I32(0);  // align, auto size, text, no font, no curve
    R.U8(0);  // TextEditable
    // The arc.
    R.I32(8);
    Head(R, vokArc, 1, 2, 3, 4);
    R.U8(0), R.U8(0);
    R.U8(0), R.F64(3.0), R.I32(2), R.I32(2);
    R.I32(100), R.U8(0), R.U8(0), R.U8(0);
    R.Str("");
    R.I32(0);
    R.I32(0), R.U8(psSolid), R.I32(1), R.I32(0xFFFFFF), R.U8(bsClear), R.U8(0);
    R.I32(255), R.U8(0), R.U8(0), R.I32(0);
    R.F64(0.25), R.F64(1.5);  // ArcStart, ArcEnd
    R.U8(1);
    auto V = MakeVect();
    ASSERT_TRUE(ReadBytes(*V, MakeBlock('R', NoTable, Bytes(R.S))));
    ASSERT_EQ(V->ObjectsCount(), 2);
    EXPECT_EQ(V->MeasureScale(), 3.0);

    const TVectObject& L = *V->GetObjRecord(0);
    EXPECT_EQ(L.Kind, vokLabelLine);
    EXPECT_EQ((TRect{L.X1, L.Y1, L.X2, L.Y2}), (TRect{10, 20, 110, 70}));
    EXPECT_EQ(L.KeepAspect, 1);
    EXPECT_EQ(L.BlendOp, 3);
    EXPECT_TRUE(L.SoftShadow.Enabled);
    EXPECT_EQ(L.SoftShadow.Radius, 4.5);
    EXPECT_EQ(L.SoftShadow.OffsetX, -3);
    EXPECT_EQ(L.SoftShadow.OffsetY, 6);
    EXPECT_EQ(L.SoftShadow.Intensity, 70);
    EXPECT_EQ(L.SoftShadow.Color.b, 0x11);
    EXPECT_EQ(L.SoftShadow.Color.g, 0x22);
    EXPECT_EQ(L.SoftShadow.Color.r, 0x33);
    EXPECT_EQ(L.Name, "pinned");
    EXPECT_EQ(L.Tag, 99);
    EXPECT_EQ(L.PenColor, TColor(0x0000FF));
    EXPECT_EQ(L.PenStyle, psDash);
    EXPECT_EQ(L.PenWidth, 3);
    EXPECT_EQ(L.BrushColor, TColor(0x00FF00));
    EXPECT_EQ(L.BrushStyle, bsCross);
    EXPECT_EQ(L.Style, 5);
    EXPECT_EQ(L.Transparency, 200);
    EXPECT_EQ(L.Highlight, 1);
    EXPECT_EQ(L.TextQuality, 2);
    ASSERT_EQ(L.UserDataLen, 3);
    ASSERT_NE(L.UserData, nullptr);
    EXPECT_EQ(std::memcmp(L.UserData, "\x09\x08\x07", 3), 0);
    EXPECT_EQ(L.LabelBrushColor, TColor(0x0A0B0C));
    EXPECT_EQ(L.LabelBrushStyle, bsHorizontal);
    EXPECT_EQ(L.LabelPosition, 0);
    EXPECT_EQ(L.LabelBorder, 2);
    EXPECT_EQ(L.StartShape, 1);
    EXPECT_EQ(L.EndShape, 2);
    EXPECT_EQ(L.ShapeWidth, 11);
    EXPECT_EQ(L.ShapeLength, 13);
    EXPECT_EQ(L.TextAlign, 2);
    EXPECT_EQ(L.AutoSize, 1);
    EXPECT_EQ(L.Text, U"abc");
    EXPECT_FALSE(L.Font.has_value());
    EXPECT_EQ(L.CurveCount(), 0);
    EXPECT_EQ(L.CurveCharAngle, -10);
    EXPECT_EQ(L.TextEditable, 0);

    const TVectObject& A = *V->GetObjRecord(1);
    EXPECT_EQ(A.Kind, vokArc);
    EXPECT_EQ((TRect{A.X1, A.Y1, A.X2, A.Y2}), (TRect{1, 2, 3, 4}));
    EXPECT_FALSE(A.SoftShadow.Enabled);
    EXPECT_EQ(A.Transparency, 255);
    EXPECT_EQ(A.UserDataLen, 0);
    EXPECT_EQ(A.ArcStart, 0.25);
    EXPECT_EQ(A.ArcEnd, 1.5);
    EXPECT_EQ(A.TextEditable, 1);
}

TEST(VectFile, FieldsAreHeldToWhatCanBeUsed)
{
    // Written as they are, read back held to their ranges.
    auto V = MakeVect();
    TVectObject R = Common(vokRuler, 1);
    R.PenWidth = 100000000;
    R.Transparency = 9999;
    R.RulerUnit = 99;
    LOGFONTA Huge = Font("Arial", -2000000000);
    std::memset(Huge.lfFaceName, 'A', sizeof Huge.lfFaceName);  // no terminator
    R.Font = Huge;
    V->AddObjectFrom(R);
    TVectObject Bitmap = Common(vokBitmap, 2);
    const int32_t B = V->AddObjectFrom(Bitmap);
    V->GetObjRecord(B)->BitmapIndex = 7;  // names no entry of the table
    TVectObject Arc = Common(vokArc, 3);
    Arc.ArcEnd = NAN;
    Arc.SoftShadow.Radius = INFINITY;
    V->AddObjectFrom(Arc);
    V->SetMeasureScale(-4);

    auto Back = MakeVect();
    ASSERT_TRUE(ReadBytes(*Back, BlockOf(*V)));
    const TVectObject& Ruler = *Back->GetObjRecord(0);
    EXPECT_EQ(Ruler.PenWidth, 1024);
    EXPECT_EQ(Ruler.Transparency, 255);
    EXPECT_EQ(Ruler.RulerUnit, ieuPIXELS);
    EXPECT_EQ(Ruler.Font->lfHeight, -4096);
    EXPECT_EQ(LogFontFaceName(*Ruler.Font).size(), 31u);
    EXPECT_EQ(Back->GetObjRecord(1)->BitmapIndex, -1);
    EXPECT_EQ(Back->GetObjBitmap(1), nullptr);
    EXPECT_TRUE(std::isfinite(Back->GetObjRecord(2)->ArcEnd));
    EXPECT_TRUE(std::isfinite(Back->GetObjRecord(2)->SoftShadow.Radius));
    EXPECT_EQ(Back->MeasureScale(), 1.0);
}

TEST(VectFile, ForgedBlocksAreRefusedAndChangeNothing)
{
    auto Source = MakeVect();
    FillEveryKind(*Source);
    const std::string Good = BlockOf(*Source);

    auto V = MakeVect();
    TVectObject Keep = Common(vokBox, 9);
    V->AddObjectFrom(Keep);
    const std::string Before = BlockOf(*V);
    auto Refused = [&](const std::string& Block, const char* Why) {
        SCOPED_TRACE(Why);
        EXPECT_FALSE(ReadBytes(*V, Block));
        EXPECT_EQ(BlockOf(*V), Before);
    };

    for (const char Version : {'0', 'S', '\0'}) {
        std::string B = Good;
        B[3] = Version;
        Refused(B, "version");
    }
    Refused("IEX" + Good.substr(3), "magic");
    // Every cut of the block fails (a step of 7 keeps the test short and
    // still cuts every field kind).
    for (size_t Cut = 0; Cut + 1 < Good.size(); Cut += (Cut < 64 ? 1 : 7))
        Refused(Good.substr(0, Cut), "cut");

    auto WithRecords = [&](char Version, const std::string& Records) { return MakeBlock(Version, NoTable, Records); };
    {
        TBlockWriter R;
        R.I32(INT32_MAX);  // far more records than the data hold
        Refused(WithRecords('R', Bytes(R.S)), "record count");
    }
    {
        TBlockWriter R;
        R.I32(1);
        Head(R, vokBox, 0, 0, 1, 1);
        R.I32(-5);  // a negative name length
        Refused(WithRecords('1', Bytes(R.S)), "negative length");
    }
    {
        TBlockWriter R;
        R.I32(1);
        Head(R, vokPolyline, 0, 0, 1, 1);
        PenBrush(R);
        R.I32(0x7FFFFFF0);  // points the data do not hold
        Refused(WithRecords('8', Bytes(R.S)), "point count");
    }
    {
        // Groups nested deeper than any real file.
        TBlockWriter R;
        R.I32(1);
        for (int I = 0; I < 40; ++I) {
            Head(R, vokNone, 0, 0, 0, 0);
            PenBrush(R);
            R.I32(1);
        }
        Refused(WithRecords('1', Bytes(R.S)), "nesting");
    }
    {
        TBlockWriter W;
        W.Raw("IEVR", 4), W.I32(0), W.F64(1), W.I32(1 << 30);
        Refused(Bytes(W.S), "table count");
    }
    {
        std::string B = Good;
        B[B.size() - 9] ^= 0x5A;  // inside the deflated records
        B[B.size() - 20] ^= 0x33;
        Refused(B, "corrupt deflate");
    }
    {
        // An instance whose class nobody registered cannot be skipped.
        auto W = MakeVect();
        RegisterVectUserObjectClass<TUnregisteredObject>("Gone");
        TVectObject U = Common(vokUser, 4);
        U.UserObject = std::make_shared<TUnregisteredObject>();
        W->AddObjectFrom(U);
        const std::string Block = BlockOf(*W);
        RegisterVectUserObjectClass("Gone", typeid(void), nullptr);
        Refused(Block, "unregistered class");
    }
}

TEST(VectFile, ProbesLeaveTheStreamWhereItWas)
{
    auto V = MakeVect();
    FillEveryKind(*V);
    TMemoryStream S;
    S.WriteBuffer("0123456789", 10);
    V->WriteVectorBlock(S);
    S.SetPosition(10);
    EXPECT_TRUE(TVevuzIzVect::IsVectorBlock(S));
    EXPECT_EQ(S.GetPosition(), 10);
    EXPECT_FALSE(TVevuzIzVect::IsAllBlock(S));
    EXPECT_EQ(S.GetPosition(), 10);
    S.SetPosition(0);
    EXPECT_FALSE(TVevuzIzVect::IsVectorBlock(S));
    EXPECT_FALSE(IsVectorBlockStream(nullptr));
    // The reader leaves the stream behind the block.
    S.SetPosition(10);
    auto Back = MakeVect();
    ASSERT_TRUE(Back->ReadVectorBlock(S));
    EXPECT_EQ(S.GetPosition(), S.GetSize());
}

TEST(VectFile, CombinedBlockAtAnyPositionKeepsLayersAndObjects)
{
    auto V = MakeVect(20, 10);
    V->AddLayer();
    V->GetLayer(1)->PosX = 5;
    V->AddObjectFrom(Common(vokEllipse, 1));
    TMemoryStream S;
    S.WriteBuffer("junk!", 5);
    ASSERT_TRUE(V->WriteAllBlock(S, -1));
    int32_t VectorAt = 0;
    std::memcpy(&VectorAt, static_cast<const char*>(S.Memory()) + 5, 4);
    S.SetPosition(VectorAt);
    EXPECT_TRUE(TVevuzIzVect::IsVectorBlock(S));
    S.SetPosition(5);
    EXPECT_TRUE(TVevuzIzVect::IsAllBlock(S));
    EXPECT_TRUE(IsAllBlockStream(&S));
    // The I/O component's content detection knows both blocks.
    TMemoryStream Combined;
    ASSERT_TRUE(V->WriteAllBlock(Combined, -1));
    Combined.SetPosition(0);
    EXPECT_EQ(DetectStreamFormat(&Combined), ioALL);
    const std::string Vector = BlockOf(*V);
    TIEMemStream Alone(Vector.data(), int64_t(Vector.size()));
    EXPECT_EQ(DetectStreamFormat(&Alone), ioIEV);

    auto Back = MakeVect();
    S.SetPosition(5);
    ASSERT_TRUE(Back->ReadAllBlock(S));
    EXPECT_EQ(Back->GetLayerCount(), 2);
    EXPECT_EQ(Back->GetLayer(1)->PosX, 5);
    ASSERT_EQ(Back->ObjectsCount(), 1);
    EXPECT_EQ(Back->GetObjRecord(0)->Kind, vokEllipse);

    // Objects that cannot be read leave layers and objects alone.
    std::string Broken = Bytes(S);
    Broken[size_t(VectorAt) + 3] = 'Z';
    auto Other = MakeVect();
    Other->AddObjectFrom(Common(vokBox, 2));
    TIEMemStream B(Broken.data(), int64_t(Broken.size()));
    B.SetPosition(5);
    EXPECT_FALSE(Other->ReadAllBlock(B));
    EXPECT_EQ(Other->GetLayerCount(), 1);
    EXPECT_EQ(Other->ObjectsCount(), 1);
}

TEST(VectFile, VectorFilesLoadThroughViewAndComponent)
{
    auto V = MakeVect();
    TVectObject Box = Common(vokBox, 1);
    Box.X1 = 0, Box.Y1 = 0, Box.X2 = 39, Box.Y2 = 19;
    V->AddObjectFrom(Box);
    const ::ScratchDir Scratch;
    ASSERT_FALSE(Scratch.Path().empty());
    const std::string Path = Scratch / "objects.iev";
    {
        std::ofstream Out(Path, std::ios::binary);
        const std::string Block = BlockOf(*V);
        Out.write(Block.data(), std::streamsize(Block.size()));
    }
    auto Into = MakeVect();
    EXPECT_FALSE(Into->LoadVectorFile(""));
    EXPECT_THROW(Into->LoadVectorFile(Path + ".missing"), EFOpenError);
    ASSERT_TRUE(Into->LoadVectorFile(Path));
    EXPECT_EQ(Into->ObjectsCount(), 1);

    // The I/O component: an attached vector view takes the objects and a
    // white picture of their extent.
    auto Attached = MakeVect(5, 5);
    TVevuzIzIO* IO = Attached->GetIO();
    IO->LoadViewDataFromFile(Path, ioIEV);
    EXPECT_FALSE(IO->Aborting);
    EXPECT_EQ(Attached->ObjectsCount(), 1);
    EXPECT_EQ(Attached->GetIEBitmap()->GetWidth(), 40);
    EXPECT_EQ(Attached->GetIEBitmap()->GetHeight(), 20);
    // Without a vector view the component gets a picture of that size.
    TIEBitmap Own;
    auto Plain = TVevuzIzIO::CreateForBitmap(&Own);
    Plain->LoadViewDataFromFile(Path, ioIEV);
    EXPECT_FALSE(Plain->Aborting);
    EXPECT_EQ(Own.GetWidth(), 40);
    EXPECT_EQ(Own.GetHeight(), 20);
    EXPECT_EQ(Plain->Params->FileType, ioIEV);
    // So does a stream.
    {
        const std::string Block = BlockOf(*V);
        TIEMemStream Stream(Block.data(), int64_t(Block.size()));
        TIEBitmap FromStream;
        auto Streamed = TVevuzIzIO::CreateForBitmap(&FromStream);
        Streamed->LoadViewDataFromStream(&Stream, ioIEV);
        EXPECT_FALSE(Streamed->Aborting);
        EXPECT_EQ(FromStream.GetWidth(), 40);
    }
    // Off the application's thread (where the conversion and the grid load)
    // no temporary view can be made: the load is refused, nothing is drawn.
    {
        TIEBitmap OffThread;
        auto Worker = TVevuzIzIO::CreateForBitmap(&OffThread);
        std::thread([&] { Worker->LoadViewDataFromFile(Path, ioIEV); }).join();
        EXPECT_TRUE(Worker->Aborting);
        EXPECT_TRUE(OffThread.IsEmpty());
    }
    // A file that is no block fails and leaves the view's objects.
    {
        std::ofstream Out(Path, std::ios::binary);
        Out << "not a block at all";
    }
    IO->LoadViewDataFromFile(Path, ioIEV);
    EXPECT_TRUE(IO->Aborting);
    EXPECT_EQ(Attached->ObjectsCount(), 1);
    std::remove(Path.c_str());
}

// A failure of the program's own under a block's read (memory run out
// while a picture of its table, its records or a user object is read, say)
// is no fault of the block: it reaches the caller, where any other failure
// is a refusal, and the view keeps its objects either way. Through the I/O
// component it sets the abort flag and is kept as the load's program
// failure, as a picture reader's is.
TEST(VectFile, TheProgramsOwnFailuresUnderAReadReachTheCallerAndChangeNothing)
{
    auto Source = MakeVect();
    FillEveryKind(*Source);
    const std::string Good = BlockOf(*Source);
    TMemoryStream CombinedBlock;
    ASSERT_TRUE(Source->WriteAllBlock(CombinedBlock, -1));
    const std::string Combined = Bytes(CombinedBlock);

    struct TOutcome {
        bool Read = false;
        std::exception_ptr Raised;
        int64_t Reads = 0;
    };
    // Block read by Read from a stream whose Call-th read raises through
    // Raise (0: none), into a view that already holds an object.
    const auto ReadFailing = [](const std::string& Block,
                                const std::function<bool(TVevuzIzVect&, TStream&)>& Read, int64_t Call,
                                const std::function<void()>& Raise, const std::string& Kept) {
        TOutcome Out;
        readerfailures::TRaisingStream Stream;
        Stream.Write(Block.data(), int64_t(Block.size()));
        Stream.SetPosition(0);
        Stream.CallToFail = Call;
        Stream.Raise = Raise;
        auto V = MakeVect();
        V->AddObjectFrom(Common(vokBox, 9));
        try {
            Out.Read = Read(*V, Stream);
        } catch (...) {
            Out.Raised = std::current_exception();
        }
        Out.Reads = Stream.Reads;
        if (Call > 0) {
            EXPECT_EQ(BlockOf(*V), Kept);
        }
        return Out;
    };
    std::string Kept;
    {
        auto V = MakeVect();
        V->AddObjectFrom(Common(vokBox, 9));
        Kept = BlockOf(*V);
    }
    // The reads of the objects' block (the combined block reads its offset,
    // then the objects' block, then the layers).
    const struct {
        const char* Name;
        std::string Block;
        std::function<bool(TVevuzIzVect&, TStream&)> Read;
        int64_t Before;
    } Blocks[] = {
        {"objects", Good, [](TVevuzIzVect& V, TStream& S) { return V.ReadVectorBlock(S); }, 0},
        {"layers and objects", Combined, [](TVevuzIzVect& V, TStream& S) { return V.ReadAllBlock(S); }, 1},
    };
    const int64_t ObjectReads = ReadFailing(Good, Blocks[0].Read, 0, {}, Kept).Reads;
    const auto Failures = readerfailures::StreamFailures({"a read error", [] { throw EReadError(); }, false});
    for (const auto& B : Blocks) {
        SCOPED_TRACE(B.Name);
        const TOutcome Plain = ReadFailing(B.Block, B.Read, 0, {}, Kept);
        ASSERT_TRUE(Plain.Read);
        ASSERT_GE(Plain.Reads, 3);
        // Reads of the table's pictures and of the records (the block's
        // head goes through the checked reads, which refuse whatever fails
        // under them).
        for (const int64_t Read : {ObjectReads / 2, ObjectReads * 3 / 4, ObjectReads}) {
            const int64_t Call = B.Before + Read;
            for (const auto& F : Failures) {
                SCOPED_TRACE(std::string(F.Name) + ", read " + std::to_string(Call) + " of " +
                             std::to_string(Plain.Reads));
                const TOutcome Out = ReadFailing(B.Block, B.Read, Call, F.Raise, Kept);
                EXPECT_FALSE(Out.Read);
                EXPECT_EQ(Out.Raised != nullptr, F.Program);
                EXPECT_EQ(IsProgramFailure(Out.Raised), F.Program);
            }
        }
    }

    // The I/O component, into an attached view and drawn without one.
    for (const bool IntoView : {true, false}) {
        SCOPED_TRACE(IntoView ? "into an attached view" : "drawn into the bitmap");
        readerfailures::TRaisingStream Stream;
        Stream.Write(Good.data(), int64_t(Good.size()));
        Stream.SetPosition(0);
        Stream.CallToFail = ObjectReads / 2;
        Stream.Raise = [] { throw std::bad_alloc(); };
        auto Attached = MakeVect(5, 5);
        TIEBitmap Own;
        auto Plain = TVevuzIzIO::CreateForBitmap(&Own);
        TVevuzIzIO* IO = IntoView ? Attached->GetIO() : Plain.get();
        IO->LoadViewDataFromStream(&Stream, ioIEV);
        EXPECT_TRUE(IO->Aborting);
        EXPECT_TRUE(IsProgramFailure(IO->ProgramFailure));
        EXPECT_EQ(Attached->ObjectsCount(), 0);
    }
}
