// Reading through TIEBufferedReadStream: byte-by-byte (the path of the
// byte-wise parsers) against block reads, over 100 MB, from a file and from
// memory. Peer: C stdio (glibc's FILE buffer, getc_unlocked and fread) on
// the same file, the buffered reader that libjpeg and libtiff callers use.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/streams/iestreams.h"
#include "platform/system/files.h"

namespace {

constexpr int64_t InputSize = int64_t(100) << 20;
constexpr int32_t ReaderBuffer = 8192; // what the readers use

// The input: 100 MB of pseudo-random bytes, in a temporary file without a
// name (gone with the process) and in memory.
struct Input {
    int Handle = -1;
    TMemoryStream Memory;

    Input()
    {
        Handle = CreateUniqueTempFile("", "bench-streams", true, nullptr);
        if (Handle < 0) {
            std::perror("temporary file");
            std::exit(1);
        }
        std::vector<uint8_t> Chunk(1 << 20);
        uint64_t State = 0x9E3779B97F4A7C15ull;
        THandleStream File(Handle);
        for (int64_t Done = 0; Done < InputSize; Done += static_cast<int64_t>(Chunk.size())) {
            for (auto& Byte : Chunk) {
                State ^= State << 13;
                State ^= State >> 7;
                State ^= State << 17;
                Byte = static_cast<uint8_t>(State);
            }
            File.WriteBuffer(Chunk.data(), static_cast<int64_t>(Chunk.size()));
            Memory.WriteBuffer(Chunk.data(), static_cast<int64_t>(Chunk.size()));
        }
    }
};

Input& TheInput()
{
    static Input Instance;
    return Instance;
}

enum class Source { File, Memory };

std::unique_ptr<TStream> OpenSource(Source Kind)
{
    if (Kind == Source::File)
        return std::make_unique<THandleStream>(TheInput().Handle);
    // A second stream over the same block, so runs do not share a position.
    struct View : TCustomMemoryStream {
        explicit View(TMemoryStream& M) { SetPointer(M.Memory(), M.GetSize()); }
        int64_t Write(const void*, int64_t) override { return 0; }
    };
    return std::make_unique<View>(TheInput().Memory);
}

void BM_BufferedReadBytes(benchmark::State& State, Source Kind)
{
    auto Raw = OpenSource(Kind);
    for (auto _ : State) {
        Raw->SetPosition(0);
        TIEBufferedReadStream Stream(Raw.get(), ReaderBuffer, false);
        uint64_t Sum = 0;
        uint8_t Byte;
        while (Stream.Read(&Byte, 1) == 1)
            Sum += Byte;
        benchmark::DoNotOptimize(Sum);
    }
    State.SetBytesProcessed(State.iterations() * InputSize);
}

void BM_BufferedReadBlocks(benchmark::State& State, Source Kind)
{
    auto Raw = OpenSource(Kind);
    const int64_t Block = State.range(0);
    std::vector<uint8_t> Out(static_cast<size_t>(Block));
    for (auto _ : State) {
        Raw->SetPosition(0);
        TIEBufferedReadStream Stream(Raw.get(), ReaderBuffer, false);
        uint64_t Sum = 0;
        while (Stream.Read(Out.data(), Block) > 0)
            Sum += Out[0];
        benchmark::DoNotOptimize(Sum);
    }
    State.SetBytesProcessed(State.iterations() * InputSize);
}

// The peer: stdio over the same file.
FILE* OpenStdio()
{
    FILE* File = fdopen(dup(TheInput().Handle), "rb");
    if (File == nullptr) {
        std::perror("fdopen");
        std::exit(1);
    }
    return File;
}

void BM_StdioGetc(benchmark::State& State)
{
    FILE* File = OpenStdio();
    for (auto _ : State) {
        std::rewind(File);
        uint64_t Sum = 0;
        for (int C; (C = getc_unlocked(File)) != EOF;)
            Sum += static_cast<uint64_t>(C);
        benchmark::DoNotOptimize(Sum);
    }
    std::fclose(File);
    State.SetBytesProcessed(State.iterations() * InputSize);
}

void BM_StdioFread(benchmark::State& State)
{
    FILE* File = OpenStdio();
    const size_t Block = static_cast<size_t>(State.range(0));
    std::vector<uint8_t> Out(Block);
    for (auto _ : State) {
        std::rewind(File);
        uint64_t Sum = 0;
        while (std::fread(Out.data(), 1, Block, File) > 0)
            Sum += Out[0];
        benchmark::DoNotOptimize(Sum);
    }
    std::fclose(File);
    State.SetBytesProcessed(State.iterations() * InputSize);
}

BENCHMARK_CAPTURE(BM_BufferedReadBytes, file, Source::File)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BufferedReadBytes, memory, Source::Memory)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BufferedReadBlocks, file, Source::File)
    ->Arg(16)->Arg(256)->Arg(4096)->Arg(65536)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BufferedReadBlocks, memory, Source::Memory)
    ->Arg(16)->Arg(256)->Arg(4096)->Arg(65536)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdioGetc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdioFread)->Arg(16)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
