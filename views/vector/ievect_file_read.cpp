// Reading the "IEV" block of every version as untrusted input: each count
// and length is held against what the data still hold, what the objects
// take in memory is bounded, each field is held to the range its object
// can use, and nothing reaches the view before the whole block was read.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <numbers>

#include <zlib.h>

#include "codecs/zlib/iezlib.h"
#include "core/bitmap/iebitmap.h"
#include "core/streams/iestreams.h"
#include "core/util/program_failure.h"
#include "core/util/untrusted_input.h"
#include "io/component/vevuzizio.h"
#include "io/registry/format_registry.h"
#include "platform/system/exceptions.h"
#include "views/text/ietextc.h"
#include "views/vector/ievect_file_format.h"
#include "views/vector/vect_text_encoding.h"

namespace VectFile {

namespace {

// Checked little-endian input; every read fails rather than run past the end.
struct TIn : LittleEndian::TIn {
    bool Color(TColor& V)
    {
        int32_t I = 0;
        if (!I32(I))
            return false;
        // The cast goes through uint32_t so that all 32 bits are kept as a pattern; a value with
        // the top bit set does not count as negative.
        V = TColor(uint32_t(I));
        return true;
    }
    // A length-prefixed string; the bytes grow with what arrives.
    bool Bytes(std::string& Out, int64_t& Budget)
    {
        int32_t Length = 0;
        // Budget is the caller's running allowance, so one string can take no more than the
        // earlier strings and records left over. It is compared before anything is read and
        // charged only once the bytes have arrived.
        if (!I32(Length) || Length < 0 || Length > Budget)
            return false;
        std::vector<uint8_t> Block;
        if (!IEReadBlockChecked(&S, Length, Block))
            return false;
        Out.assign(Block.begin(), Block.end());
        Budget -= Length;
        return true;
    }
};

// Has to run before any std::clamp: a NaN compares false with both bounds, so clamp alone would
// hand it through unchanged.
double Finite(double V, double Fallback) { return std::isfinite(V) ? V : Fallback; }

// A flag other than 1 means that no font follows: the call still succeeds and leaves Font empty,
// which is how callers tell "none stored" from a failed read.
bool ReadFont(TIn& In, std::optional<LOGFONTA>& Font)
{
    uint8_t Flag = 0;
    if (!In.U8(Flag))
        return false;
    Font.reset();
    if (Flag != 1)
        return true;
    LOGFONTA F;
    // The font is stored as the memory image of LOGFONTA, so any change to that struct's size or
    // packing would shift every field behind it.
    if (!IEReadChecked(&In.S, &F, sizeof F))
        return false;
    // A face name always ends inside its field; sizes stay drawable.
    F.lfFaceName[sizeof F.lfFaceName - 1] = 0;
    // The sign is kept, since Windows reads a negative height as character height and a positive
    // one as cell height: -5000 becomes -4096, not 4096.
    F.lfHeight = std::clamp(F.lfHeight, -MaxFontHeight, MaxFontHeight);
    F.lfWidth = std::clamp(F.lfWidth, -MaxFontHeight, MaxFontHeight);
    F.lfWeight = std::clamp(F.lfWeight, 0, 1000);
    Font = F;
    return true;
}

// The template's font at Height with the face "Arial": what rulers and
// angles of versions that stored none are given.
std::optional<LOGFONTA> DefaultMeasureFont(const TVectObject& Template, int32_t Height)
{
    LOGFONTA F = Template.Font ? *Template.Font : LOGFONTA{};
    F.lfHeight = Height;
    // The whole face name is cleared first because the copy below brings five letters and no
    // terminator; without this the tail of the template's face name would remain behind "Arial".
    std::memset(F.lfFaceName, 0, sizeof F.lfFaceName);
    std::memcpy(F.lfFaceName, "Arial", 5);
    return F;
}

}  // namespace

// Count is the number of records in the stream, not of objects gained: a group record adds its
// members and nothing for itself. On failure, Out keeps what was appended before the bad record,
// so callers must discard it.
bool TRecordReader::ReadRecords(int64_t Count, std::vector<TVectObject>& Out, int32_t Depth)
{
    if (Count < 0)
        return false;
    for (int64_t I = 0; I < Count; ++I)
        if (!ReadRecord(Out, Depth))
            return false;
    return true;
}

// Reads one record strictly in stream order. Nothing in a record marks where a field begins, so
// each version test and each kind branch must consume exactly what the writer of that version put
// there; one field too many or too few misreads everything after it. R reaches Out only at the
// end, when all of its fields have been read.
bool TRecordReader::ReadRecord(std::vector<TVectObject>& Out, int32_t Depth)
{
    TIn In{S};
    // Version characters are compared by their ASCII codes, which run without a gap from '1'
    // (0x31) to 'R' (0x52). So V >= 0x3D means version '=' or later, and 0x41 is 'A'.
    const uint8_t V = uint8_t(Version);
    // Each record is charged what it takes in memory before it is kept.
    Budget -= int64_t(sizeof(TVectObject)) + 64;
    if (Budget < 0)
        return false;

    // The values set here are what an object keeps when its version has no such field. A version
    // '1' record, for example, ends with shadow offsets of 2 and a label border of 1.
    TVectObject R;
    R.SoftShadow.OffsetX = 2;
    R.SoftShadow.OffsetY = 2;
    R.LabelBorder = 1;
    R.RulerUnit = ieuPIXELS;
    std::string Raw;
    int32_t Skipped = 0;
    // From version '<' on, a record starts with an int32 that is read only to get past it.
    if (V >= 0x3C && !In.I32(Skipped))
        return false;
    if (!In.I32(R.X1) || !In.I32(R.Y1) || !In.I32(R.X2) || !In.I32(R.Y2) || !In.U8(R.Kind))
        return false;
    if (V >= 0x4D && !In.U8(R.KeepAspect))
        return false;
    if (V >= 0x52 && !In.U8(R.BlendOp))
        return false;
    if (V >= 0x3D) {
        uint8_t Enabled = 0;
        if (!In.U8(Enabled) || !In.F64(R.SoftShadow.Radius) || !In.I32(R.SoftShadow.OffsetX) ||
            !In.I32(R.SoftShadow.OffsetY))
            return false;
        R.SoftShadow.Enabled = Enabled != 0;
        // A radius that is NaN or infinite becomes 3.0 first, and only then is the range applied.
        R.SoftShadow.Radius = std::clamp(Finite(R.SoftShadow.Radius, 3.0), 0.0, double(IEGaussMaxHalfWidth));
    }
    if (V >= 0x4F) {
        // The file holds the colour as blue, green, red. The || chain evaluates left to right, so
        // the order of the operands is the order of the bytes.
        if (!In.I32(R.SoftShadow.Intensity) || !In.U8(R.SoftShadow.Color.b) || !In.U8(R.SoftShadow.Color.g) ||
            !In.U8(R.SoftShadow.Color.r))
            return false;
        R.SoftShadow.Intensity = std::clamp(R.SoftShadow.Intensity, 0, 100);
    }
    if (!In.Bytes(Raw, Budget))
        return false;
    R.Name = TextToUtf8(Cp1252Decode(Raw));
    // Second charge for the name: Bytes took the stored length, this takes the UTF-8 length, which
    // can be up to three times as long. The budget may drop below zero here; the next string or
    // record then fails its check.
    Budget -= int64_t(R.Name.size());
    uint8_t PenStyle = 0, BrushStyle = 0;
    if (!In.I32(R.Tag) || !In.Color(R.PenColor) || !In.U8(PenStyle) || !In.I32(R.PenWidth) ||
        !In.Color(R.BrushColor) || !In.U8(BrushStyle) || !In.U8(R.Style))
        return false;
    // An unknown style is held to the highest known one instead of failing the record; the brush
    // style below is treated the same way.
    R.PenStyle = std::min<uint8_t>(PenStyle, psAlternate);
    R.BrushStyle = std::min<uint8_t>(BrushStyle, bsDiagCross);
    R.PenWidth = std::clamp(R.PenWidth, 0, MaxPenWidth);
    if (V >= 0x3D) {
        if (!In.I32(R.Transparency))
            return false;
        R.Transparency = std::clamp(R.Transparency, 0, 255);
    }
    if (V >= 0x40 && !In.U8(R.Highlight))
        return false;
    if (V >= 0x51) {
        if (!In.U8(R.TextQuality))
            return false;
        if (R.TextQuality > 6)
            R.TextQuality = 0;
    }
    if (V >= 0x49) {
        std::string Data;
        if (!In.Bytes(Data, Budget))
            return false;
        if (!Data.empty()) {
            // UserDataBlock owns the bytes and UserData only points into them, so the two must
            // travel together and the vector must not be resized while the pointer is in use. With
            // no data, all three fields keep their defaults.
            R.UserDataBlock = std::make_shared<std::vector<uint8_t>>(Data.begin(), Data.end());
            R.UserData = R.UserDataBlock->data();
            R.UserDataLen = int32_t(Data.size());
        }
    }

    const uint8_t Kind = R.Kind;
    if (Kind == vokNone) {
        // A group of old files: its members follow as full records.
        int32_t Members = 0;
        // Groups at depths 0 to 15 are accepted. Their members may sit at depth 16, but a further
        // group there is refused, which bounds the recursion.
        if (!In.I32(Members) || Members < 0 || Depth >= MaxGroupDepth)
            return false;
        // Members have their picture indices honoured even when the caller asked for the outer
        // record without pictures. The caller's setting is put back before the result is returned,
        // also after a failure.
        const bool Loaded = BitmapsLoaded;
        BitmapsLoaded = true;
        // Members go straight into the caller's Out, which flattens the tree; the group's own
        // fields read so far in R are dropped.
        const bool Ok = ReadRecords(Members, Out, Depth + 1);
        BitmapsLoaded = Loaded;
        return Ok;
    }
    // A label line takes part in three branches: its label fields here, the line ends next, and
    // the text fields further down. The order of these branches is the order in the stream.
    if (Kind == vokLabelLine) {
        uint8_t Style = 0;
        if (!In.Color(R.LabelBrushColor) || !In.U8(Style) || !In.U8(R.LabelPosition))
            return false;
        R.LabelBrushStyle = std::min<uint8_t>(Style, bsDiagCross);
        if (V >= 0x50 && !In.U8(R.LabelBorder))
            return false;
    }
    if (Kind == vokLine || Kind == vokLabelLine) {
        if (!In.U8(R.StartShape) || !In.U8(R.EndShape) || !In.I32(R.ShapeWidth) || !In.I32(R.ShapeLength))
            return false;
        R.ShapeWidth = std::clamp(R.ShapeWidth, -65535, 65535);
        R.ShapeLength = std::clamp(R.ShapeLength, -65535, 65535);
    }
    if (Kind == vokArc) {
        if (!In.F64(R.ArcStart) || !In.F64(R.ArcEnd))
            return false;
        // Angles that are not finite fall back to 0 and 2 pi, a full turn.
        R.ArcStart = Finite(R.ArcStart, 0);
        R.ArcEnd = Finite(R.ArcEnd, 2 * std::numbers::pi);
    }
    // Turns a stored index into one that is sure to name a picture, or -1. With three entries of
    // which entry 1 is empty, 0 and 2 stay as they are, while 1, 3 and -5 all become -1.
    auto PictureIndex = [&](int32_t Index) {
        const bool Valid = BitmapsLoaded && Index >= 0 && size_t(Index) < HasPicture.size() && HasPicture[size_t(Index)];
        return Valid ? Index : -1;
    };
    if (Kind == vokBitmap) {
        if (!In.I32(R.BitmapIndex))
            return false;
        R.BitmapIndex = PictureIndex(R.BitmapIndex);
        if (V >= 0x42 && !In.U8(R.BitmapBorder))
            return false;
        if (V >= 0x46) {
            if (!In.Bytes(Raw, Budget))
                return false;
            R.Text = Cp1252Decode(Raw);
            // Together with the byte per character already charged in Bytes, the text costs four
            // times its stored length: 100 bytes take 400 from the budget.
            Budget -= int64_t(Raw.size()) * 3;
        }
    }
    if (Kind == vokText || Kind == vokLabelLine || Kind == vokUser) {
        if (V >= 0x34 && !In.U8(R.TextAlign))
            return false;
        if (V >= 0x39 && !In.U8(R.AutoSize))
            return false;
        if (!In.Bytes(Raw, Budget))
            return false;
        R.Text = Cp1252Decode(Raw);
        Budget -= int64_t(Raw.size()) * 3;
        if (!ReadFont(In, R.Font))
            return false;
        if (V >= 0x3F) {
            int32_t Count = 0;
            if (!In.I32(Count))
                return false;
            // A count of zero or less means that neither points nor the character angle follow.
            if (Count > 0) {
                // The product is formed in 64 bits: 134217728 points of 16 bytes make 2147483648,
                // one more than an int32 holds. Checking both stream and budget up front keeps a
                // large count from growing the vector before the data run out.
                if (!IEStreamHolds(&S, int64_t(Count) * 16) || int64_t(Count) * 16 > Budget)
                    return false;
                Budget -= int64_t(Count) * 16;
                for (int32_t I = 0; I < Count; ++I) {
                    TVectCurvePoint P;
                    if (!In.F64(P.X) || !In.F64(P.Y))
                        return false;
                    R.CurvePoints.push_back({Finite(P.X, 0), Finite(P.Y, 0)});
                }
                if (!In.I32(R.CurveCharAngle))
                    return false;
            }
        }
        // Without points no angle was read, so it gets this fixed value whatever the version.
        if (R.CurvePoints.empty())
            R.CurveCharAngle = -10;
    }
    if (Kind == vokMemo) {
        if (!In.Bytes(Raw, Budget))
            return false;
        R.Text = Cp1252Decode(Raw);
        Budget -= int64_t(Raw.size()) * 3;
        if (!ReadFont(In, R.Font))
            return false;
        // Starts at 1 because versions before 'C' have no flag and always store the format
        // indices.
        uint8_t HasFormats = 1;
        if (V >= 0x43 && !In.U8(HasFormats))
            return false;
        if (HasFormats == 1) {
            // The number of indices is not stored; it is the length of the decoded text, one int32
            // per character. A decoder that yielded a different number of characters would shift
            // all the fields that follow.
            const int64_t Length = int64_t(R.Text.size());
            if (!IEStreamHolds(&S, Length * 4) || Length * 4 > Budget)
                return false;
            Budget -= Length * 4;
            R.MemoCharFormat.resize(size_t(Length));
            for (int32_t& Index : R.MemoCharFormat)
                if (!In.I32(Index))
                    return false;
        }
        int32_t FormatCount = 0;
        if (!In.I32(FormatCount) || FormatCount < 0)
            return false;
        // Each format is a record of fixed size, so the whole table can be checked and charged
        // before the first one is decoded.
        const int64_t FormatBytes = int64_t(FormatCount) * int64_t(IECharFormatRecordSize);
        if (!IEStreamHolds(&S, FormatBytes) || FormatBytes > Budget)
            return false;
        Budget -= FormatBytes;
        for (int32_t I = 0; I < FormatCount; ++I) {
            uint8_t Record[IECharFormatRecordSize];
            if (!IEReadChecked(&S, Record, sizeof Record))
                return false;
            R.MemoFormats.push_back(DecodeCharFormat(Record));
        }
        // Indices point into the formats read, or there are none to point at.
        if (R.MemoFormats.empty())
            R.MemoCharFormat.clear();
        // The list was emptied above if there are no formats, so wherever this loop finds an
        // index, format 0 exists as a fallback. With three formats, -1 and 3 both become 0.
        for (int32_t& Index : R.MemoCharFormat)
            if (Index < 0 || Index >= FormatCount)
                Index = 0;
        uint8_t BorderStyle = 0;
        if (!In.U8(R.MemoFixedFont) || !In.U8(R.AutoSize) || !In.I32(R.MemoLineSpacing) ||
            !In.Color(R.MemoBorderColor) || !In.U8(BorderStyle) || !In.U8(R.TextAlign) || !In.I32(R.MemoLineHeight))
            return false;
        R.MemoBorderStyle = std::min<uint8_t>(BorderStyle, psAlternate);
        R.MemoLineSpacing = std::clamp(R.MemoLineSpacing, -MaxFontHeight, MaxFontHeight);
        R.MemoLineHeight = std::clamp(R.MemoLineHeight, 0, MaxFontHeight);
        if (V >= 0x49) {
            if (!In.U8(R.MemoHasBitmap))
                return false;
            // The picture index and its border are present only when the flag is not 0; otherwise
            // the margins come next.
            if (R.MemoHasBitmap != 0) {
                if (!In.I32(R.BitmapIndex))
                    return false;
                R.BitmapIndex = PictureIndex(R.BitmapIndex);
                if (V >= 0x42 && !In.U8(R.BitmapBorder))
                    return false;
            }
        }
        if (V >= 0x48)
            for (double& M : R.MemoMargins) {
                if (!In.F64(M))
                    return false;
                // Margins are kept within 0 to 100: 150 becomes 100, -3 becomes 0, and a NaN
                // becomes 0.
                M = std::clamp(Finite(M, 0), 0.0, 100.0);
            }
        if (V >= 0x4C) {
            uint8_t BackStyle = 0;
            if (!In.U8(BackStyle))
                return false;
            R.MemoBackStyle = std::min<uint8_t>(BackStyle, bsDiagCross);
        }
    }
    // Stored for every kind except groups, which have returned by now. It lies between the text
    // kinds' fields and those of rulers, polylines, angles and user objects, so it cannot move
    // into a branch.
    if (V >= 0x4A && !In.U8(R.TextEditable))
        return false;
    if (Kind == vokRuler) {
        if (V >= 0x35) {
            if (!In.U8(R.RulerUnit) || !In.U8(R.RulerType))
                return false;
            // Replaces a unit outside the known range with the same default that R was given at
            // the start.
            if (R.RulerUnit >= IEUnitsCount)
                R.RulerUnit = ieuPIXELS;
            if (V >= 0x41 && !ReadFont(In, R.Font))
                return false;
            // Covers both versions '5' to '@', which store no ruler font, and later records whose
            // font flag says none.
            if (!R.Font)
                R.Font = DefaultMeasureFont(Template, 12);
        }
    }
    if (Kind == vokPolyline && V >= 0x38) {
        int32_t Count = 0;
        // Each point is two int32, hence 8 bytes. The rectangle behind the points is read even
        // when the count is 0.
        if (!In.I32(Count) || Count < 0 || !IEStreamHolds(&S, int64_t(Count) * 8) || int64_t(Count) * 8 > Budget)
            return false;
        Budget -= int64_t(Count) * 8;
        for (int32_t I = 0; I < Count; ++I) {
            TPoint P;
            if (!In.I32(P.X) || !In.I32(P.Y))
                return false;
            R.PolyPoints.push_back(P);
        }
        if (!In.I32(R.PolyBase.Left) || !In.I32(R.PolyBase.Top) || !In.I32(R.PolyBase.Right) ||
            !In.I32(R.PolyBase.Bottom))
            return false;
        if (V >= 0x3B && !In.U8(R.PolyClosed))
            return false;
    }
    if (Kind == vokAngle) {
        if (V >= 0x3A)
            for (TPoint& P : R.AnglePoints)
                if (!In.I32(P.X) || !In.I32(P.Y))
                    return false;
        if (V >= 0x4B && !ReadFont(In, R.Font))
            return false;
        // As for rulers, but at height 10 instead of 12.
        if (!R.Font)
            R.Font = DefaultMeasureFont(Template, 10);
    }
    if (Kind == vokUser && V >= 0x4E) {
        uint8_t HasInstance = 0;
        if (!In.U8(HasInstance))
            return false;
        if (HasInstance == 1) {
            // What an instance wrote can be skipped only by the instance
            // itself: a class nobody registered ends the read.
            std::string ClassName;
            if (!In.Bytes(ClassName, Budget))
                return false;
            std::unique_ptr<TIEVUserObject> Instance = CreateVectUserObject(ClassName);
            if (!Instance)
                return false;
            // The instance is initialized before it reads, so that its stored state is laid over
            // its starting state and not wiped by it.
            Instance->Initialize();
            try {
                Instance->ReadFromStream(S);
            } catch (...) {
                // Must be called inside the handler, while the exception is still the current one.
                // If it returns, the exception is turned into an ordinary failed read.
                RethrowProgramFailure();
                return false;
            }
            // The instance has no owner, record or handle yet; AddReadRecord supplies them once
            // the object is in a view.
            R.UserObject = std::shared_ptr<TIEVUserObject>(Instance.release());
        }
    }
    Out.push_back(std::move(R));
    return true;
}

namespace {

// The picture of a table entry (the stream left behind it).
bool ReadPicture(TStream& S, char Version, TIEBitmap& Bitmap)
{
    auto IO = TVevuzIzIO::CreateForBitmap(&Bitmap);
    IO->LoadFromStreamFormat(&S, Version <= '2' ? ioBMP : ioPNG);
    // The loader keeps such a failure in a member instead of throwing it. It is looked at before
    // Aborting so that it travels on as an exception and is not reduced to a bad picture.
    if (IO->ProgramFailure)
        std::rethrow_exception(IO->ProgramFailure);
    if (IO->Aborting || Bitmap.IsEmpty())
        return false;
    if (Version < '7' || Version > '<')
        return true;
    // The alpha rows of these versions follow the picture, deflated, the
    // bottom row first; they must fill the alpha channel exactly.
    TIn In{S};
    int32_t Length = 0;
    std::vector<uint8_t> Packed;
    if (!In.I32(Length) || !IEReadBlockChecked(&S, Length, Packed))
        return false;
    const int32_t W = Bitmap.GetWidth(), H = Bitmap.GetHeight();
    // One alpha byte per pixel without row padding: a 3 by 2 picture needs exactly 6 bytes, and
    // inflating to any other number refuses the entry.
    std::vector<uint8_t> Rows(size_t(int64_t(W) * H));
    try {
        if (InflateBounded(Packed.data(), int64_t(Packed.size()), Rows.data(), int64_t(Rows.size())) !=
            int64_t(Rows.size()))
            return false;
    } catch (...) {
        RethrowProgramFailure();
        return false;
    }
    TIEBitmap* Alpha = Bitmap.GetAlphaChannel();
    if (Alpha == nullptr)
        return false;
    // Turns the rows over while copying: with W = 3 and H = 2, bytes 0 to 2 go to scanline 1 and
    // bytes 3 to 5 to scanline 0.
    for (int32_t Y = 0; Y < H; ++Y)
        std::memcpy(Alpha->GetScanline(H - 1 - Y), Rows.data() + size_t(Y) * size_t(W), size_t(W));
    Alpha->Full = false;
    return true;
}

// The deflated records, inflated into memory up to MaxInflatedBytes. The
// data must reach their end: a stream cut short is refused (the library's
// decompression stream would hand over the part it had). What lies behind
// the data is given back to the stream.
bool InflateRecords(TStream& S, std::vector<uint8_t>& Out)
{
    z_stream Z{};
    if (inflateInit(&Z) != Z_OK)
        return false;
    // Releases zlib's state on every way out, including an exception from a vector that cannot
    // grow.
    struct TEnd {
        z_stream& Z;
        ~TEnd() { inflateEnd(&Z); }
    } End{Z};
    std::vector<uint8_t> In(1 << 16);
    int Result = Z_OK;
    while (Result != Z_STREAM_END) {
        // Input is fetched only after the last piece has been used up, so next_in never loses
        // bytes that inflate has not taken. Running out of input before the end marker is the
        // cut-short case.
        if (Z.avail_in == 0) {
            const int64_t Got = S.Read(In.data(), int64_t(In.size()));
            if (Got <= 0)
                return false;
            Z.next_in = In.data();
            Z.avail_in = uInt(Got);
        }
        const size_t Old = Out.size();
        if (int64_t(Old) >= MaxInflatedBytes)
            return false;
        // The check above leaves at least one byte of room, so inflate is never called with an
        // empty output. The last slice shrinks to end exactly at the limit.
        const size_t Room = size_t(std::min<int64_t>(1 << 16, MaxInflatedBytes - int64_t(Old)));
        Out.resize(Old + Room);
        Z.next_out = Out.data() + Old;
        Z.avail_out = uInt(Room);
        Result = inflate(&Z, Z_NO_FLUSH);
        // Cuts the slice back to what was produced: with 65536 bytes of room and 60000 left over,
        // 5536 stay. The next round appends right behind them.
        Out.resize(Old + (Room - Z.avail_out));
        // Corrupt data and a request for a preset dictionary both end up here.
        if (Result != Z_OK && Result != Z_STREAM_END)
            return false;
    }
    if (Z.avail_in > 0)
        S.Seek(-int64_t(Z.avail_in), soFromCurrent);
    return true;
}

}  // namespace

// Works in the order of the layout: header and scale, then the bitmap table, then all records
// inflated into memory and read from there. Out is filled along the way and may be half complete
// when the result is false, so it must be handed to a view only after true.
bool ReadBlock(TStream& S, const TVectObject& Template, TReadBlock& Out)
{
    try {
        TIn In{S};
        char Head[4];
        if (!IEReadChecked(&S, Head, 4) || std::memcmp(Head, Magic, 3) != 0 || !ValidVersion(Head[3]))
            return false;
        const char Version = Head[3];
        int32_t Length = 0, Entries = 0;
        if (!In.I32(Length))
            return false;
        if (Version == '1') {
            int32_t Scale = 0;
            if (!In.I32(Scale))
                return false;
            Out.Scale = Scale;
        } else if (!In.F64(Out.Scale)) {
            return false;
        }
        // A scale that measures nothing usable reads as none at all.
        if (!std::isfinite(Out.Scale) || Out.Scale <= 0)
            Out.Scale = 1.0;
        // Each entry takes at least its count.
        if (!In.I32(Entries) || Entries < 0 || Entries > MaxBitmapEntries || !IEStreamHolds(&S, int64_t(Entries) * 4))
            return false;
        // Runs parallel to Out.Bitmaps. Empty entries are stored as nullptr and not left out,
        // because records refer to pictures by position: use counts 2, 0, 1 give three entries,
        // with pictures at 0 and 2.
        std::vector<bool> HasPicture(size_t(Entries), false);
        for (int32_t I = 0; I < Entries; ++I) {
            int32_t Users = 0;
            if (!In.I32(Users))
                return false;
            // The use count only tells whether a picture follows; the view counts users afresh
            // when the objects are added.
            if (Users <= 0) {
                Out.Bitmaps.push_back(nullptr);
                continue;
            }
            auto Bitmap = std::make_unique<TIEBitmap>();
            if (!ReadPicture(S, Version, *Bitmap))
                return false;
            Out.Bitmaps.push_back(std::move(Bitmap));
            HasPicture[size_t(I)] = true;
        }
        std::vector<uint8_t> Records;
        if (!InflateRecords(S, Records))
            return false;
        TIEMemStream RecordStream(Records.data(), int64_t(Records.size()));
        TIn RecordIn{RecordStream};
        int32_t Count = 0;
        if (!RecordIn.I32(Count) || Count < 0)
            return false;
        // One reader, and so one budget, serves all records of the block, members of groups
        // included.
        TRecordReader Reader{RecordStream, Version, Template, HasPicture};
        // Room for the records the data can hold (a record takes at least
        // its corners and kind), up to a first slice: moving a long list of
        // records as it grows costs more than reading them.
        constexpr int64_t FirstSlice = 65536;
        // The 4 bytes taken off are the count itself, and 17 is four int32 corners plus the kind
        // byte. With 174 inflated bytes and a claimed count of 1000000, (174 - 4) / 17 + 1 = 11
        // places are reserved.
        Out.Records.reserve(
            size_t(std::min({int64_t(Count), (int64_t(Records.size()) - 4) / 17 + 1, FirstSlice})));
        return Reader.ReadRecords(Count, Out.Records);
    } catch (...) {
        RethrowProgramFailure();
        return false;
    }
}

}  // namespace VectFile

int32_t TVevuzIzVect::AddReadRecord(TVectObject& Record)
{
    // The instance read is the object's own (no clone); the user data block
    // read goes with the object.
    std::shared_ptr<TIEVUserObject> Instance = std::move(Record.UserObject);
    Record.UserObject.reset();
    // Record no longer holds the instance at this point, so AddObjectFrom sees a record without a
    // user object.
    const int32_t Handle = AddObjectFrom(Record);
    TVectObject& Obj = *FObjects[size_t(Handle)];
    // Pointer, length and owning block are set together, so the object shares ownership of the
    // bytes it points to after Record is gone.
    Obj.UserDataBlock = Record.UserDataBlock;
    Obj.UserData = Record.UserData;
    Obj.UserDataLen = Record.UserDataLen;
    if (Instance) {
        // Owner and Record are filled in before SetHandle is called, so an instance that reacts to
        // its handle already finds both. Record stays valid as further objects are added, since
        // FObjects holds pointers to the objects and not the objects themselves.
        Instance->Owner = this;
        Instance->Record = &Obj;
        Instance->SetHandle(Handle);
        Obj.UserObject = std::move(Instance);
    }
    return Handle;
}

// Replaces everything in the view and has no failure result, so it should be given only a block
// that ReadBlock accepted. The order matters: the template's picture is saved first, the old
// objects go next, then the table is exchanged, and only then are the new objects added.
void TVevuzIzVect::AdoptReadObjects(TReadObjects& Read)
{
    VectFile::TReadBlock& Block = Read.Block;
    // Every object read shares the pictures of the table; the template's
    // picture stays its own through the change.
    const bool Share = FShareBitmaps;
    FShareBitmaps = true;
    std::unique_ptr<TIEBitmap> TemplatePicture;
    if (TIEBitmap* Picture = GetBitmapOfIndex(FTemplate.BitmapIndex)) {
        // A real copy is needed, as clearing FBitmaps below destroys the entry that Picture points
        // to.
        TemplatePicture = std::make_unique<TIEBitmap>();
        TemplatePicture->Assign(Picture);
        SetObjBitmap(hobjTemplate, nullptr);
    }
    const bool AutoUndo = FObjAutoUndo;
    // Automatic undo is off just for the removal and gets its former setting back right after it.
    FObjAutoUndo = false;
    RemoveAllObjects();
    FObjAutoUndo = AutoUndo;

    FMeasureScale = Block.Scale;
    // Measures follow the scale read at once.
    ComputeUnitSizes();
    FBitmaps.clear();
    // Entries go in at their file positions, so the indices in the records fit without
    // translation. Each starts with no users, and the pass after the objects are added relies on
    // that count.
    for (auto& Bitmap : Block.Bitmaps)
        FBitmaps.push_back({std::move(Bitmap), 0});
    for (TVectObject& Record : Block.Records)
        AddReadRecord(Record);
    // Entries no object took are of no use.
    for (TBitmapEntry& Entry : FBitmaps)
        if (Entry.RefCount == 0)
            Entry.Bitmap.reset();
    // Sharing is restored before the template gets its picture back, so that this picture is
    // handled by the view's own setting.
    FShareBitmaps = Share;
    if (TemplatePicture)
        SetObjBitmap(hobjTemplate, TemplatePicture.get());
    Update();
}

// Reads a single record from a stream that is already inflated, with picture indices referring to
// the table the view holds now. Each call has a budget of its own. For a group, all members are
// added and the last one's handle is returned; an empty group gives hobjNone.
int32_t TVevuzIzVect::ReadObject(TStream& Stream, char Version, bool BitmapsLoaded)
{
    if (!VectFile::ValidVersion(Version))
        return hobjNone;
    std::vector<bool> HasPicture(FBitmaps.size());
    for (size_t I = 0; I < FBitmaps.size(); ++I)
        HasPicture[I] = FBitmaps[I].Bitmap != nullptr;
    // Records are gathered here first, so a read that fails midway through a group adds nothing to
    // the view.
    std::vector<TVectObject> Records;
    VectFile::TRecordReader Reader{Stream, Version, FTemplate, HasPicture, BitmapsLoaded};
    try {
        if (!Reader.ReadRecord(Records, 0))
            return hobjNone;
    } catch (...) {
        RethrowProgramFailure();
        return hobjNone;
    }
    int32_t Last = hobjNone;
    for (TVectObject& Record : Records)
        Last = AddReadRecord(Record);
    Update();
    return Last;
}
