#pragma once

// The EXIF maker note (tag 37500) of a picture: the maker note's bytes as
// read, the layout of the camera maker that wrote it, and its directory
// turned into a position-independent tag stream.
//
// The tag stream: an entry count (16-bit), that many 12-byte entries (tag,
// type, count, value field) and then the values too long for the value
// field, whose value field is their position in the tag stream. Everything
// in it is little-endian, values included: a maker note read in big-endian
// order has each value swapped by its type on the way in, and swapped back
// by type when it is written big-endian again, so that no value changes
// meaning between byte orders. (Values of types without a known structure,
// UNDEFINED and bytes, are kept as they are.)

#include <array>
#include <cstdint>
#include <string>

#include "platform/system/object.h"
#include "platform/system/streams.h"

// How one camera maker lays out its maker note.
struct TIEEXIFMakerNoteDeviceInfo {
    // Signature at the start of the maker note; may hold zero bytes.
    std::string Prefix;
    // 0: value offsets count from the start of the enclosing TIFF structure;
    // 1: from the maker note's own base.
    uint8_t OffsetMode = 0;
    // 0: the directory follows the prefix; 1: an 8-byte TIFF header follows
    // the prefix; 2: a 4-byte offset follows the prefix.
    uint8_t HeaderKind = 0;
    // The maker note's own TIFF header, kept when HeaderKind is 1.
    std::array<uint8_t, 8> Header{};
    // 0: as the enclosing TIFF; 1: as the own header says; 2: little-endian;
    // 3: big-endian.
    uint8_t ByteOrderMode = 0;

    friend bool operator==(const TIEEXIFMakerNoteDeviceInfo&, const TIEEXIFMakerNoteDeviceInfo&) = default;
};

class TIETagsHandler : public TObject {
public:
    // Size of one directory entry: tag, type, count, value field.
    static constexpr int32_t EntrySize = 12;
    // Most entries a maker note may have.
    static constexpr int32_t MaxEntries = 256;
    // Largest maker note written.
    static constexpr int32_t MaxWrittenSize = 65000;

    TIETagsHandler() = default;
    ~TIETagsHandler() override;
    TIETagsHandler(const TIETagsHandler&) = delete;
    TIETagsHandler& operator=(const TIETagsHandler&) = delete;

    // Frees the raw block and the entries, returns to the default device
    // info and empties the tag stream.
    void Clear();
    // Copies tag stream, entries, raw block and device info of Source;
    // nullptr or this object changes nothing.
    void Assign(const TIETagsHandler* Source);

    // Takes ownership of Block (std::malloc, Size bytes), freeing the old
    // raw block.
    void SetData(uint8_t* Block, int32_t Size);
    // Reads the Size-byte maker note at the stream's position. LittleEndian
    // is the byte order of the enclosing TIFF structure, Base the stream
    // position where that structure starts (the value offsets of most
    // makers count from there). A maker note that does not parse (too
    // short, more than 256 entries, entries past its end) leaves the
    // handler cleared; values that point outside the maker note become
    // entries with count and value 0.
    void ReadFromStream(TStream* Stream, int32_t Size, bool LittleEndian, int64_t Base = 0);
    // Writes the maker note at the stream's position in the layout and byte
    // order its maker's readers expect; value offsets of makers that count
    // from the enclosing structure count from Base. Returns the bytes
    // written, or 0 with nothing written when there is no entry or the
    // block would pass 65,000 bytes.
    int32_t WriteToStream(TStream* Stream, int64_t Base = 0);
    // Chooses the device info: the first maker whose signature starts the
    // raw block, else the default.
    void DetectDevice();

    // Fills the entries from the tag stream: its leading little-endian entry
    // count, then that many 12-byte entries. A stream too short for the
    // count it gives keeps only the entries it holds.
    void ParseEntries();

    const uint8_t* RawData() const { return FRaw; }
    int32_t RawSize() const { return FRawSize; }
    const TIEEXIFMakerNoteDeviceInfo& DeviceInfo() const { return FDeviceInfo; }
    TMemoryStream& TagStream() { return FTagStream; }
    // The parsed 12-byte entries, little-endian as in the tag stream.
    const uint8_t* Entries() const { return FEntries; }
    uint16_t EntryCount() const { return FEntryCount; }

private:
    void FreeEntries();

    uint8_t* FRaw = nullptr;
    int32_t FRawSize = 0;
    TIEEXIFMakerNoteDeviceInfo FDeviceInfo;
    TMemoryStream FTagStream;
    uint8_t* FEntries = nullptr;
    uint16_t FEntryCount = 0;
};
