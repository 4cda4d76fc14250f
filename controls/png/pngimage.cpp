/*
 * Loads, saves and copies a PNG picture held as a list of chunks. Loading checks the signature,
 * then makes an object for each chunk it keeps and lets that object read its own payload. The
 * header has to come first, because the other methods look for it at item 0. Saving writes the
 * signature and then the chunks in list order. The gamma tables and cached palette belong to the
 * current picture, so loading and assigning reset them along with the chunks.
 */
#include "controls/png/pngimage.h"

#include <cstring>

#include "controls/png/png_layout.h"
#include "controls/png/png_stream_io.h"
#include "platform/system/files.h"
#include "platform/system/streams.h"

static const uint8_t PngSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// The tables start zeroed; without the identity values, grey pixels would read as black.
TPNGObject::TPNGObject() { ResetGammaTables(); }
TPNGObject::~TPNGObject() = default;

void TPNGObject::ResetGammaTables()
{
    for (int i = 0; i < 256; ++i) {
        GammaTable[size_t(i)] = uint8_t(i);
        InverseGammaTable[size_t(i)] = uint8_t(i);
    }
}

void TPNGObject::ClearChunks()
{
    Chunks.Clear();
    // The cached palette was copied from the header that has just been freed, so it must go too.
    paletteHandle_.reset();
}

int32_t TPNGObject::Width() const
{
    const auto* H = dynamic_cast<const TChunkIHDR*>(Chunks.Item(0));
    return H ? int32_t(H->Width) : 0;
}

int32_t TPNGObject::Height() const
{
    const auto* H = dynamic_cast<const TChunkIHDR*>(Chunks.Item(0));
    return H ? int32_t(H->Height) : 0;
}

void TPNGObject::SetWidth(int32_t value)
{
    (void)value;
    throw EPngError();
}

void TPNGObject::SetHeight(int32_t value)
{
    (void)value;
    throw EPngError();
}

TChunkIHDR* TPNGObject::Header() const
{
    auto* H = dynamic_cast<TChunkIHDR*>(Chunks.Item(0));
    if (!H)
        throw EPNGHeaderNotPresent();
    return H;
}

uint8_t* TPNGObject::Scanline(int32_t Row)
{
    // The pointer leads into the header's own storage, so writing through it alters the picture
    // without a call to Changed.
    return Header()->StoredRow(Row);
}

uint8_t* TPNGObject::AlphaScanline(int32_t Row)
{
    return Header()->AlphaRow(Row);
}

std::unique_ptr<TGraphic> TPNGObject::Clone() const
{
    auto Copy = std::make_unique<TPNGObject>();
    Copy->Assign(this);
    return Copy;
}

// ---------------------------------------------------------------------------
// Reading and writing

void TPNGObject::LoadFromStream(TStream& Stream)
{
    ClearChunks();
    ResetGammaTables();
    try {
        LoadChunks(Stream);
    } catch (...) {
        // Half a picture is no picture: whatever was read goes.
        ClearChunks();
        ResetGammaTables();
        throw;
    }
    Changed();
}

void TPNGObject::LoadChunks(TStream& Stream)
{
    uint8_t Signature[8];
    if (Stream.Read(Signature, 8) != 8 || std::memcmp(Signature, PngSignature, 8) != 0)
        throw EPNGInvalidFileHeader();
    bool HaveImageData = false;
    for (;;) {
        uint8_t Head[8];
        const int64_t Got = Stream.Read(Head, 8);
        if (Got != 8)
            throw EPngUnexpectedEnd();
        const uint32_t Length = PngReadBE32(Head);
        const std::string Type(reinterpret_cast<const char*>(Head + 4), 4);
        PngCheckChunkLength(Stream, Length);
        if (Chunks.Count() == 0 ? Type != "IHDR" : false)
            throw EPNGIHDRNotFirst();
        // A second header would make a second picture nothing shows.
        if (Chunks.Count() > 0 && Type == "IHDR")
            throw EPngInvalidIHDR();
        // Chromaticities are not used, and image data after the picture is
        // complete holds nothing more for it.
        if (Type == "cHRM" || (Type == "IDAT" && HaveImageData)) {
            // PngCheckChunkLength has confirmed that the payload and its 4 CRC bytes are there, so
            // the seek stays inside the stream.
            Stream.Seek(int64_t(Length) + 4, soFromCurrent);
            continue;
        }
        std::unique_ptr<TChunk> Made = CreateChunkForType(this, Type);
        // Bit 0x20 makes an ASCII letter lower case, and a lower-case first letter marks a PNG
        // chunk as ancillary. An unknown type is kept in that case and refused otherwise.
        if (Made->TypeName().empty() && !(Head[4] & 0x20))
            throw EPNGUnknownCriticalChunk();
        // Added before it loads, so that Header() finds item 0 even for the header chunk itself,
        // and ClearChunks frees it if loading fails.
        TChunk* Chunk = Chunks.Add(std::move(Made));
        const bool Go = Chunk->LoadFromStream(Stream, Type, int32_t(Length));
        if (Type == "IDAT")
            HaveImageData = true;
        // A chunk can also end the loading early by returning false; whatever follows in the
        // stream stays unread.
        if (!Go || Type == "IEND")
            break;
    }
    if (!HaveImageData)
        throw EPNGNoImageData();
}

void TPNGObject::SaveToStream(TStream& Stream)
{
    Stream.WriteBuffer(PngSignature, 8);
    for (int32_t i = 0; i < Chunks.Count(); ++i)
        Chunks.Item(i)->SaveToStream(Stream);
}

void TPNGObject::LoadFromFile(const std::string& FileName)
{
    // The file is read whole and closed before decoding starts. If opening or reading it fails,
    // the current picture is still in place.
    TMemoryStream Memory;
    {
        TFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
        Memory.SetSize(File.GetSize());
        File.ReadBuffer(Memory.Memory(), Memory.GetSize());
    }
    Memory.SetPosition(0);
    LoadFromStream(Memory);
}

void TPNGObject::SaveToFile(const std::string& FileName)
{
    // The whole file is made in memory first, so a failure never leaves a
    // half-written picture in place of the old one.
    TMemoryStream Memory;
    SaveToStream(Memory);
    const std::string Temporary = FileName + ".part";
    {
        // The inner scope closes the file before the rename below, so a finished file takes the
        // final name.
        TFileStream File(Temporary, fmCreate);
        File.WriteBuffer(Memory.Memory(), Memory.GetSize());
    }
    if (!RenameFile(Temporary, FileName)) {
        DeleteFile(Temporary);
        throw EFCreateError("Cannot create file \"" + FileName + "\".");
    }
}

// ---------------------------------------------------------------------------
// Copies

void TPNGObject::Assign(const TPNGObject* Source)
{
    // Without this test, ClearChunks would empty the source before it was copied.
    if (Source == this)
        return;
    ClearChunks();
    ResetGammaTables();
    if (Source) {
        interlacing_ = Source->interlacing_;
        maxChunkSize_ = Source->maxChunkSize_;
        deflateLevel_ = Source->deflateLevel_;
        filterSet_ = Source->filterSet_;
        // The stored colours carry the source's gamma; writing them back
        // needs its inverse table.
        GammaTable = Source->GammaTable;
        InverseGammaTable = Source->InverseGammaTable;
        for (int32_t i = 0; i < Source->Chunks.Count(); ++i) {
            const TChunk* From = Source->Chunks.Item(i);
            // The type string picks the class, so a plain chunk keeps its type. Copying in list
            // order puts the header in place before the chunks that may look it up.
            TChunk* To = Chunks.Add(CreateChunkForType(this, From->ChunkType()));
            To->Assign(*From);
        }
    }
    Changed();
}
