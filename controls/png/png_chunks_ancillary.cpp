// The palette, gamma, transparency, time, text and compressed-text chunks.

#include <cmath>
#include <cstring>

#include <zlib.h>

#include "controls/png/png_layout.h"
#include "controls/png/pngimage.h"

// ---------------------------------------------------------------------------
// Palette

TChunkPLTE::TChunkPLTE(TPNGObject* Owner) : TChunk(Owner) { SetChunkType("PLTE"); }

// The colours go into the header's table, where drawing looks them up; this chunk itself keeps
// only their count and the raw payload.
bool TChunkPLTE::LoadFromStream(TStream& Stream, const std::string& Type, int32_t Length)
{
    TChunk::LoadFromStream(Stream, Type, Length);
    if (PayloadSize() % 3 != 0 || PayloadSize() / 3 > 256)
        throw EPNGInvalidPalette();
    Count = PayloadSize() / 3;
    TChunkIHDR* H = Header();
    const uint8_t* Gamma = Owner()->GammaTable.data();
    const uint8_t* p = Payload();
    // The payload holds red, green, blue, while TPngQuad begins with blue. Each sample passes
    // through the gamma table as it stands at this moment.
    for (int32_t i = 0; i < Count && H; ++i)
        H->Colors[size_t(i)] = TPngQuad{Gamma[p[3 * i + 2]], Gamma[p[3 * i + 1]], Gamma[p[3 * i]], 0};
    return true;
}

// Builds the payload anew from the header's table, so changed colours are saved. The inverse gamma
// table undoes what loading applied.
bool TChunkPLTE::SaveToStream(TStream& Stream)
{
    const TChunkIHDR* H = Header();
    // Count can be set from outside, so it is held within the 256 entries; without a header an
    // empty palette is written.
    const int32_t n = H ? (Count < 0 ? 0 : Count > 256 ? 256 : Count) : 0;
    ResizePayload(n * 3);
    const uint8_t* Inverse = Owner()->InverseGammaTable.data();
    for (int32_t i = 0; i < n; ++i) {
        const TPngQuad& q = H->Colors[size_t(i)];
        payload_[size_t(3 * i)] = Inverse[q.Red];
        payload_[size_t(3 * i + 1)] = Inverse[q.Green];
        payload_[size_t(3 * i + 2)] = Inverse[q.Blue];
    }
    return TChunk::SaveToStream(Stream);
}

TPngQuad TChunkPLTE::PaletteEntryAt(int32_t Index) const
{
    const TChunkIHDR* H = Header();
    if (Index < 0 || Index >= Count || !H || Index >= 256)
        throw EPngError(PngNoSuchPaletteEntryText);
    return H->Colors[size_t(Index)];
}

// The colours are not copied here: they belong to the header and travel with TChunkIHDR::Assign.
void TChunkPLTE::Assign(const TChunk& Source)
{
    const auto* From = dynamic_cast<const TChunkPLTE*>(&Source);
    if (!From)
        throw EPngError(PngChunksNotCompatibleText);
    Count = From->Count;
}

// ---------------------------------------------------------------------------
// Gamma

TChunkgAMA::TChunkgAMA(TPNGObject* Owner) : TChunk(Owner)
{
    SetChunkType("gAMA");
    ResizePayload(4);
    SetGamma(1);
}

// The value is the gamma times 100000, so 45455 stands for 0.45455. A payload that is too short
// gives 0.
uint32_t TChunkgAMA::Gamma() const
{
    return PayloadSize() >= 4 ? PngReadBE32(Payload()) : 0;
}

// Changes the payload only; the owner's gamma tables are filled by LoadFromStream.
void TChunkgAMA::SetGamma(uint32_t Value)
{
    if (PayloadSize() != 4)
        ResizePayload(4);
    PngWriteBE32(Payload(), Value);
}

bool TChunkgAMA::LoadFromStream(TStream& Stream, const std::string& Type, int32_t Length)
{
    TChunk::LoadFromStream(Stream, Type, Length);
    if (PayloadSize() != 4) {
        ResizePayload(4);
        // A value of 1 falls below the range tested next, so a chunk of the wrong length leaves
        // the tables alone.
        SetGamma(1);
    }
    // Gamma outside 0.01..10 is no real gamma (a zero, a negative number read
    // unsigned, a wrong scale): the picture is shown as stored.
    const uint32_t v = Gamma();
    if (v < 1000 || v > 1000000)
        return true;
    TPNGObject* Owner = this->Owner();
    // 2.2 is the display gamma. A stored 45455 gives an exponent of about 1 and hardly changes a
    // sample; 100000 gives about 0.4545, which lifts 64 to 136.
    const double Exponent = 1.0 / (double(v) / 100000.0 * 2.2);
    for (int i = 0; i < 256; ++i) {
        const int g = i == 0 ? 0 : int(std::nearbyint(std::pow(i / 255.0, Exponent) * 255.0));
        const uint8_t c = uint8_t(g < 0 ? 0 : g > 255 ? 255 : g);
        Owner->GammaTable[size_t(i)] = c;
        // Where several samples give the same result, the highest wins: at 100000 both 254 and 255
        // become 255, and the inverse of 255 ends as 255. Slots that no sample reaches keep their
        // earlier value.
        Owner->InverseGammaTable[c] = uint8_t(i);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Transparency

TChunktRNS::TChunktRNS(TPNGObject* Owner) : TChunk(Owner) { SetChunkType("tRNS"); }

// Depends on the header for the meaning of the payload, so the header has to be in the list
// already.
bool TChunktRNS::LoadFromStream(TStream& Stream, const std::string& Type, int32_t Length)
{
    TChunk::LoadFromStream(Stream, Type, Length);
    const TChunkIHDR* H = Header();
    const int32_t n = PayloadSize();
    // Each colour type has its own layout: a grey sample, three colour
    // samples, or one alpha per palette entry; alpha pictures have none.
    bool Fits = false;
    if (H)
        switch (H->ColorType) {
        case 0: Fits = n == 2; break;
        case 2: Fits = n == 6; break;
        case 3: Fits = n <= 256; break;
        default: Fits = false; break;
        }
    // A missing header ends here too, which is why H is used without a test below.
    if (!Fits)
        throw EPNGInvalidPalette();
    // A palette picture may list fewer alphas than it has colours; the entries left out count as
    // opaque.
    PaletteValues.fill(255);
    std::memcpy(PaletteValues.data(), Payload(), size_t(n > 256 ? 256 : n));
    if (H->ColorType == 3) {
        int Below = 0;
        for (int32_t i = 0; i < n; ++i)
            Below += PaletteValues[size_t(i)] < 255;
        // With alphas 255, 0, 255 one entry is below 255 and a single key colour is enough; with
        // two or more such entries the flag stays off.
        BitTransparency = Below == 1;
    } else {
        BitTransparency = true;
    }
    return true;
}

// For palette pictures PaletteValues is the working copy and is written back over the payload,
// whose length is kept. For the other types the payload itself already holds the key.
bool TChunktRNS::SaveToStream(TStream& Stream)
{
    const TChunkIHDR* H = Header();
    if (H && H->ColorType == 3) {
        const int32_t n = PayloadSize() > 256 ? 256 : PayloadSize();
        std::memcpy(Payload(), PaletteValues.data(), size_t(n));
    }
    return TChunk::SaveToStream(Stream);
}

void TChunktRNS::SetTransparentKey(TColor Color)
{
    // TColor carries red in its lowest byte, then green, then blue.
    const uint8_t R = uint8_t(Color), G = uint8_t(Color >> 8), B = uint8_t(Color >> 16);
    PaletteValues.fill(0);
    BitTransparency = true;
    const TChunkIHDR* H = Header();
    if (!H)
        return;
    switch (H->ColorType) {
    case 0:
        ResizePayload(2);
        // Samples are 16 bits wide in the file whatever the depth. A grey picture takes its key
        // from the red part alone.
        PngWriteBE16(Payload(), R);
        break;
    case 2:
        ResizePayload(6);
        PngWriteBE16(Payload(), R);
        PngWriteBE16(Payload() + 2, G);
        PngWriteBE16(Payload() + 4, B);
        break;
    case 3: {
        int32_t Found = 0;
        for (int32_t i = 0; i < 256; ++i) {
            const TPngQuad& q = H->Colors[size_t(i)];
            if (q.Red == R && q.Green == G && q.Blue == B) {
                Found = i;
                break;
            }
        }
        // Entries before the key are opaque and the payload ends with the key: for Found = 3 it is
        // 255, 255, 255, 0. The entries behind it need no bytes, as loading fills them with 255.
        for (int32_t i = 0; i < Found; ++i)
            PaletteValues[size_t(i)] = 255;
        ResizePayload(Found + 1);
        std::memcpy(Payload(), PaletteValues.data(), size_t(Found + 1));
        break;
    }
    default: break;
    }
}

// Returns 0, the same value as black, when there is no header, the payload is too short or no
// entry is fully transparent.
TColor TChunktRNS::TransparentColor() const
{
    const TChunkIHDR* H = Header();
    if (!H)
        return 0;
    const uint8_t* p = Payload();
    const uint8_t* Gamma = Owner()->GammaTable.data();
    // The key as the stored picture shows it: a sample of fewer bits
    // spread over 8, a 16-bit one cut to its high byte, colours through the
    // gamma table, so that it matches the pixels it stands for.
    auto Shown = [&](const uint8_t* Sample) -> uint8_t {
        const uint16_t v = PngReadBE16(Sample);
        switch (H->BitDepth) {
        case 1: return Gamma[(v & 1) * 255];
        case 2: return Gamma[(v & 3) * 85];
        // The factor spreads the sample evenly over 0 to 255: 15 * 17 is 255, and 9 becomes 153.
        // The 2-bit case does the same with 85.
        case 4: return Gamma[(v & 15) * 17];
        case 16: return Gamma[v >> 8];
        default: return Gamma[v & 0xFF];
        }
    };
    switch (H->ColorType) {
    case 0:
        if (PayloadSize() >= 2) {
            const TColor g = Shown(p);
            return g | g << 8 | g << 16;
        }
        return 0;
    case 2:
        if (PayloadSize() >= 6)
            return TColor(Shown(p)) | TColor(Shown(p + 2)) << 8 | TColor(Shown(p + 4)) << 16;
        return 0;
    case 3:
        // The first entry with alpha 0 is the key, which is the one SetTransparentKey puts there.
        // Its colour went through the gamma table when the palette was loaded, so it is not mapped
        // again.
        for (int32_t i = 0; i < 256; ++i)
            if (PaletteValues[size_t(i)] == 0) {
                const TPngQuad& q = H->Colors[size_t(i)];
                return TColor(q.Red) | TColor(q.Green) << 8 | TColor(q.Blue) << 16;
            }
        return 0;
    default: return 0;
    }
}

// The base copy brings the payload, where grey and colour keys live; the alphas and the flag exist
// only in this class and are copied on top.
void TChunktRNS::Assign(const TChunk& Source)
{
    TChunk::Assign(Source);
    if (const auto* From = dynamic_cast<const TChunktRNS*>(&Source)) {
        PaletteValues = From->PaletteValues;
        BitTransparency = From->BitTransparency;
    }
}

// ---------------------------------------------------------------------------
// Time

TChunktIME::TChunktIME(TPNGObject* Owner) : TChunk(Owner) { SetChunkType("tIME"); }

bool TChunktIME::LoadFromStream(TStream& Stream, const std::string& Type, int32_t Length)
{
    TChunk::LoadFromStream(Stream, Type, Length);
    // A chunk of another length is not an error: the fields keep their values and the payload
    // stays as read.
    if (PayloadSize() == 7) {
        const uint8_t* p = Payload();
        Year = PngReadBE16(p);
        Month = p[2], Day = p[3], Hour = p[4], Minute = p[5], Second = p[6];
    }
    return true;
}

// The fields are the source and the payload is rebuilt from them: two bytes of year, high byte
// first, then one byte for each of the rest.
bool TChunktIME::SaveToStream(TStream& Stream)
{
    ResizePayload(7);
    uint8_t* p = Payload();
    PngWriteBE16(p, Year);
    p[2] = Month, p[3] = Day, p[4] = Hour, p[5] = Minute, p[6] = Second;
    return TChunk::SaveToStream(Stream);
}

void TChunktIME::Assign(const TChunk& Source)
{
    TChunk::Assign(Source);
    if (const auto* From = dynamic_cast<const TChunktIME*>(&Source)) {
        Year = From->Year, Month = From->Month, Day = From->Day;
        Hour = From->Hour, Minute = From->Minute, Second = From->Second;
    }
}

// ---------------------------------------------------------------------------
// Text

TChunktEXt::TChunktEXt(TPNGObject* Owner) : TChunk(Owner) { SetChunkType("tEXt"); }

bool TChunktEXt::LoadFromStream(TStream& Stream, const std::string& Type, int32_t Length)
{
    TChunk::LoadFromStream(Stream, Type, Length);
    Keyword.clear();
    Text.clear();
    // A shorter payload leaves both strings empty.
    if (PayloadSize() >= 3) {
        const char* p = reinterpret_cast<const char*>(Payload());
        const size_t n = size_t(PayloadSize());
        const void* Zero = std::memchr(p, 0, n);
        // Without the separating zero byte the whole payload is the keyword
        // and there is no text.
        const size_t k = Zero ? size_t(static_cast<const char*>(Zero) - p) : n;
        Keyword.assign(p, k);
        // For "Title", a zero byte and "Hi", n is 8 and k is 5, so the text starts at 6 and is 2
        // bytes long. When the zero is the last byte the text is empty.
        if (k < n)
            Text.assign(p + k + 1, n - k - 1);
    }
    return true;
}

bool TChunktEXt::SaveToStream(TStream& Stream)
{
    // The extra byte is the separator. It needs no write of its own, because ResizePayload fills
    // the payload with zeros.
    ResizePayload(int32_t(Keyword.size() + 1 + Text.size()));
    std::memcpy(Payload(), Keyword.data(), Keyword.size());
    std::memcpy(Payload() + Keyword.size() + 1, Text.data(), Text.size());
    return TChunk::SaveToStream(Stream);
}

void TChunktEXt::Assign(const TChunk& Source)
{
    TChunk::Assign(Source);
    if (const auto* From = dynamic_cast<const TChunktEXt*>(&Source)) {
        Keyword = From->Keyword;
        Text = From->Text;
    }
}

// ---------------------------------------------------------------------------
// Compressed text

TChunkzTXt::TChunkzTXt(TPNGObject* Owner) : TChunktEXt(Owner) { SetChunkType("zTXt"); }

// Inflates Data whole into Out; false when it is not a complete zlib stream
// or would unpack beyond Cap bytes.
static bool InflateCapped(const uint8_t* Data, size_t Size, size_t Cap, std::string& Out)
{
    z_stream z;
    // Null allocator fields make zlib use its own memory functions.
    std::memset(&z, 0, sizeof z);
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(Data);
    z.avail_in = uInt(Size);
    std::string Result;
    char Buffer[16384];
    int r = Z_OK;
    while (r == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(Buffer);
        z.avail_out = sizeof Buffer;
        r = inflate(&z, Z_NO_FLUSH);
        const size_t Produced = sizeof Buffer - z.avail_out;
        // Tested before the append, so Result does not grow beyond Cap however far a small input
        // would unpack.
        if (Result.size() + Produced > Cap) {
            r = Z_MEM_ERROR;
            break;
        }
        Result.append(Buffer, Produced);
        // Ends the loop when the input runs out before the stream does; without it a truncated
        // stream could keep the loop turning with nothing produced.
        if (r == Z_BUF_ERROR || (r == Z_OK && Produced == 0 && z.avail_in == 0))
            break;
    }
    inflateEnd(&z);
    // Only a stream that reached its end marker counts. On failure Out is left as it was.
    if (r != Z_STREAM_END)
        return false;
    Out = std::move(Result);
    return true;
}

// The base class splits off the keyword. Behind its zero byte comes a method byte and then the
// packed text: with a 5-letter keyword the method is at 6 and the data starts at 7.
bool TChunkzTXt::LoadFromStream(TStream& Stream, const std::string& Type, int32_t Length)
{
    TChunktEXt::LoadFromStream(Stream, Type, Length);
    if (PayloadSize() < 4)
        return true;
    // The base class has put the method byte and the packed data into Text, which must not show as
    // text if unpacking stops below.
    Text.clear();
    const size_t n = size_t(PayloadSize());
    const size_t MethodAt = Keyword.size() + 1;
    // Method 0 is deflate, the only one PNG defines. With another method, or data that does not
    // unpack, the chunk still loads, with its keyword and an empty text.
    if (MethodAt >= n || Payload()[MethodAt] != 0)
        return true;
    std::string Inflated;
    if (InflateCapped(Payload() + MethodAt + 1, n - MethodAt - 1, MaxTextBytes, Inflated))
        Text = std::move(Inflated);
    return true;
}

bool TChunkzTXt::SaveToStream(TStream& Stream)
{
    // An empty text is saved as one space and so reads back as a space.
    const std::string Source = Text.empty() ? std::string(" ") : Text;
    // Size is first the room available, the worst case for this input; compress2 then sets it to
    // the bytes really written, which the payload size below uses.
    uLongf Size = compressBound(uLong(Source.size()));
    std::vector<uint8_t> Packed(Size);
    // 9 is zlib's highest level. A chunk without an owner is packed at 7.
    const int Level = Owner() ? (Owner()->DeflateLevel() > 9 ? 9 : Owner()->DeflateLevel()) : 7;
    if (compress2(Packed.data(), &Size, reinterpret_cast<const Bytef*>(Source.data()), uLong(Source.size()), Level) !=
        Z_OK)
        return false;
    // Reached only after packing has succeeded, so a failure leaves the old payload in place and
    // writes nothing to the stream.
    ResizePayload(int32_t(Keyword.size() + 2 + Size));
    std::memcpy(Payload(), Keyword.data(), Keyword.size());
    Payload()[Keyword.size()] = 0;
    Payload()[Keyword.size() + 1] = 0;
    std::memcpy(Payload() + Keyword.size() + 2, Packed.data(), Size);
    return TChunk::SaveToStream(Stream);
}
