#pragma once

// The PNG picture class: a PNG file held as its list of chunks, the header
// chunk owning the decoded picture, drawn and written back by the chunks
// themselves. It stands apart from the imaging library's own PNG codec and
// serves the forms' picture holders through the platform's picture classes.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/png/png_errors.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphics.h"
#include "platform/system/sets.h"

class TStream;
class TPNGObject;
class TChunkIHDR;

// The row filters the writer may choose from.
enum TFilter { pfNone, pfSub, pfUp, pfAverage, pfPaeth };
using TFilters = TSet<TFilter>;

enum TPNGTransparencyMode { ptmNone, ptmBit, ptmPartial };

// A chunk: its four-character type and payload. A type without a class of
// its own is held as a plain TChunk and written back unchanged.
class TChunk {
public:
    explicit TChunk(TPNGObject* Owner);
    virtual ~TChunk();
    TChunk(const TChunk&) = delete;
    TChunk& operator=(const TChunk&) = delete;

    // The type a class stands for ("" for the plain chunk).
    virtual std::string TypeName() const { return ""; }
    // Copies type and payload.
    virtual void Assign(const TChunk& Source);
    // Reads Length payload bytes and the CRC after them (the length and type
    // are already read); raises on a CRC mismatch. False ends the loading.
    virtual bool LoadFromStream(TStream& Stream, const std::string& Type, int32_t Length);
    // Writes length, type, payload and CRC; false when nothing was written.
    virtual bool SaveToStream(TStream& Stream);

    const std::string& ChunkType() const { return chunkType_; }
    void SetChunkType(const std::string& Type) { chunkType_ = Type; }
    TPNGObject* Owner() const { return owner_; }
    // The owner's first chunk as the header (nullptr when it is not one).
    TChunkIHDR* Header() const;

    const uint8_t* Payload() const { return payload_.data(); }
    uint8_t* Payload() { return payload_.data(); }
    int32_t PayloadSize() const { return static_cast<int32_t>(payload_.size()); }
    void ResizePayload(int32_t Size);

protected:
    // Writes the framing around Data: length, type, Data, CRC.
    void WriteFramed(TStream& Stream, const uint8_t* Data, int32_t Size) const;

    std::vector<uint8_t> payload_;

private:
    TPNGObject* owner_;
    std::string chunkType_;
};

class TChunkIEND : public TChunk {
public:
    explicit TChunkIEND(TPNGObject* Owner);
    std::string TypeName() const override { return "IEND"; }
};

// One entry of the stored picture's colour table (blue, green, red, 0).
struct TPngQuad {
    uint8_t Blue = 0, Green = 0, Red = 0, Reserved = 0;
};

// The image header; it also owns the decoded picture: rows of BitCount
// bits per pixel (1, 4 or 8 with a colour table, or 24 blue-green-red),
// padded to 32 bits and stored last row first, plus the alpha plane of
// grey-with-alpha and RGBA pictures (top row first).
class TChunkIHDR : public TChunk {
public:
    explicit TChunkIHDR(TPNGObject* Owner);
    std::string TypeName() const override { return "IHDR"; }
    void Assign(const TChunk& Source) override;
    bool LoadFromStream(TStream& Stream, const std::string& Type, int32_t Length) override;
    bool SaveToStream(TStream& Stream) override;

    // Frees the picture and makes a zeroed one for the header data; raises
    // EPNGSizeExceeds beyond the storage cap, EPNGOutMemory when it cannot
    // be had.
    void PrepareImageData();
    // Stored row Row (0 = top); nullptr outside the picture.
    uint8_t* StoredRow(int32_t Row);
    const uint8_t* StoredRow(int32_t Row) const;
    uint8_t* AlphaRow(int32_t Row);
    const uint8_t* AlphaRow(int32_t Row) const;

    uint32_t Width = 0;
    uint32_t Height = 0;
    uint8_t BitDepth = 0;
    uint8_t ColorType = 0;
    uint8_t CompressionMethod = 0;
    uint8_t FilterMethod = 0;
    uint8_t InterlaceMethod = 0;

    bool HasPalette = false;
    uint16_t BitCount = 0;                 // bits per stored pixel
    std::array<TPngQuad, 256> Colors{};    // the stored picture's colour table
    int64_t BytesPerRow = 0;
    std::vector<uint8_t> ImageData;        // last row first
    std::vector<uint8_t> ImageAlpha;       // top row first; colour types 4 and 6

    // Storage above this many bytes (rows plus alpha) is refused, so that a
    // header alone cannot claim gigabytes.
    static int64_t MaxImageBytes;
};

class TChunkIDAT : public TChunk {
public:
    explicit TChunkIDAT(TPNGObject* Owner);
    std::string TypeName() const override { return "IDAT"; }
    // Inflates the image data (this chunk and the "IDAT" chunks right after
    // it) into the header's picture.
    bool LoadFromStream(TStream& Stream, const std::string& Type, int32_t Length) override;
    // Filters and deflates the header's picture into as many "IDAT" chunks
    // as the owner's MaxChunkSize asks for.
    bool SaveToStream(TStream& Stream) override;
    // Writes one "IDAT" chunk around Data.
    void WriteImageChunk(TStream& Stream, const uint8_t* Data, int32_t Size) const;
};

class TChunkPLTE : public TChunk {
public:
    explicit TChunkPLTE(TPNGObject* Owner);
    std::string TypeName() const override { return "PLTE"; }
    void Assign(const TChunk& Source) override;
    bool LoadFromStream(TStream& Stream, const std::string& Type, int32_t Length) override;
    bool SaveToStream(TStream& Stream) override;
    // Colour-table entry Index; EPngError beyond the count.
    TPngQuad PaletteEntryAt(int32_t Index) const;
    int32_t Count = 0;
};

class TChunkgAMA : public TChunk {
public:
    explicit TChunkgAMA(TPNGObject* Owner);
    std::string TypeName() const override { return "gAMA"; }
    bool LoadFromStream(TStream& Stream, const std::string& Type, int32_t Length) override;
    // Gamma x 100000 as stored.
    uint32_t Gamma() const;
    void SetGamma(uint32_t Value);
};

class TChunktRNS : public TChunk {
public:
    explicit TChunktRNS(TPNGObject* Owner);
    std::string TypeName() const override { return "tRNS"; }
    void Assign(const TChunk& Source) override;
    bool LoadFromStream(TStream& Stream, const std::string& Type, int32_t Length) override;
    bool SaveToStream(TStream& Stream) override;
    // Makes Color the one transparent colour.
    void SetTransparentKey(TColor Color);
    TColor TransparentColor() const;

    std::array<uint8_t, 256> PaletteValues{};  // alpha of each palette entry
    bool BitTransparency = false;
};

class TChunktIME : public TChunk {
public:
    explicit TChunktIME(TPNGObject* Owner);
    std::string TypeName() const override { return "tIME"; }
    void Assign(const TChunk& Source) override;
    bool LoadFromStream(TStream& Stream, const std::string& Type, int32_t Length) override;
    bool SaveToStream(TStream& Stream) override;
    uint16_t Year = 0;
    uint8_t Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};

class TChunktEXt : public TChunk {
public:
    explicit TChunktEXt(TPNGObject* Owner);
    std::string TypeName() const override { return "tEXt"; }
    void Assign(const TChunk& Source) override;
    bool LoadFromStream(TStream& Stream, const std::string& Type, int32_t Length) override;
    bool SaveToStream(TStream& Stream) override;
    std::string Keyword;
    std::string Text;
};

class TChunkzTXt : public TChunktEXt {
public:
    explicit TChunkzTXt(TPNGObject* Owner);
    std::string TypeName() const override { return "zTXt"; }
    bool LoadFromStream(TStream& Stream, const std::string& Type, int32_t Length) override;
    bool SaveToStream(TStream& Stream) override;
    // Inflated text beyond this many bytes is not taken (the text stays
    // empty), so a small chunk cannot unpack into gigabytes.
    static constexpr size_t MaxTextBytes = 4u << 20;
};

// Makes a chunk of the class registered for a type.
using TChunkFactory = std::unique_ptr<TChunk> (*)(TPNGObject* Owner);
// Appends a class for Type (the header, image data, end, palette, gamma,
// transparency, time, text and compressed-text classes are there from the
// start).
void RegisterChunk(const std::string& Type, TChunkFactory Factory);
// A chunk of the first class registered for Type (case-sensitive), else a
// plain TChunk; its ChunkType is Type.
std::unique_ptr<TChunk> CreateChunkForType(TPNGObject* Owner, const std::string& Type);

// The chunks of a picture in file order; the list owns them.
class TPNGList {
public:
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    // nullptr outside 0..Count-1.
    TChunk* Item(int32_t Index) const;
    TChunk* Add(std::unique_ptr<TChunk> Chunk);
    // Takes Chunk out of the list and hands it over (nullptr when absent).
    std::unique_ptr<TChunk> Remove(TChunk* Chunk);
    void Clear() { items_.clear(); }
    template <typename T>
    T* FirstChunkOfClass() const
    {
        for (const auto& c : items_)
            if (auto* t = dynamic_cast<T*>(c.get()))
                return t;
        return nullptr;
    }

private:
    std::vector<std::unique_ptr<TChunk>> items_;
};

// The platform palette of a grey or palette picture (256 entries).
struct TPngPalette {
    std::array<TPaletteEntry, 256> Entries{};
    // The entry nearest to Color among the first Count.
    int32_t NearestIndex(TColor Color, int32_t Count) const;
};

class TPNGObject : public TGraphic {
public:
    TPNGObject();
    ~TPNGObject() override;

    // TGraphic.
    int32_t Width() const override;
    int32_t Height() const override;
    // Always EPngError: a PNG picture is resized by assigning a bitmap.
    void SetWidth(int32_t value) override;
    void SetHeight(int32_t value) override;
    bool Empty() const override { return Chunks.Count() == 0; }
    bool Transparent() const override { return TransparencyMode() != ptmNone; }
    void Draw(TCanvas& Canvas, const TRect& Rect) override;
    std::unique_ptr<TGraphic> Clone() const override;

    // Reading clears the picture first; a failure leaves it empty.
    void LoadFromStream(TStream& Stream);
    void SaveToStream(TStream& Stream);
    void LoadFromFile(const std::string& FileName);
    void SaveToFile(const std::string& FileName);

    // nullptr clears the picture.
    void Assign(const TPNGObject* Source);
    // Builds the picture from a platform bitmap: palette pictures below 16
    // bits per pixel, 8-bit RGB otherwise; Transparent adds TransparentColor
    // as the one transparent colour.
    void AssignBitmap(const TBitmap& Source, bool Transparent, TColor TransparentColor);
    // A platform bitmap with its own transparency settings.
    void Assign(const TBitmap& Source);
    // Into a platform bitmap (pf24bit; bit transparency carried over).
    void AssignTo(TBitmap& Dest) const;

    // The clipboard's bitmap (Format CF_BITMAP) made the picture, without
    // transparency; EInvalidGraphic leaves the picture as it was when the
    // clipboard holds no picture.
    void LoadFromClipboardFormat(uint32_t Format);
    // The picture drawn on white into a bitmap of its size, put on the
    // clipboard; Format becomes CF_BITMAP.
    void SaveToClipboardFormat(uint32_t& Format);

    // The first chunk as the header; EPNGHeaderNotPresent without one.
    TChunkIHDR* Header() const;
    // The stored row Row (0 = top).
    uint8_t* Scanline(int32_t Row);
    // The alpha row Row (nullptr when the picture has no alpha plane).
    uint8_t* AlphaScanline(int32_t Row);

    TPNGTransparencyMode TransparencyMode() const;
    TColor TransparentColor() const;
    // The grey or palette picture's palette, made on first call; nullptr for
    // colour pictures.
    const TPngPalette* GetPalette();

    // 0 outside the picture.
    virtual TColor GetPixel(int32_t X, int32_t Y);
    // Nothing outside the picture.
    virtual void SetPixel(int32_t X, int32_t Y, TColor Color);

    TFilters FilterSet() const { return filterSet_; }
    void SetFilterSet(TFilters Value) { filterSet_ = Value; }
    uint8_t DeflateLevel() const { return deflateLevel_; }
    void SetDeflateLevel(uint8_t Value) { deflateLevel_ = Value; }
    int32_t MaxChunkSize() const { return maxChunkSize_; }
    // Values below 65535 are stored as 65535.
    void SetMaxChunkSize(int32_t Value) { maxChunkSize_ = Value < 65535 ? 65535 : Value; }
    uint8_t Interlacing() const { return interlacing_; }
    void SetInterlacing(uint8_t Value) { interlacing_ = Value; }

    // Drops the palette made by GetPalette (the storage was rebuilt).
    void DeletePalette() { paletteHandle_.reset(); }
    // Identity gamma tables.
    void ResetGammaTables();

    std::array<uint8_t, 256> GammaTable{};
    std::array<uint8_t, 256> InverseGammaTable{};
    TPNGList Chunks;

private:
    void ClearChunks();
    void LoadChunks(TStream& Stream);

    std::unique_ptr<TPngPalette> paletteHandle_;
    TFilters filterSet_{pfSub};
    uint8_t deflateLevel_ = 7;
    int32_t maxChunkSize_ = 65535;
    uint8_t interlacing_ = 0;
};

// Registers the class for ".png" with the platform's picture classes
// ("Portable Network Graphics"), and takes it off again.
void RegisterPngPictureClass();
void UnregisterPngPictureClass();
