/*
 * Implements the chunk base class, which reads, checks and writes one framed chunk, together with
 * the registry that picks a class for a chunk type and the list that owns a picture's chunks. On
 * loading, CreateChunkForType makes the object and its LoadFromStream takes in payload and
 * checksum. On saving, a derived class rebuilds its payload and hands it to TChunk::SaveToStream.
 * Chunks reach each other through their owner's list, where the header has to be item 0.
 */
#include <cstring>
#include <mutex>

#include "controls/png/png_layout.h"
#include "controls/png/png_stream_io.h"
#include "controls/png/pngimage.h"
#include "platform/system/streams.h"

TChunk::TChunk(TPNGObject* Owner) : owner_(Owner) {}
TChunk::~TChunk() = default;

// Gives null without an owner, with an empty list, or when item 0 is of another class, so callers
// have to test the result.
TChunkIHDR* TChunk::Header() const
{
    return owner_ ? dynamic_cast<TChunkIHDR*>(owner_->Chunks.Item(0)) : nullptr;
}

// The old contents are lost: the new payload is all zeros, which TChunktEXt::SaveToStream relies
// on for its separator.
void TChunk::ResizePayload(int32_t Size)
{
    payload_.assign(Size > 0 ? size_t(Size) : 0, 0);
}

// The owner is not taken over: a copied chunk stays with its own picture.
void TChunk::Assign(const TChunk& Source)
{
    chunkType_ = Source.chunkType_;
    payload_ = Source.payload_;
}

// Expects the stream just behind the type field, with length and type already read by the caller.
bool TChunk::LoadFromStream(TStream& Stream, const std::string& Type, int32_t Length)
{
    if (Length < 0)
        throw EPngUnexpectedEnd();
    // Has to precede ResizePayload, so that a claimed length is checked before that much memory is
    // taken.
    PngCheckChunkLength(Stream, uint32_t(Length));
    ResizePayload(Length);
    PngReadExact(Stream, payload_.data(), Length);
    // The checksum runs over type and data but not over the length field, here and in WriteFramed.
    uint32_t Crc = PngCrc(0, Type.data(), 4);
    Crc = PngCrc(Crc, payload_.data(), payload_.size());
    PngReadAndCheckCrc(Stream, Crc);
    return true;
}

void TChunk::WriteFramed(TStream& Stream, const uint8_t* Data, int32_t Size) const
{
    uint8_t Head[8];
    PngWriteBE32(Head, uint32_t(Size));
    std::memcpy(Head + 4, chunkType_.data(), 4);
    uint32_t Crc = PngCrc(0, Head + 4, 4);
    Crc = PngCrc(Crc, Data, size_t(Size));
    uint8_t Tail[4];
    PngWriteBE32(Tail, Crc);
    Stream.WriteBuffer(Head, 8);
    Stream.WriteBuffer(Data, Size);
    Stream.WriteBuffer(Tail, 4);
}

bool TChunk::SaveToStream(TStream& Stream)
{
    WriteFramed(Stream, payload_.data(), PayloadSize());
    return true;
}

TChunkIEND::TChunkIEND(TPNGObject* Owner) : TChunk(Owner) { SetChunkType("IEND"); }

// ---------------------------------------------------------------------------
// The chunk classes by type.

namespace {

struct TChunkClass {
    std::string Type;
    TChunkFactory Factory;
};

template <typename T>
std::unique_ptr<TChunk> Make(TPNGObject* Owner)
{
    return std::make_unique<T>(Owner);
}

struct TChunkClasses {
    std::mutex Lock;
    std::vector<TChunkClass> Classes{
        {"IHDR", &Make<TChunkIHDR>}, {"IDAT", &Make<TChunkIDAT>}, {"IEND", &Make<TChunkIEND>},
        {"PLTE", &Make<TChunkPLTE>}, {"gAMA", &Make<TChunkgAMA>}, {"tRNS", &Make<TChunktRNS>},
        {"tIME", &Make<TChunktIME>}, {"tEXt", &Make<TChunktEXt>}, {"zTXt", &Make<TChunkzTXt>}};
};

TChunkClasses& ChunkClasses()
{
    // Built on first use, so RegisterChunk also works from the initialisers of other static
    // objects.
    static TChunkClasses Registry;
    return Registry;
}

} // namespace

void RegisterChunk(const std::string& Type, TChunkFactory Factory)
{
    auto& Registry = ChunkClasses();
    std::lock_guard<std::mutex> Guard(Registry.Lock);
    // The lookup stops at the first match, so a type that is already listed keeps its earlier
    // class.
    Registry.Classes.push_back({Type, Factory});
}

std::unique_ptr<TChunk> CreateChunkForType(TPNGObject* Owner, const std::string& Type)
{
    TChunkFactory Factory = nullptr;
    {
        auto& Registry = ChunkClasses();
        std::lock_guard<std::mutex> Guard(Registry.Lock);
        for (const auto& c : Registry.Classes)
            if (c.Type == Type) {
                Factory = c.Factory;
                break;
            }
    }
    // The factory runs after the lock is released, so it may itself call RegisterChunk. An
    // unlisted type becomes a plain TChunk, which keeps its payload as raw bytes and writes them
    // back unchanged.
    std::unique_ptr<TChunk> Chunk = Factory ? Factory(Owner) : std::make_unique<TChunk>(Owner);
    Chunk->SetChunkType(Type);
    return Chunk;
}

// ---------------------------------------------------------------------------

TChunk* TPNGList::Item(int32_t Index) const
{
    return Index >= 0 && Index < Count() ? items_[size_t(Index)].get() : nullptr;
}

// The list takes ownership. The returned pointer stays good while the list grows, since only the
// owning pointers move.
TChunk* TPNGList::Add(std::unique_ptr<TChunk> Chunk)
{
    items_.push_back(std::move(Chunk));
    return items_.back().get();
}

std::unique_ptr<TChunk> TPNGList::Remove(TChunk* Chunk)
{
    for (auto it = items_.begin(); it != items_.end(); ++it)
        if (it->get() == Chunk) {
            // Ownership is taken out before erase, which would otherwise destroy the chunk.
            std::unique_ptr<TChunk> Taken = std::move(*it);
            items_.erase(it);
            return Taken;
        }
    return nullptr;
}
