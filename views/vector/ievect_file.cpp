// The "IEV" block of TVevuzIzVect: writing it, the probes, the vector file,
// and the combined block of layers and objects.

#include <cstring>

#include "codecs/zlib/iezlib.h"
#include "core/bitmap/iebitmap.h"
#include "core/parallel/work_pool.h"
#include "core/streams/iestreams.h"
#include "core/util/program_failure.h"
#include "core/util/untrusted_input.h"
#include "io/component/vevuzizio.h"
#include "io/registry/format_registry.h"
#include "platform/system/exceptions.h"
#include "views/imageview/view_layers_file.h"
#include "views/text/ietextc.h"
#include "views/vector/ievect_file_format.h"
#include "views/vector/vect_text_encoding.h"
#include "views/vector/vect_unit.h"

namespace VectFile {

void PutString(TStream& S, const std::string& Bytes)
{
    // Checked before anything goes out, so a length that does not fit in 32 bits is never written
    // wrapped round.
    if (Bytes.size() > size_t(INT32_MAX))
        throw EWriteError("text too long for a vector record");
    // The length counts bytes and no terminator follows: "abc" takes 4 + 3 bytes, an empty string
    // only the 4 bytes of its zero length.
    PutI32(S, int32_t(Bytes.size()));
    if (!Bytes.empty())
        S.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
}

namespace {

void PutFont(TStream& S, const std::optional<LOGFONTA>& Font)
{
    // One byte tells whether a font follows. The LOGFONTA is written as it lies in memory, so its
    // layout is part of the format.
    PutU8(S, Font ? 1 : 0);
    if (Font)
        S.WriteBuffer(&*Font, sizeof(LOGFONTA));
}

// The text is encoded first, so the stored length is that of the encoded bytes.
void PutText(TStream& S, const std::u32string& Text) { PutString(S, Cp1252Encode(Text)); }

}  // namespace

void WriteRecord(TStream& S, const TVectObject& Obj, int32_t Handle)
{
    // The fields carry no tags: a reader can tell them apart only by their order, widths and the
    // Kind written below. Adding, moving or resizing one here changes the format and needs the
    // same change in the reader.
    PutI32(S, Handle);
    PutI32(S, Obj.X1);
    PutI32(S, Obj.Y1);
    PutI32(S, Obj.X2);
    PutI32(S, Obj.Y2);
    PutU8(S, Obj.Kind);
    PutU8(S, Obj.KeepAspect);
    PutU8(S, Obj.BlendOp);
    PutU8(S, Obj.SoftShadow.Enabled ? 1 : 0);
    PutF64(S, Obj.SoftShadow.Radius);
    PutI32(S, Obj.SoftShadow.OffsetX);
    PutI32(S, Obj.SoftShadow.OffsetY);
    PutI32(S, Obj.SoftShadow.Intensity);
    // The colour goes out byte by byte as blue, green, red, independent of how its structure is
    // laid out.
    PutU8(S, Obj.SoftShadow.Color.b);
    PutU8(S, Obj.SoftShadow.Color.g);
    PutU8(S, Obj.SoftShadow.Color.r);
    // The name is held as UTF-8, unlike Obj.Text, so it is decoded before it is encoded for the
    // file.
    PutString(S, Cp1252Encode(Utf8ToText(Obj.Name)));
    PutI32(S, Obj.Tag);
    PutI32(S, int32_t(Obj.PenColor));
    PutU8(S, Obj.PenStyle);
    PutI32(S, Obj.PenWidth);
    PutI32(S, int32_t(Obj.BrushColor));
    PutU8(S, Obj.BrushStyle);
    PutU8(S, Obj.Style);
    PutI32(S, Obj.Transparency);
    PutU8(S, Obj.Highlight);
    PutU8(S, Obj.TextQuality);
    // A null pointer or a negative length is written as length 0, so the length always matches the
    // bytes that follow.
    const int32_t UserLen = Obj.UserData != nullptr ? std::max(Obj.UserDataLen, 0) : 0;
    PutI32(S, UserLen);
    if (UserLen > 0)
        S.WriteBuffer(Obj.UserData, UserLen);

    // From here on the parts depend on Kind, and one kind may take several of them. A label line
    // writes its label fields, then the line ends, then the text part, in that order.
    switch (Obj.Kind) {
    case vokNone:
        // A group of old files; the store never holds members for one.
        PutI32(S, 0);
        break;
    case vokLabelLine:
        PutI32(S, int32_t(Obj.LabelBrushColor));
        PutU8(S, Obj.LabelBrushStyle);
        PutU8(S, Obj.LabelPosition);
        PutU8(S, Obj.LabelBorder);
        break;
    default:
        break;
    }
    if (Obj.Kind == vokLine || Obj.Kind == vokLabelLine) {
        PutU8(S, Obj.StartShape);
        PutU8(S, Obj.EndShape);
        PutI32(S, Obj.ShapeWidth);
        PutI32(S, Obj.ShapeLength);
    }
    if (Obj.Kind == vokArc) {
        PutF64(S, Obj.ArcStart);
        PutF64(S, Obj.ArcEnd);
    }
    if (Obj.Kind == vokBitmap) {
        PutI32(S, Obj.BitmapIndex);
        PutU8(S, Obj.BitmapBorder);
        PutText(S, Obj.Text);
    }
    if (Obj.Kind == vokText || Obj.Kind == vokLabelLine || Obj.Kind == vokUser) {
        PutU8(S, Obj.TextAlign);
        PutU8(S, Obj.AutoSize);
        PutText(S, Obj.Text);
        PutFont(S, Obj.Font);
        // The count is written even when it is 0. The character angle follows only if there are
        // points, so a reader needs the count to know whether to expect it.
        PutI32(S, Obj.CurveCount());
        if (!Obj.CurvePoints.empty()) {
            for (const TVectCurvePoint& P : Obj.CurvePoints) {
                PutF64(S, P.X);
                PutF64(S, P.Y);
            }
            PutI32(S, Obj.CurveCharAngle);
        }
    }
    if (Obj.Kind == vokMemo) {
        PutText(S, Obj.Text);
        PutFont(S, Obj.Font);
        // One format index per stored character.
        const bool HasFormats = !Obj.MemoCharFormat.empty();
        PutU8(S, HasFormats ? 1 : 0);
        // The number of indices follows the text, not the array: missing ones are written as 0 and
        // surplus ones are left out.
        if (HasFormats)
            for (size_t I = 0; I < Obj.Text.size(); ++I)
                PutI32(S, I < Obj.MemoCharFormat.size() ? Obj.MemoCharFormat[I] : 0);
        if (Obj.MemoFormats.size() > size_t(INT32_MAX))
            throw EWriteError("too many memo formats");
        PutI32(S, int32_t(Obj.MemoFormats.size()));
        for (const TIECharFormat& F : Obj.MemoFormats) {
            const std::string Record = EncodeCharFormat(F);
            S.WriteBuffer(Record.data(), int64_t(Record.size()));
        }
        PutU8(S, Obj.MemoFixedFont);
        PutU8(S, Obj.AutoSize);
        PutI32(S, Obj.MemoLineSpacing);
        PutI32(S, int32_t(Obj.MemoBorderColor));
        PutU8(S, Obj.MemoBorderStyle);
        PutU8(S, Obj.TextAlign);
        PutI32(S, Obj.MemoLineHeight);
        PutU8(S, Obj.MemoHasBitmap);
        // The picture index and border are present only when the flag just written is not 0.
        if (Obj.MemoHasBitmap != 0) {
            PutI32(S, Obj.BitmapIndex);
            PutU8(S, Obj.BitmapBorder);
        }
        for (double M : Obj.MemoMargins)
            PutF64(S, M);
        PutU8(S, Obj.MemoBackStyle);
    }
    // Written for every kind, after the memo part and before the ruler, polyline, angle and user
    // parts.
    PutU8(S, Obj.TextEditable);
    if (Obj.Kind == vokRuler) {
        PutU8(S, Obj.RulerUnit);
        PutU8(S, Obj.RulerType);
        PutFont(S, Obj.Font);
    }
    if (Obj.Kind == vokPolyline) {
        if (Obj.PolyPoints.size() > size_t(INT32_MAX))
            throw EWriteError("too many polyline points");
        PutI32(S, Obj.PolyCount());
        for (const TPoint& P : Obj.PolyPoints) {
            PutI32(S, P.X);
            PutI32(S, P.Y);
        }
        PutI32(S, Obj.PolyBase.Left);
        PutI32(S, Obj.PolyBase.Top);
        PutI32(S, Obj.PolyBase.Right);
        PutI32(S, Obj.PolyBase.Bottom);
        PutU8(S, Obj.PolyClosed);
    }
    if (Obj.Kind == vokAngle) {
        for (const TPoint& P : Obj.AnglePoints) {
            PutI32(S, P.X);
            PutI32(S, P.Y);
        }
        PutFont(S, Obj.Font);
    }
    if (Obj.Kind == vokUser) {
        const std::string ClassName = Obj.UserObject ? VectUserObjectClassName(*Obj.UserObject) : std::string();
        // An instance of a class nobody registered could never be read
        // back: it is written as an object without instance.
        PutU8(S, ClassName.empty() ? 0 : 1);
        // The record puts no length before the instance's own data, so a reader depends on the
        // class to consume exactly what WriteToStream wrote.
        if (!ClassName.empty()) {
            PutString(S, ClassName);
            Obj.UserObject->WriteToStream(S);
        }
    }
}

}  // namespace VectFile

using namespace VectFile;

void TVevuzIzVect::WriteObject(TStream& Stream, int32_t hobj)
{
    // Both handles write every object in drawing order. The sequence of records thus keeps the
    // stacking, while the handle in each record keeps the object's index.
    if (hobj == hobjAll || hobj == hobjNone) {
        for (int32_t Handle : FDrawOrder)
            WriteRecord(Stream, *FObjects[size_t(Handle)], Handle);
        return;
    }
    // The last object by index, which need not be the topmost in drawing order. With no objects
    // this gives -1.
    if (hobj == hobjLast)
        hobj = ObjectsCount() - 1;
    // A handle without a record writes nothing and reports no error.
    if (const TVectObject* Obj = GetObjRecord(hobj))
        WriteRecord(Stream, *Obj, hobj);
}

void TVevuzIzVect::WriteAllRecords(TStream& Stream)
{
    // The count comes before the records, so FDrawOrder must hold exactly one entry for each
    // object counted.
    PutI32(Stream, ObjectsCount());
    WriteObject(Stream, hobjAll);
}

void TVevuzIzVect::WriteVectorBlock(TStream& Stream)
{
    // Packed before the table's size and pictures are written; the records that follow refer to
    // this table by BitmapIndex, so it must not change again until they are out.
    PackBitmapTable();
    const int64_t Start = Stream.GetPosition();
    Stream.WriteBuffer(Magic, 3);
    PutU8(Stream, uint8_t(VectBlockVersion));
    // Holds the place of the block's length, which is known only at the end. It lies 4 bytes after
    // Start, behind the 3 magic bytes and the version.
    PutI32(Stream, 0);
    PutF64(Stream, FMeasureScale);
    PutI32(Stream, BitmapTableSize());
    // Users among the objects: the template's own reference is not written,
    // so a picture only the template holds stays out.
    const int32_t Entries = BitmapTableSize();
    std::vector<int32_t> Users(static_cast<size_t>(Entries));
    // A picture with 3 references, one of them the template's, is written with 2 users; one that
    // only the template holds gets 0.
    for (int32_t I = 0; I < Entries; ++I)
        Users[size_t(I)] = FBitmaps[size_t(I)].RefCount - (FTemplate.BitmapIndex == I ? 1 : 0);
    // The pictures are coded on every core, each into a stream of its own,
    // and written in table order.
    std::vector<TMemoryStream> Pictures(static_cast<size_t>(Entries));
    // Chars and not bools: a vector of bool packs its elements into shared bytes, and workers
    // setting neighbouring flags would disturb each other.
    std::vector<char> Failed(static_cast<size_t>(Entries), 0);
    // The components are made and freed here; the workers only code.
    std::vector<std::unique_ptr<TVevuzIzIO>> Coders(static_cast<size_t>(Entries));
    // Entries without users keep a null coder, which the workers take as the sign to skip them.
    for (int32_t I = 0; I < Entries; ++I)
        if (Users[size_t(I)] > 0)
            Coders[size_t(I)] = TVevuzIzIO::CreateForBitmap(FBitmaps[size_t(I)].Bitmap.get());
    // Each index belongs to one range, and a worker touches only the coder, stream and flag of its
    // own indices, so no lock is needed.
    TIEWorkPool::Shared().ParallelFor(Entries, 1, [&](int64_t First, int64_t Last) {
        for (int64_t I = First; I < Last; ++I)
            if (Coders[size_t(I)]) {
                Coders[size_t(I)]->SaveToStreamFormat(&Pictures[size_t(I)], ioPNG);
                // The outcome is copied out here because the coders are freed before the results
                // are looked at.
                Failed[size_t(I)] = Coders[size_t(I)]->Aborting ? 1 : 0;
            }
    });
    Coders.clear();
    for (int32_t I = 0; I < Entries; ++I) {
        // An unused entry still writes its 0, with no picture behind it. That keeps the table
        // positions in line with the BitmapIndex values in the records.
        PutI32(Stream, Users[size_t(I)]);
        if (Users[size_t(I)] <= 0)
            continue;
        // Raised on the calling thread, once the workers are done; the length in the header is
        // still 0 at that point.
        if (Failed[size_t(I)])
            throw EWriteError("a picture of the vector objects could not be written");
        // No byte count is put before the picture, so its end has to be found from the PNG data
        // itself.
        Stream.WriteBuffer(Pictures[size_t(I)].Memory(), Pictures[size_t(I)].GetSize());
    }
    // The records go through memory first: the deflate stream then gets
    // them in large blocks.
    TMemoryStream Records;
    WriteAllRecords(Records);
    {
        // The inner scope ends the compressor before the position is read below, so the length
        // covers all of its output.
        TZCompressionStream Z(&Stream, 2);
        Z.WriteBuffer(Records.Memory(), Records.GetSize());
        Z.Finish();
    }
    const int64_t End = Stream.GetPosition();
    // The length counts from the first magic byte, header included, and has to fit in a signed
    // 32-bit field.
    if (End - Start > INT32_MAX)
        throw EWriteError("vector block too large");
    // The length is filled in afterwards, so the stream must allow seeking back; then the position
    // returns to the end, where the caller may go on writing.
    Stream.SetPosition(Start + 4);
    PutI32(Stream, int32_t(End - Start));
    Stream.SetPosition(End);
}

bool TVevuzIzVect::IsVectorBlock(TStream& Stream)
{
    try {
        const int64_t Position = Stream.GetPosition();
        char Head[4];
        // Only the first four bytes are looked at, and the position is put back so that the caller
        // can read the block from its start.
        const bool Ok = IEReadChecked(&Stream, Head, 4) && std::memcmp(Head, Magic, 3) == 0 && ValidVersion(Head[3]);
        Stream.SetPosition(Position);
        return Ok;
    } catch (...) {
        // Lets a failure of the program itself pass on; any other exception, such as one from
        // reading, means that this is no vector block.
        RethrowProgramFailure();
        return false;
    }
}

bool TVevuzIzVect::IsAllBlock(TStream& Stream)
{
    try {
        const int64_t Position = Stream.GetPosition();
        bool Ok = false;
        uint8_t B[4];
        if (IEReadChecked(&Stream, B, 4)) {
            // Four bytes, lowest first, taken as a signed number: 10 01 00 00 in hexadecimal is
            // 272. Values with the top bit set become negative and are refused below.
            const int64_t At = int32_t(uint32_t(B[0]) | uint32_t(B[1]) << 8 | uint32_t(B[2]) << 16 |
                                       uint32_t(B[3]) << 24);
            // The order matters: the layers are probed where the stream stands after the offset,
            // and only then does it move to the vector block.
            Ok = At >= 0 && At <= Stream.GetSize() && IsLayersBlock(&Stream) && IESeekChecked(&Stream, At) &&
                 IsVectorBlock(Stream);
        }
        Stream.SetPosition(Position);
        return Ok;
    } catch (...) {
        RethrowProgramFailure();
        return false;
    }
}

// These two wrappers answer false for a null stream, so callers need no test of their own.
bool IsVectorBlockStream(TStream* Stream) { return Stream != nullptr && TVevuzIzVect::IsVectorBlock(*Stream); }

bool IsAllBlockStream(TStream* Stream) { return Stream != nullptr && TVevuzIzVect::IsAllBlock(*Stream); }

bool TVevuzIzVect::ReadVectorBlock(TStream& Stream)
{
    // Everything is read into a separate holder and adopted only after ReadBlock succeeds, so a
    // refused block does not replace the current objects.
    TReadObjects Read;
    if (!ReadBlock(Stream, FTemplate, Read.Block))
        return false;
    AdoptReadObjects(Read);
    return true;
}

bool TVevuzIzVect::LoadVectorFile(const std::string& FileName)
{
    if (FileName.empty())
        return false;
    // The stream lives only for this call, so nothing that is read may keep a reference to it.
    TIEWideFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
    return ReadVectorBlock(File);
}

bool TVevuzIzVect::WriteAllBlock(TStream& Stream, int32_t Codec)
{
    // The layers block holds absolute offsets of its pictures, so it is
    // written in place; a codec that cannot keep the layers is refused
    // before anything is written.
    if (!LayersCodecWritable(Codec, FLayers))
        return false;
    const int64_t Start = Stream.GetPosition();
    // Holds the place of the vector block's offset, filled in once the layers are written.
    PutI32(Stream, 0);
    if (!WriteLayersBlock(Stream, Codec))
        throw EWriteError("the layers of the combined block could not be written");
    // An absolute position in the stream, not a distance from Start. With Start 0 and layers of
    // 500 bytes it is 504. A combined block therefore cannot be moved to another position without
    // rewriting it.
    const int64_t VectorAt = Stream.GetPosition();
    if (VectorAt > INT32_MAX)
        throw EWriteError("layers block too large for the combined block");
    Stream.SetPosition(Start);
    PutI32(Stream, int32_t(VectorAt));
    // Back behind the layers before the objects are written; otherwise they would overwrite the
    // start of the layers block.
    Stream.SetPosition(VectorAt);
    WriteVectorBlock(Stream);
    return true;
}

bool TVevuzIzVect::ReadAllBlock(TStream& Stream)
{
    // The objects are read before the layers change, so a block whose
    // objects cannot be read leaves layers and objects as they were.
    TReadObjects Read;
    int64_t LayersAt = 0, End = 0;
    try {
        // The layers begin right behind the four bytes of the offset.
        LayersAt = Stream.GetPosition() + 4;
        uint8_t B[4];
        if (!IEReadChecked(&Stream, B, 4))
            return false;
        const int64_t VectorAt =
            int32_t(uint32_t(B[0]) | uint32_t(B[1]) << 8 | uint32_t(B[2]) << 16 | uint32_t(B[3]) << 24);
        // An offset that is negative or points before the layers is refused before any seek.
        if (VectorAt < LayersAt || !IESeekChecked(&Stream, VectorAt))
            return false;
        if (!ReadBlock(Stream, FTemplate, Read.Block))
            return false;
        // The end of the objects is the end of the whole block. It is kept because the layers,
        // which lie earlier in the stream, are read next.
        End = Stream.GetPosition();
        Stream.SetPosition(LayersAt);
    } catch (...) {
        RethrowProgramFailure();
        return false;
    }
    // On failure the objects just read are dropped and the present ones stay.
    if (!ReadLayersBlock(Stream))
        return false;
    AdoptReadObjects(Read);
    // Leaves the stream behind the whole block instead of behind the layers, so that a caller can
    // read on.
    Stream.SetPosition(End);
    return true;
}

bool TVevuzIzVect::LoadAllFile(const std::string& FileName)
{
    if (FileName.empty())
        return false;
    TIEWideFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
    return ReadAllBlock(File);
}
