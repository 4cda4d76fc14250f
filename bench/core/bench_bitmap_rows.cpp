// Row sweeps through TIEBitmap::GetScanline over a 6000 x 4000 ie24RGB
// picture (72 MB) held in one memory block, in memory segments and in a
// temporary file.
//
// Peer: libvips sequential row access (VIPS_REGION_ADDR over a memory image,
// and its disc-backed temporary images for large pictures); the plain
// buffer sweep below is the floor any container is measured against. The
// picture is generated here (every byte x * 7 + y * 13), so the same input
// can be made for the peer.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/bitmap/iebitmap.h"

namespace {

constexpr int32_t PictureWidth = 6000;
constexpr int32_t PictureHeight = 4000;

enum TStorageKind { skBlock, skSegments, skFile };

// An allocator kind that yields no single block, so memory comes in segments.
constexpr uint8_t NoBlockAllocator = 200;

std::unique_ptr<TIEBitmap> MakePicture(TStorageKind Kind)
{
    auto B = std::make_unique<TIEBitmap>();
    switch (Kind) {
    case skBlock:
        B->MinFileSize = INT64_MAX;
        break;
    case skSegments:
        B->MinFileSize = INT64_MAX;
        B->AllocatorKind = NoBlockAllocator;
        break;
    case skFile:
        B->MinFileSize = 0;
        break;
    }
    if (!B->Allocate(PictureWidth, PictureHeight, ie24RGB))
        return nullptr;
    const int32_t Bytes = PictureWidth * 3;
    for (int32_t Y = 0; Y < PictureHeight; ++Y) {
        uint8_t* Row = B->GetScanline(Y);
        for (int32_t X = 0; X < Bytes; ++X)
            Row[X] = uint8_t(X * 7 + Y * 13);
    }
    B->UnmapAllRows();
    return B;
}

bool CheckStorage(benchmark::State& State, TIEBitmap* B, TStorageKind Kind)
{
    if (!B) {
        State.SkipWithError("allocation failed");
        return false;
    }
    const bool Ok = (Kind == skFile && B->GetLocation() == ieFile) ||
                    (Kind == skSegments && B->GetLocation() == ieMemory && B->GetSegmentCount() > 0) ||
                    (Kind == skBlock && B->GetLocation() == ieMemory && B->GetSegmentCount() == 0);
    if (!Ok)
        State.SkipWithError("picture not in the storage asked for");
    return Ok;
}

uint64_t SumRow(const uint8_t* Row, int64_t Bytes)
{
    uint64_t Sum = 0;
    int64_t I = 0;
    for (; I + 8 <= Bytes; I += 8) {
        uint64_t Word;
        std::memcpy(&Word, Row + I, 8);
        Sum += Word;
    }
    for (; I < Bytes; ++I)
        Sum += Row[I];
    return Sum;
}

// Row addresses only: the cost of reaching a row.
void BM_ScanlineTouch(benchmark::State& State)
{
    const auto Kind = static_cast<TStorageKind>(State.range(0));
    auto B = MakePicture(Kind);
    if (!CheckStorage(State, B.get(), Kind))
        return;
    B->AccessMode = ieaRead;
    for (auto _ : State) {
        uint64_t Sum = 0;
        for (int32_t Y = 0; Y < PictureHeight; ++Y)
            Sum += B->GetScanline(Y)[0];
        benchmark::DoNotOptimize(Sum);
    }
    State.SetItemsProcessed(State.iterations() * PictureHeight);
}

// Every byte of every row read, as a writer or a converter does.
void BM_ScanlineRead(benchmark::State& State)
{
    const auto Kind = static_cast<TStorageKind>(State.range(0));
    auto B = MakePicture(Kind);
    if (!CheckStorage(State, B.get(), Kind))
        return;
    B->AccessMode = ieaRead;
    const int64_t Bytes = int64_t(PictureWidth) * 3;
    for (auto _ : State) {
        uint64_t Sum = 0;
        for (int32_t Y = 0; Y < PictureHeight; ++Y)
            Sum += SumRow(B->GetScanline(Y), Bytes);
        benchmark::DoNotOptimize(Sum);
    }
    State.SetBytesProcessed(State.iterations() * Bytes * PictureHeight);
}

// Every row written whole, as a reader fills a picture.
void BM_ScanlineWrite(benchmark::State& State)
{
    const auto Kind = static_cast<TStorageKind>(State.range(0));
    auto B = MakePicture(Kind);
    if (!CheckStorage(State, B.get(), Kind))
        return;
    B->AccessMode = ieaWrite;
    const int64_t Bytes = int64_t(PictureWidth) * 3;
    uint8_t Value = 0;
    for (auto _ : State) {
        for (int32_t Y = 0; Y < PictureHeight; ++Y)
            std::memset(B->GetScanline(Y), Value, size_t(Bytes));
        ++Value;
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(State.iterations() * Bytes * PictureHeight);
}

// Read, change and write back every row (the default access mode).
void BM_ScanlineReadWrite(benchmark::State& State)
{
    const auto Kind = static_cast<TStorageKind>(State.range(0));
    auto B = MakePicture(Kind);
    if (!CheckStorage(State, B.get(), Kind))
        return;
    const int64_t Bytes = int64_t(PictureWidth) * 3;
    for (auto _ : State) {
        for (int32_t Y = 0; Y < PictureHeight; ++Y) {
            uint8_t* Row = B->GetScanline(Y);
            for (int64_t X = 0; X < Bytes; X += 64)
                Row[X] ^= 0x5A;
        }
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(State.iterations() * Bytes * PictureHeight);
}

// The floor: the same bytes in one plain buffer.
void BM_PlainBufferRead(benchmark::State& State)
{
    const int64_t Bytes = int64_t(PictureWidth) * 3;
    std::vector<uint8_t> Buffer(size_t(Bytes * PictureHeight));
    for (size_t I = 0; I < Buffer.size(); ++I)
        Buffer[I] = uint8_t(I * 7);
    for (auto _ : State) {
        uint64_t Sum = 0;
        for (int32_t Y = 0; Y < PictureHeight; ++Y)
            Sum += SumRow(Buffer.data() + Y * Bytes, Bytes);
        benchmark::DoNotOptimize(Sum);
    }
    State.SetBytesProcessed(State.iterations() * Bytes * PictureHeight);
}

void StorageArgs(benchmark::internal::Benchmark* B)
{
    B->ArgName("storage")->Arg(skBlock)->Arg(skSegments)->Arg(skFile)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_ScanlineTouch)->Apply(StorageArgs);
BENCHMARK(BM_ScanlineRead)->Apply(StorageArgs);
BENCHMARK(BM_ScanlineWrite)->Apply(StorageArgs);
BENCHMARK(BM_ScanlineReadWrite)->Apply(StorageArgs);
BENCHMARK(BM_PlainBufferRead)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
