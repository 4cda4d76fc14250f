#pragma once

// The EXIF maker note (tag 37500) of a picture: the maker note's bytes as
// read, the layout of the camera maker that wrote it, and its directory
// turned into a position-independent tag stream.
//
// This holds the object's state and its life cycle (creation, clearing,
// copying, taking a raw block, parsing the tag stream); reading a maker note
// out of a TIFF structure and writing it back come with the TIFF codec.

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
