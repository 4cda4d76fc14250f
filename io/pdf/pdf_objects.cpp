/*
 * Turns the in-memory object tree into PDF bytes. Each Write notes the stream position in Offset,
 * then prints its own syntax; containers and streams call Write on what they hold, so one call
 * writes the whole tree below an object. References do not descend: they print just a number, the
 * one AddPdfObject gives the target. Containers free what they own, and an object passed to Add is
 * freed if it cannot be stored, so callers may pass a new object straight in.
 */
#include "io/pdf/pdf_objects.h"

#include <cstring>

#include "core/util/number_text.h"

// ---- Text helpers

void PdfWriteString(TStream* Stream, const std::string& Text)
{
    Stream->WriteBuffer(Text.data(), int64_t(Text.size()));
}

void PdfWriteLine(TStream* Stream, const std::string& Text)
{
    PdfWriteString(Stream, Text);
    PdfWriteString(Stream, "\n");
}

std::string PadLeft(const std::string& Text, size_t Width, char FillChar)
{
    // Longer text is not cut, and returning here keeps the subtraction below from wrapping around.
    // "7" at width 2 gives "07".
    if (Text.size() >= Width)
        return Text;
    return std::string(Width - Text.size(), FillChar) + Text;
}

std::string PdfNumberText(double Value)
{
    std::string Text = FloatToStrDot(Value);
    // FloatToStrDot already writes '.', but a ',' must never reach a PDF
    // number whatever the conversion did.
    for (char& C : Text)
        if (C == ',')
            C = '.';
    return Text;
}

// Works byte by byte, so UTF-16 text is escaped too wherever one of its bytes equals a bracket or
// backslash; readers undo the escapes before decoding. CR is escaped because a raw one would be
// read back as LF. Example: a(b becomes (a\(b).
std::string PdfEscapeString(const std::string& Value)
{
    std::string Out;
    Out.reserve(Value.size() + 2);
    Out += '(';
    for (const char C : Value) {
        switch (C) {
        case '\b': Out += "\\b"; break;
        case '\t': Out += "\\t"; break;
        case '\n': Out += "\\n"; break;
        case '\f': Out += "\\f"; break;
        case '\r': Out += "\\r"; break;
        case '(': Out += "\\("; break;
        case ')': Out += "\\)"; break;
        case '\\': Out += "\\\\"; break;
        default: Out += C;
        }
    }
    Out += ')';
    return Out;
}

std::string PdfEncodeName(const std::string& Value)
{
    static const char Hex[] = "0123456789ABCDEF";
    std::string Out = "/";
    for (const char C : Value) {
        // Where char is signed, a byte above 127 would be negative and the shift would index
        // outside Hex. A space, 0x20, gives #20.
        const uint8_t B = uint8_t(C);
        if (B < '!' || B > '~') {
            Out += '#';
            Out += Hex[B >> 4];
            Out += Hex[B & 15];
        } else {
            Out += C;
        }
    }
    return Out;
}

void AddPdfObject(std::vector<TIEPDFObject*>& Objects, TIEPDFObject* Obj)
{
    // The number is the size after the append, so index 0 holds object 1.
    Objects.push_back(Obj);
    Obj->ObjectNumber = int32_t(Objects.size());
}

// ---- Scalars

void TIEPDFRefObject::Write(TStream* Stream)
{
    Offset = Stream->GetPosition();
    PdfWriteString(Stream, std::to_string(RefNumber) + " " + std::to_string(Generation) + " R");
}

void TIEPDFBooleanObject::Write(TStream* Stream)
{
    Offset = Stream->GetPosition();
    PdfWriteString(Stream, Value ? "true" : "false");
}

void TIEPDFNumericObject::Write(TStream* Stream)
{
    Offset = Stream->GetPosition();
    PdfWriteString(Stream, PdfNumberText(Value));
}

void TIEPDFStringObject::Write(TStream* Stream)
{
    Offset = Stream->GetPosition();
    PdfWriteString(Stream, PdfEscapeString(Value));
}

void TIEPDFNameObject::Write(TStream* Stream)
{
    Offset = Stream->GetPosition();
    PdfWriteString(Stream, PdfEncodeName(Value));
}

// ---- Containers

namespace {

// Frees an object that a container failed to take, unless it is not owned.
struct OwnershipGuard {
    // Null once the container has stored the object, which leaves the destructor nothing to free.
    TIEPDFObject* Object;
    ~OwnershipGuard()
    {
        if (Object && !Object->NotOwned)
            delete Object;
    }
};

}  // namespace

TIEPDFArrayObject::~TIEPDFArrayObject()
{
    // The test comes before the decrement, so the body sees the last index down to 0 and an empty
    // array runs no step. An owned item must be held once and by one container, or it would be
    // freed twice.
    for (size_t I = Items.size(); I-- > 0;) {
        if (Items[I] && !Items[I]->NotOwned)
            delete Items[I];
        Items[I] = nullptr;
    }
}

void TIEPDFArrayObject::Add(TIEPDFObject* Item)
{
    OwnershipGuard Guard{Item};
    Items.push_back(Item);
    Guard.Object = nullptr;
}

void TIEPDFArrayObject::Write(TStream* Stream)
{
    Offset = Stream->GetPosition();
    PdfWriteString(Stream, "[");
    for (TIEPDFObject* Item : Items) {
        // Items must not be null here, though the destructor accepts null. A page box comes out as
        // [0 0 595 842 ].
        Item->Write(Stream);
        PdfWriteString(Stream, " ");
    }
    PdfWriteString(Stream, "]");
}

TIEPDFDictionaryObject::~TIEPDFDictionaryObject()
{
    for (size_t I = Items.size(); I-- > 0;) {
        TIEPDFObject*& Value = Items[I].second;
        if (Value && !Value->NotOwned)
            delete Value;
        Value = nullptr;
    }
}

void TIEPDFDictionaryObject::Add(const std::string& Key, TIEPDFObject* Value)
{
    // Does not look for Key first: adding it twice leaves two entries, of which IndexOf and Find
    // see the earlier.
    Insert(Items.size(), Key, Value);
}

void TIEPDFDictionaryObject::Insert(size_t Index, const std::string& Key, TIEPDFObject* Value)
{
    OwnershipGuard Guard{Value};
    if (Index > Items.size())
        Index = Items.size();
    Items.insert(Items.begin() + std::ptrdiff_t(Index), {Key, Value});
    Guard.Object = nullptr;
}

int64_t TIEPDFDictionaryObject::IndexOf(const std::string& Key) const
{
    for (size_t I = 0; I < Items.size(); ++I)
        if (Items[I].first == Key)
            return int64_t(I);
    return -1;
}

TIEPDFObject* TIEPDFDictionaryObject::Find(const std::string& Key) const
{
    const int64_t I = IndexOf(Key);
    return I < 0 ? nullptr : Items[size_t(I)].second;
}

void TIEPDFDictionaryObject::ReplaceValue(size_t Index, TIEPDFObject* Value)
{
    // at() raises on a bad index before anything is freed. An owned old value is freed first, so
    // Value must be another object.
    TIEPDFObject*& Slot = Items.at(Index).second;
    if (Slot && !Slot->NotOwned)
        delete Slot;
    Slot = Value;
}

void TIEPDFDictionaryObject::Write(TStream* Stream)
{
    Offset = Stream->GetPosition();
    PdfWriteString(Stream, "<< ");
    for (auto& [Key, Value] : Items) {
        PdfWriteString(Stream, PdfEncodeName(Key) + " ");
        Value->Write(Stream);
        PdfWriteString(Stream, "\n");
    }
    PdfWriteString(Stream, ">>");
}

// ---- Streams

TIEPDFStreamObject::TIEPDFStreamObject() : Dictionary(std::make_unique<TIEPDFDictionaryObject>())
{
    // A placeholder the other constructors get by delegating here; Write swaps in the real size at
    // the same position.
    Dictionary->Add("Length", new TIEPDFNumericObject(0));
}

TIEPDFStreamObject::TIEPDFStreamObject(const void* Source, int64_t Length) : TIEPDFStreamObject()
{
    // A zero or negative length leaves the stream empty without reading Source, which may then be
    // null.
    if (Length > 0) {
        Data.reset(new uint8_t[size_t(Length)]);
        std::memcpy(Data.get(), Source, size_t(Length));
        Size = Length;
    }
}

TIEPDFStreamObject::TIEPDFStreamObject(std::unique_ptr<uint8_t[]> Block, int64_t Length) : TIEPDFStreamObject()
{
    Data = std::move(Block);
    Size = Data ? Length : 0;
}

TIEPDFStreamObject::TIEPDFStreamObject(TIEPDFStreamSource* Source, int64_t Offset, int64_t Length)
    : TIEPDFStreamObject()
{
    this->Source = Source;
    SourceOffset = Offset;
    Size = Source && Length > 0 ? Length : 0;
}

void TIEPDFStreamObject::Write(TStream* Stream)
{
    Offset = Stream->GetPosition();
    // Made afresh at each Write, so the entry follows the current Size and writing twice still
    // leaves a single Length.
    auto* Length = new TIEPDFNumericObject(double(Size));
    const int64_t Index = Dictionary->IndexOf("Length");
    if (Index >= 0)
        Dictionary->ReplaceValue(size_t(Index), Length);
    else
        Dictionary->Add("Length", Length);
    Dictionary->Write(Stream);
    PdfWriteString(Stream, "\n");
    PdfWriteLine(Stream, "stream");
    // Source wins over Data when both are set. Length counts the data alone: the LF before
    // endstream is outside it.
    if (Size > 0 && Source)
        Source->CopyTo(Stream, SourceOffset, Size);
    else if (Size > 0)
        Stream->WriteBuffer(Data.get(), Size);
    PdfWriteString(Stream, "\nendstream");
}
