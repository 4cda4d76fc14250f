#pragma once

// The objects a PDF document is built from in memory before it is written
// out in one pass: references, booleans, numbers, literal strings, names,
// arrays, dictionaries and streams. Each writes its own PDF bytes; the
// document writer adds the "N 0 obj" framing and the cross-reference table.
//
// Ownership: an array owns its items and a dictionary its values, unless an
// item has NotOwned set; a stream owns its data and its dictionary (data
// kept in a TIEPDFStreamSource belong to the source).

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/system/streams.h"

class TIEPDFObject {
public:
    virtual ~TIEPDFObject() = default;
    TIEPDFObject(const TIEPDFObject&) = delete;
    TIEPDFObject& operator=(const TIEPDFObject&) = delete;

    // Records the stream position in Offset, then writes the object's bytes.
    virtual void Write(TStream* Stream) = 0;

    // Number of an indirect object (given by AddPdfObject); 0 when direct.
    int32_t ObjectNumber = 0;
    // Stream position where the object was last written; for an indirect
    // object the document writer sets it to the start of its "N 0 obj" line.
    int64_t Offset = 0;
    // An array or dictionary holding this object does not free it.
    bool NotOwned = false;

protected:
    TIEPDFObject() = default;
};

class TIEPDFRefObject : public TIEPDFObject {
public:
    TIEPDFRefObject(int32_t RefNumber, int32_t Generation) : RefNumber(RefNumber), Generation(Generation) {}
    void Write(TStream* Stream) override;
    int32_t RefNumber;
    int32_t Generation;
};

class TIEPDFBooleanObject : public TIEPDFObject {
public:
    explicit TIEPDFBooleanObject(bool Value) : Value(Value) {}
    void Write(TStream* Stream) override;
    bool Value;
};

class TIEPDFNumericObject : public TIEPDFObject {
public:
    explicit TIEPDFNumericObject(double Value) : Value(Value) {}
    void Write(TStream* Stream) override;
    double Value;
};

// A literal string; Value holds the bytes unescaped.
class TIEPDFStringObject : public TIEPDFObject {
public:
    explicit TIEPDFStringObject(std::string Value) : Value(std::move(Value)) {}
    void Write(TStream* Stream) override;
    std::string Value;
};

// A name; Value holds the bytes without the leading slash.
class TIEPDFNameObject : public TIEPDFObject {
public:
    explicit TIEPDFNameObject(std::string Value) : Value(std::move(Value)) {}
    void Write(TStream* Stream) override;
    std::string Value;
};

class TIEPDFArrayObject : public TIEPDFObject {
public:
    TIEPDFArrayObject() = default;
    // Frees, last first, every item whose NotOwned is clear.
    ~TIEPDFArrayObject() override;
    void Write(TStream* Stream) override;

    // Appends Item; the array owns it unless Item->NotOwned is set. When the
    // append fails, an owned Item is freed before the exception goes on.
    void Add(TIEPDFObject* Item);

    std::vector<TIEPDFObject*> Items;
};

class TIEPDFDictionaryObject : public TIEPDFObject {
public:
    TIEPDFDictionaryObject() = default;
    // Frees, last first, every value whose NotOwned is clear.
    ~TIEPDFDictionaryObject() override;
    void Write(TStream* Stream) override;

    // Appends Key (without the slash) = Value; ownership as for arrays.
    void Add(const std::string& Key, TIEPDFObject* Value);
    // Inserts the entry at Index (0 = first; past the end appends).
    void Insert(size_t Index, const std::string& Key, TIEPDFObject* Value);
    // Index of the first entry named Key, or -1.
    int64_t IndexOf(const std::string& Key) const;
    // The value of the first entry named Key, or nullptr.
    TIEPDFObject* Find(const std::string& Key) const;
    // Frees the value at Index (when owned) and puts Value in its place.
    void ReplaceValue(size_t Index, TIEPDFObject* Value);

    std::vector<std::pair<std::string, TIEPDFObject*>> Items;
};

// Stream data kept outside memory (the page images of a document), read
// back when the stream object is written.
class TIEPDFStreamSource {
public:
    virtual ~TIEPDFStreamSource() = default;
    // Writes the Size bytes kept at Offset to Stream; raises when they
    // cannot be read or written.
    virtual void CopyTo(TStream* Stream, int64_t Offset, int64_t Size) = 0;
};

class TIEPDFStreamObject : public TIEPDFObject {
public:
    // No data; the dictionary holds Length = 0.
    TIEPDFStreamObject();
    // Copies Length bytes from Source.
    TIEPDFStreamObject(const void* Source, int64_t Length);
    // Takes over a block of Length bytes.
    TIEPDFStreamObject(std::unique_ptr<uint8_t[]> Block, int64_t Length);
    // Refers to Length bytes at Offset of Source, which must outlive the
    // object.
    TIEPDFStreamObject(TIEPDFStreamSource* Source, int64_t Offset, int64_t Length);

    // Writes the dictionary with Length set to Size (in its place), LF,
    // "stream" LF, the data, LF, "endstream".
    void Write(TStream* Stream) override;

    // The data: a block in memory, or Size bytes at SourceOffset of Source.
    std::unique_ptr<uint8_t[]> Data;
    TIEPDFStreamSource* Source = nullptr;
    int64_t SourceOffset = 0;
    int64_t Size = 0;
    std::unique_ptr<TIEPDFDictionaryObject> Dictionary;
};

// Appends Obj to the document's object list (which does not own it) and
// numbers it with the list's new count: 1, 2, 3 ... in order of adding.
void AddPdfObject(std::vector<TIEPDFObject*>& Objects, TIEPDFObject* Obj);

// The bytes of Text, nothing more. A short write raises EWriteError.
void PdfWriteString(TStream* Stream, const std::string& Text);
// Text and one LF.
void PdfWriteLine(TStream* Stream, const std::string& Text);
// Text with FillChar prepended until it has at least Width characters.
std::string PadLeft(const std::string& Text, size_t Width, char FillChar);

// A number as PDF writes it: up to 15 significant digits, integral values
// without a point, '.' as the decimal separator under every locale.
std::string PdfNumberText(double Value);
// "(" + escaped bytes + ")": \b \t \n \f \r \( \) \\; other bytes as they are.
std::string PdfEscapeString(const std::string& Value);
// "/" + the name, bytes outside '!'..'~' as "#XX" (upper-case hex).
std::string PdfEncodeName(const std::string& Value);
