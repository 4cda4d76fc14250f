/*
 * Turns a block of annotation records into a list of marks and back. Loading gathers the attribute
 * record and the named blocks of a mark, and builds the object when the next attribute record or
 * the end of the block shows that the mark is complete. The mark type in the first attribute bytes
 * decides which named block is interpreted, on loading and on saving. Points and text are malloc
 * blocks owned by the mark, so whatever replaces them must use malloc and free.
 */
#include "core/metadata/ieimaging_annot.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "core/bitmap/iebitmap.h"
#include "core/dib/dib_conversion.h"
#include "platform/system/exceptions.h"
#include "platform/system/rounding.h"
#include "core/defaults/view_defaults.h"

namespace {

// Gives nullptr for an empty source, so callers must treat nullptr as "none" and not as a failure;
// a failed allocation throws. The result is released with std::free.
template <class T>
T* CopyBlock(const T* Data, size_t Bytes)
{
    if (Data == nullptr || Bytes == 0)
        return nullptr;
    auto* Block = static_cast<T*>(std::malloc(Bytes));
    if (Block == nullptr)
        throw std::bad_alloc();
    std::memcpy(Block, Data, Bytes);
    return Block;
}

}  // namespace

TIEImagingObject::~TIEImagingObject()
{
    std::free(Points);
    std::free(Text);
}

void TIEImagingObject::Assign(const TIEImagingObject& Source)
{
    if (&Source == this)
        return;
    // A null pointer or a negative count both become zero points, which keeps the byte size below
    // from turning into a huge unsigned number.
    const int32_t Count = Source.Points != nullptr && Source.PointCount > 0 ? Source.PointCount : 0;
    uint8_t* NewPoints = CopyBlock(Source.Points, size_t(Count) * 8);
    char* NewText = nullptr;
    std::unique_ptr<TIEBitmap> NewImage;
    // The copies are complete before a member changes, so an exception leaves this mark as it was.
    // The two malloc blocks have no owner yet and must be freed by hand; NewImage releases itself.
    try {
        if (Source.Text != nullptr)
            NewText = CopyBlock(Source.Text, std::strlen(Source.Text) + 1);
        if (Source.Image) {
            NewImage = std::make_unique<TIEBitmap>();
            NewImage->Assign(Source.Image.get());
        }
    } catch (...) {
        std::free(NewPoints);
        std::free(NewText);
        throw;
    }
    Attributes = Source.Attributes;
    std::free(Points);
    Points = NewPoints;
    PointCount = NewPoints != nullptr ? Count : 0;
    std::free(Text);
    Text = NewText;
    Image = std::move(NewImage);
}

TIEImagingAnnot::TIEImagingAnnot(TIOParamsVals* Parent) : FParent(Parent) {}

TIEImagingAnnot::~TIEImagingAnnot() = default;

void TIEImagingAnnot::Clear()
{
    FObjects.clear();
}

void TIEImagingAnnot::Assign(const TIEImagingAnnot* Source)
{
    if (Source == nullptr || Source == this)
        return;
    Clear();
    for (const auto& Object : Source->FObjects)
        AddObject().Assign(*Object);
}

TIEImagingObject& TIEImagingAnnot::GetObject(int32_t Index)
{
    if (Index < 0 || Index >= Count())
        throw EListError(Index);
    return *FObjects[size_t(Index)];
}

const TIEImagingObject& TIEImagingAnnot::GetObject(int32_t Index) const
{
    // The non-const overload only checks the index and looks the mark up, so the cast modifies
    // nothing.
    return const_cast<TIEImagingAnnot*>(this)->GetObject(Index);
}

TIEImagingObject& TIEImagingAnnot::AddObject()
{
    // The list holds pointers, so the returned reference stays good when later additions make the
    // vector grow. It ends with Clear.
    FObjects.push_back(std::make_unique<TIEImagingObject>());
    return *FObjects.back();
}

// ---------------------------------------------------------------------------
// The annotation block

namespace {

// Mark types the block's data are interpreted for.
bool IsPictureMark(int32_t Type) { return Type == 1; }
bool IsPointMark(int32_t Type) { return Type == 3 || Type == 4; }
bool IsTextMark(int32_t Type) { return Type >= 7 && Type <= 10; }

int32_t Le32(const uint8_t* P)
{
    return int32_t(uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24);
}

// The named blocks met so far for the default group or the current mark.
struct TNamedBlocks {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> Blocks;

    const std::vector<uint8_t>* Find(const char* Name) const
    {
        for (const auto& B : Blocks)
            if (B.first == Name)
                return &B.second;
        return nullptr;
    }
    // A repeated name replaces the earlier data, so the last block of a name counts and Find has
    // one match at most.
    void Set(const std::string& Name, std::vector<uint8_t> Data)
    {
        for (auto& B : Blocks)
            if (B.first == Name) {
                B.second = std::move(Data);
                return;
            }
        Blocks.emplace_back(Name, std::move(Data));
    }
};

// Reads the named block at Pos into Holder and moves Pos past its data.
void ReadNamedBlock(const uint8_t* Data, int64_t Length, int64_t& Pos, int32_t Flag, TNamedBlocks& Holder)
{
    // Without room for the name and the length, moving to the end stops the loop in
    // LoadFromBuffer.
    if (Pos + 12 > Length) {
        Pos = Length;
        return;
    }
    std::string Name(reinterpret_cast<const char*>(Data + Pos), 8);
    // A name may fill its 8 bytes with no zero, as OiAnoDat does; the string's own terminator then
    // stops strlen. OiGroup has one padding zero and is cut to 7 characters.
    Name.resize(std::strlen(Name.c_str()));
    // Read as unsigned and kept in 64 bits, so a huge length carries Pos past Length instead of
    // wrapping back, and the caller's loop ends.
    const int64_t Size = uint32_t(Le32(Data + Pos + 8));
    // With Pos at 16 the data start at 28, or at 32 when the format flag is 0.
    const int64_t Start = Pos + 12 + (Flag == 0 ? 4 : 0);
    Pos = Start + Size;
    if (Name != "OiAnoDat" && Name != "OiFilNam" && Name != "OiDIB" && Name != "OiGroup" && Name != "OiIndex" &&
        Name != "OiAnText")
        return;
    // A block cut short keeps what is there.
    const int64_t Held = Start >= Length ? 0 : std::min(Size, Length - Start);
    // When nothing is held both ends are Data itself, which gives an empty vector without forming
    // a pointer beyond the buffer.
    Holder.Set(Name, std::vector<uint8_t>(Data + (Held > 0 ? Start : 0), Data + (Held > 0 ? Start + Held : 0)));
}

void AppendLe32(std::vector<uint8_t>& Out, int32_t V)
{
    for (int i = 0; i < 4; ++i)
        Out.push_back(uint8_t(uint32_t(V) >> (8 * i)));
}

void AppendNamed(std::vector<uint8_t>& Out, int32_t RecordType, const char* Name, const uint8_t* Data, size_t Size)
{
    AppendLe32(Out, RecordType);
    // The record size covers the 8-byte name and the 4-byte length, not the data that follow.
    AppendLe32(Out, 12);
    char Padded[8] = {};
    std::memcpy(Padded, Name, std::min<size_t>(std::strlen(Name), 8));
    Out.insert(Out.end(), Padded, Padded + 8);
    AppendLe32(Out, int32_t(Size));
    Out.insert(Out.end(), Data, Data + Size);
}

void AppendNamedText(std::vector<uint8_t>& Out, int32_t RecordType, const char* Name, const std::string& Text)
{
    // The extra byte stores the terminating zero as part of the data.
    AppendNamed(Out, RecordType, Name, reinterpret_cast<const uint8_t*>(Text.c_str()), Text.size() + 1);
}

}  // namespace

void TIEImagingAnnot::LoadFromBuffer(const uint8_t* Data, int32_t Length)
{
    UserChanged = false;
    if (Data == nullptr || Length < 8)
        return;
    const int32_t Flag = Le32(Data + 4);
    TNamedBlocks Defaults, Mark;
    std::array<uint8_t, TIEImagingObject::AttributesSize> Attributes{};

    // Builds a mark from the attributes and the blocks gathered so far. The attributes start as
    // zeros, so the call made at the first attribute record finds type 0 and adds nothing.
    const auto Finish = [&]() {
        const int32_t Type = Le32(Attributes.data());
        if (Type < 1)
            return;
        TIEImagingObject& Object = AddObject();
        Object.Attributes = Attributes;
        if (IsPictureMark(Type)) {
            if (const auto* Dib = Mark.Find("OiDIB")) {
                auto Image = std::make_unique<TIEBitmap>();
                if (VideoDIBToBitmap(Dib->data(), int64_t(Dib->size()), Image.get()) != 0)
                    Object.Image = std::move(Image);
            }
        } else if (IsPointMark(Type)) {
            if (const auto* Points = Mark.Find("OiAnoDat"); Points && Points->size() >= 8) {
                // The stored count at offset 4 is held between zero and the points really present:
                // a 40-byte block claiming 10 points gives (40 - 8) / 8 = 4.
                const int64_t Count =
                    std::min<int64_t>(std::max(Le32(Points->data() + 4), 0), int64_t(Points->size() - 8) / 8);
                Object.Points = CopyBlock(Points->data() + 8, size_t(Count) * 8);
                Object.PointCount = Object.Points ? int32_t(Count) : 0;
            }
        } else if (IsTextMark(Type)) {
            if (const auto* Text = Mark.Find("OiAnText"); Text && Text->size() >= 16) {
                const char* Begin = reinterpret_cast<const char*>(Text->data() + 16);
                // The text begins after a 16-byte header and ends at its first zero or at the end
                // of the block, so it need not be terminated in the file.
                const size_t Size = strnlen(Begin, Text->size() - 16);
                Object.Text = static_cast<char*>(std::malloc(Size + 1));
                if (!Object.Text)
                    throw std::bad_alloc();
                std::memcpy(Object.Text, Begin, Size);
                Object.Text[Size] = 0;
                int32_t Scale = Le32(Text->data() + 8);
                // Scale is the divisor of the height conversion below, so zero has to be replaced
                // first.
                if (Scale == 0)
                    Scale = DefaultCreationScale;
                // The height is kept at the default creation scale.
                const int32_t Height = Le32(Object.Attributes.data() + 48);
                // In floating point: the file's numbers may be anything.
                const double Inner = std::trunc(1000.0 / Scale * Height);
                // A height of 12 stored with scale 1000 gives Inner 12 and becomes 12 * 7500 /
                // 1000 = 90. SaveToBytes writes the default scale beside the text, so the height
                // and the scale must stay in step.
                const int32_t Scaled = Trunc(-std::trunc(-Inner * double(DefaultCreationScale) / 1000.0));
                for (int i = 0; i < 4; ++i)
                    Object.Attributes[size_t(48 + i)] = uint8_t(uint32_t(Scaled) >> (8 * i));
            }
        }
    };

    int64_t Pos = 8;
    while (Pos + 8 <= Length) {
        const int32_t Type = Le32(Data + Pos);
        // The record's size field is passed over unread; the type alone decides how much further
        // Pos moves.
        Pos += 8;
        if (Type == 2) {
            ReadNamedBlock(Data, Length, Pos, Flag, Defaults);
        } else if (Type == 6) {
            ReadNamedBlock(Data, Length, Pos, Flag, Mark);
        } else if (Type == 5) {
            // The finished mark must be built before its blocks and attributes are reset for the
            // new one.
            Finish();
            Mark.Blocks.clear();
            Attributes.fill(0);
            // The loop condition keeps Pos within Length here, so Held is not negative. A record
            // cut short leaves the rest of the attributes at zero.
            const int64_t Held = std::min<int64_t>(TIEImagingObject::AttributesSize, Length - Pos);
            std::memcpy(Attributes.data(), Data + Pos, size_t(Held));
            Pos += TIEImagingObject::AttributesSize;
        }
    }
    // The last mark has no attribute record after it to trigger its construction.
    Finish();
    UserChanged = false;
}

std::vector<uint8_t> TIEImagingAnnot::SaveToBytes() const
{
    std::vector<uint8_t> Out;
    if (FObjects.empty())
        return Out;
    AppendLe32(Out, 0);
    // Format flag 1 means that named blocks have no extra four bytes before their data, which is
    // how AppendNamed writes them.
    AppendLe32(Out, 1);
    AppendNamedText(Out, 2, "OiGroup", "0");
    AppendNamedText(Out, 2, "OiIndex", "1");
    for (size_t i = 0; i < FObjects.size(); ++i) {
        const TIEImagingObject& Object = *FObjects[i];
        AppendLe32(Out, 5);
        AppendLe32(Out, TIEImagingObject::AttributesSize);
        Out.insert(Out.end(), Object.Attributes.begin(), Object.Attributes.end());
        const int32_t Type = Le32(Object.Attributes.data());
        if (IsPictureMark(Type)) {
            std::vector<uint8_t> Data;
            for (int32_t V : {1, 1000, ScreenPixelsPerInchX, ScreenPixelsPerInchY, ScreenPixelsPerInchX,
                              ScreenPixelsPerInchY, 0, 0})
                AppendLe32(Data, V);
            Data.resize(56, 0);
            AppendNamed(Out, 6, "OiAnoDat", Data.data(), Data.size());
            if (Object.Image) {
                const std::vector<uint8_t> Dib = _CopyBitmaptoDIBEx(Object.Image.get(), 0, 0, 0, 0, 200, 200);
                AppendNamed(Out, 6, "OiDIB", Dib.data(), Dib.size());
            }
        } else if (IsPointMark(Type)) {
            const int32_t Count = Object.Points ? Object.PointCount : 0;
            std::vector<uint8_t> Data;
            AppendLe32(Data, Count);
            // The count is written twice; LoadFromBuffer reads the second one, at offset 4, and
            // the points from offset 8.
            AppendLe32(Data, Count);
            if (Count > 0)
                Data.insert(Data.end(), Object.Points, Object.Points + size_t(Count) * 8);
            AppendNamed(Out, 6, "OiAnoDat", Data.data(), Data.size());
        } else if (IsTextMark(Type)) {
            const std::string Text = Object.Text ? Object.Text : "";
            std::vector<uint8_t> Data;
            // These four numbers are the 16-byte header that LoadFromBuffer skips, with the
            // creation scale at offset 8. The text length leaves out the terminator added below.
            for (int32_t V : {0, 1000, int32_t(DefaultCreationScale), int32_t(Text.size())})
                AppendLe32(Data, V);
            Data.insert(Data.end(), Text.begin(), Text.end());
            Data.push_back(0);
            AppendNamed(Out, 6, "OiAnText", Data.data(), Data.size());
        }
        AppendNamedText(Out, 6, "OiGroup", "0");
        AppendNamedText(Out, 6, "OiIndex", std::to_string(i));
    }
    return Out;
}

void TIEImagingAnnot::SaveToBuffer(uint8_t*& Data, int32_t& Length) const
{
    const std::vector<uint8_t> Bytes = SaveToBytes();
    // Set first, so that an empty block, one too long for an int32_t or a failed allocation leaves
    // nullptr and 0.
    Data = nullptr;
    Length = 0;
    if (Bytes.empty() || Bytes.size() > size_t(INT32_MAX))
        return;
    Data = CopyBlock(Bytes.data(), Bytes.size());
    Length = int32_t(Bytes.size());
}
