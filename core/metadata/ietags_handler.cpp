#include "core/metadata/ietags_handler.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// A std::malloc copy of Size bytes at Data; nullptr for nothing to copy.
uint8_t* CopyBlock(const uint8_t* Data, int64_t Size)
{
    if (Data == nullptr || Size <= 0)
        return nullptr;
    auto* Block = static_cast<uint8_t*>(std::malloc(size_t(Size)));
    if (Block == nullptr)
        throw std::bad_alloc();
    std::memcpy(Block, Data, size_t(Size));
    return Block;
}

}  // namespace

TIETagsHandler::~TIETagsHandler()
{
    std::free(FRaw);
    FreeEntries();
}

void TIETagsHandler::FreeEntries()
{
    std::free(FEntries);
    FEntries = nullptr;
    FEntryCount = 0;
}

void TIETagsHandler::Clear()
{
    SetData(nullptr, 0);
    FreeEntries();
    FDeviceInfo = TIEEXIFMakerNoteDeviceInfo();
    FTagStream.Clear();
}

void TIETagsHandler::Assign(const TIETagsHandler* Source)
{
    if (Source == nullptr || Source == this)
        return;
    // Allocate everything first, so that a failure leaves this object as it was.
    uint8_t* Raw = CopyBlock(Source->FRaw, Source->FRawSize);
    uint8_t* NewEntries = nullptr;
    try {
        NewEntries = CopyBlock(Source->FEntries, int64_t(Source->FEntryCount) * EntrySize);
    } catch (...) {
        std::free(Raw);
        throw;
    }
    SetData(Raw, Raw != nullptr ? Source->FRawSize : 0);
    FreeEntries();
    FEntries = NewEntries;
    FEntryCount = NewEntries != nullptr ? Source->FEntryCount : 0;
    FDeviceInfo = Source->FDeviceInfo;

    // Reading the size does not change the source stream.
    auto& SourceStream = const_cast<TMemoryStream&>(Source->FTagStream);
    FTagStream.Clear();
    FTagStream.Write(SourceStream.Memory(), SourceStream.GetSize());
    FTagStream.SetPosition(0);
}

void TIETagsHandler::SetData(uint8_t* Block, int32_t Size)
{
    if (Block != FRaw)
        std::free(FRaw);
    FRaw = Block;
    FRawSize = Block != nullptr && Size > 0 ? Size : 0;
}

void TIETagsHandler::ParseEntries()
{
    FreeEntries();
    const int64_t Size = FTagStream.GetSize();
    if (Size < 2)
        return;
    const auto* Data = static_cast<const uint8_t*>(FTagStream.Memory());
    const int64_t Stated = int64_t(Data[0]) | (int64_t(Data[1]) << 8);
    const int64_t Held = (Size - 2) / EntrySize;
    const int64_t Count = Stated < Held ? Stated : Held;
    FEntries = CopyBlock(Data + 2, Count * EntrySize);
    FEntryCount = FEntries != nullptr ? uint16_t(Count) : 0;
}
