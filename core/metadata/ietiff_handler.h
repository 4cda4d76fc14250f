#pragma once

// A whole-file TIFF tag editor: every page of a TIFF file or stream held in
// memory as lists of tag entries, with every value and every data block the
// entries point at (strips, tiles, JPEG streams) kept as bytes, and written
// back as a new TIFF. No image is decoded.
//
// Values are kept in the file's byte order; the accessors convert. What the
// file says is never trusted: a value, a data block or a directory is read
// only when the stream holds it, the bytes held in memory stay within a
// budget tied to the stream's size (so that one block cannot be copied a
// thousand times over by entries that all point at it), and directories
// followed (the chain and the EXIF, GPS and interoperability sub-directories)
// are read once each, to a limited depth.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/system/object.h"

class TStream;

class TIETIFFHandler : public TObject {
public:
    struct TEntry;
    using TEntryList = std::vector<TEntry>;

    // One directory entry. Tag, Type and Count in machine order; the value
    // field and the value bytes in the file's byte order.
    struct TEntry {
        uint16_t Tag = 0;
        uint16_t Type = 0;
        uint32_t Count = 0;
        // The value field as in the file: the value itself when it fits in
        // four bytes (meaningless otherwise: offsets are made when writing).
        uint8_t Value[4] = {0, 0, 0, 0};
        // The value's bytes when it does not fit in the value field.
        std::vector<uint8_t> Data;
        // A data-offset tag: one data block per offset (the entry's type is
        // then LONG and Count the number of blocks).
        std::vector<std::vector<uint8_t>> Blocks;
        // A sub-directory tag (EXIF, GPS, interoperability): its entries.
        std::unique_ptr<TEntryList> SubIfd;

        TEntry() = default;
        TEntry(TEntry&&) = default;
        TEntry& operator=(TEntry&&) = default;
        // Deep copy (data, blocks and sub-directory).
        TEntry(const TEntry& Source);
        TEntry& operator=(const TEntry& Source);
    };

    // The value SetTag stores: a number or a text.
    using TValue = std::variant<int64_t, double, std::string>;

    TIETIFFHandler() = default;
    // Reads the file or stream at once (an unreadable one leaves the handler
    // empty).
    explicit TIETIFFHandler(const std::string& FileName);
    explicit TIETIFFHandler(TStream* Stream);
    ~TIETIFFHandler() override = default;
    TIETIFFHandler(const TIETIFFHandler&) = delete;
    TIETIFFHandler& operator=(const TIETIFFHandler&) = delete;

    // False when the file does not exist or is no TIFF.
    bool ReadFile(const std::string& FileName);
    // Clears, then reads the header at the stream's position and every page
    // of the chain. Offsets in the file are taken as positions in Stream.
    // False when the byte-order mark is neither "II" nor "MM".
    bool ReadStream(TStream* Stream);

    // Writes page PageIndex, or every page chained when PageIndex is not a
    // page, at the stream's position; offsets written are positions in
    // Stream. Stream errors propagate as exceptions.
    void WriteStream(TStream* Stream, int32_t PageIndex);
    // The same into a file that is replaced only once it is written whole.
    void WriteFile(const std::string& FileName, int32_t PageIndex);

    int32_t PageCount() const { return int32_t(FPages.size()); }
    // Page Index; raises EListError outside 0..PageCount() - 1.
    TEntryList& Page(int32_t Index);
    const TEntryList& Page(int32_t Index) const;
    // True for a big-endian ("MM") structure.
    bool BigEndian() const { return FSwap; }
    // 42 for TIFF, 444 for an HD Photo container.
    uint16_t Version() const { return FVersion; }

    // Index of Tag's entry on page PageIndex, or -1 (also for a page that
    // does not exist).
    int32_t FindTag(int32_t PageIndex, uint16_t Tag) const;
    static int32_t GetTagIndex(const TEntryList& List, uint16_t Tag);

    // Address of value I of Entry (inside the value field or its data);
    // nullptr when I is outside the value. For a data-offset tag: block I.
    const uint8_t* GetValueAddress(const TEntry& Entry, uint32_t I) const;
    // Value I of entry Index as an integer: the unsigned byte of BYTE,
    // ASCII and UNDEFINED, the signed byte of SBYTE, the unsigned 16-bit
    // number of SHORT and SSHORT, the 32-bit number of LONG and SLONG, 0 for
    // other types and for I outside the value. For a data-offset tag: the
    // byte size of data block I.
    int64_t GetEntryValue(const TEntryList& List, int32_t Index, uint32_t I) const;
    // The same by tag; 0 when the tag is missing.
    int64_t GetTagValue(const TEntryList& List, uint16_t Tag, uint32_t I) const;

    // Replaces any entry of Tag by one of Type holding Value: count 1 for
    // numbers (RATIONAL and SRATIONAL as Trunc(Value x 10000) / 10000,
    // FLOAT and DOUBLE as IEEE numbers), the text with its zero byte for
    // ASCII, and for UNDEFINED the text's bytes, or one byte for a number.
    // Numbers are stored in the structure's byte order. The list stays
    // sorted by tag.
    void SetTag(TEntryList& List, uint16_t Tag, const TValue& Value, uint16_t Type);

    // Deletes entry EntryIndex of page PageIndex with its data.
    void DeleteTag(int32_t PageIndex, int32_t EntryIndex);
    // Deletes entry Index of List with its data and sub-directory; a
    // negative index (or one past the end) does nothing.
    static void DeleteEntry(TEntryList& List, int32_t Index);
    void DeletePage(int32_t Index);
    void Clear();
    // Sorts a page's entries by tag.
    void SortPage(int32_t PageIndex);

    // Copies entry EntryIndex of Source's page SourcePage into this
    // handler's page DestPage, replacing any entry of the same tag there,
    // with copies of its data, data blocks and sub-directory. Nothing
    // happens when either page does not exist (a negative page index raises
    // EListError), EntryIndex is negative or the two structures differ in
    // byte order. A byte-count partner is a separate entry for the caller to
    // copy.
    void CopyTag(int32_t SourcePage, int32_t EntryIndex, const TIETIFFHandler& Source, int32_t DestPage);

    // True for the EXIF (34665), GPS (34853) and interoperability (40965)
    // sub-directory tags.
    static bool IsSubIFDTag(uint16_t Tag);
    // Whether Tag is a data-offset tag, and its byte-count partner: 273 with
    // 279, 324 with 325, 513 with 514, and in an HD Photo container 48320
    // with 48321 and 48322 with 48323.
    bool GetDataTagPair(uint16_t Tag, uint16_t& Partner) const;

    // Deepest sub-directory followed below a page.
    static constexpr int32_t MaxSubIfdDepth = 4;
    // Longest chain of pages read.
    static constexpr int32_t MaxPages = 65536;

private:
    struct TReadState;

    uint16_t U16(const uint8_t* P) const;
    uint32_t U32(const uint8_t* P) const;
    void Put16(uint8_t* P, uint16_t V) const;
    void Put32(uint8_t* P, uint32_t V) const;

    bool ReadIfd(TReadState& State, int64_t Offset, TEntryList& List, int32_t Depth, int64_t& Next);
    void WriteIfd(TStream* Stream, TEntryList& List, int64_t& End);
    void WriteEntryData(TStream* Stream, TEntry& Entry, uint8_t (&Field)[4], uint32_t& Count);
    void SortList(TEntryList& List) const;

    bool FSwap = false;
    uint16_t FVersion = 42;
    std::vector<TEntryList> FPages;
};
