/*
 * Builds small layered views with known pixels, writes them as layer blocks or files, reads them
 * back and compares layer by layer. The same bytes are also patched by hand to stand for older
 * versions and for malformed input. A block is a 25-byte header, then one record per layer, and
 * each record holds the offset of a length-prefixed bitmap. Later tests take saved files through
 * the I/O component, the PDF batch and worker threads, and the last one puts a whole stack through
 * undo and redo.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "codecs/zlib/iezlib.h"
#include "core/bitmap/iebitmap.h"
#include "core/streams/iestreams.h"
#include "full_stream.h"
#include "io/batch/pdf_batch.h"
#include "io/component/vevuzizio.h"
#include "io/registry/format_registry.h"
#include "peer_tools.h"
#include "platform/system/exceptions.h"
#include "platform/system/files.h"
#include "processing/component/vevuzizproc.h"
#include "views/imageview/vevuzizview.h"
#include "views/imageview/view_layers_file.h"
#include "views/layers/ielayer.h"
#include "tests/platform/system/scratch_dir.h"

using namespace peer;

namespace {

// Each pixel encodes its own position, so a shifted or swapped pixel shows up in a comparison. The
// three parts stay in separate bytes only up to 28 columns (27 * 9 = 243) and 36 rows (35 * 7 =
// 245); a much larger picture would carry from one byte into the next. The caller owns the view,
// which has no parent and renders offscreen.
std::unique_ptr<TVevuzIzView> MakeView(int32_t W, int32_t H)
{
    auto V = std::make_unique<TVevuzIzView>(nullptr);
    V->LockUpdate();
    V->SetBounds(0, 0, 64, 64);
    V->SetOffscreenRendering(true);
    V->GetIEBitmap()->Allocate(W, H, ie24RGB);
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X)
            V->GetIEBitmap()->SetPixelRGB(X, Y, uint32_t((X * 9) << 16 | (Y * 7) << 8 | ((X ^ Y) & 0xFF)));
    V->UnlockUpdate();
    return V;
}

// Base picture, a second layer with alpha and every stored property set,
// a third layer of grey.
std::unique_ptr<TVevuzIzView> ThreeLayerView(bool WithAlpha)
{
    // Other tests rely on this size: a file saved from this view must report 23 x 17, the size of
    // the base layer.
    auto V = MakeView(23, 17);
    V->AddLayer();
    TIELayer* L = V->GetLayer(1);
    L->Bitmap->Allocate(9, 6, ie24RGB);
    for (int32_t Y = 0; Y < 6; ++Y)
        for (int32_t X = 0; X < 9; ++X) {
            // No byte carries into its neighbour: the last pixel (8, 5) is 0x102030 + 0x280000 +
            // 0x55 = 0x382085.
            L->Bitmap->SetPixelRGB(X, Y, uint32_t(0x102030 + X * 0x050000 + Y * 0x11));
            if (WithAlpha)
                L->Bitmap->SetAlpha(X, Y, uint8_t(X * 25 + Y));
        }
    // The properties get varied values so that a reader that skips or swaps a field is caught by
    // ExpectSameLayers. For instance, a record without LensSource loads as 1 and one without
    // Pickable loads as true, so both are set the other way here.
    L->Visible = true;
    L->Transparency = 200;
    L->PosX = 4;
    L->PosY = -3;
    L->ClipToBase = true;
    L->LensFactor = 3.5;
    L->LensShape = 1;
    L->LensSource = 0;
    L->BlendMode = 5;
    // Twice the 9 x 6 bitmap, so the layer's own size cannot be confused with the size of its
    // pixels when it is read back.
    L->Width = 18;
    L->Height = 12;
    L->ResampleFilter = rfLanczos3;
    L->UseResampleFilter = true;
    L->Name = "second layer";
    L->Pickable = false;
    L->DimOutside = true;
    // ExtraData is a bare pointer, so its size has to be set beside it. The five bytes carry no
    // terminating zero, and the comparison covers exactly ExtraDataSize bytes.
    L->ExtraData = std::malloc(5);
    std::memcpy(L->ExtraData, "extra", 5);
    L->ExtraDataSize = 5;
    V->AddLayer();
    TIELayer* G = V->GetLayer(2);
    // The grey layer is one byte per pixel and is filled through its scanlines; the largest value
    // is 4 * 40 + 3 = 163. It is added last and so is the current layer, which the round trip
    // checks on both sides.
    G->Bitmap->Allocate(5, 4, ie8g);
    for (int32_t Y = 0; Y < 4; ++Y)
        for (int32_t X = 0; X < 5; ++X)
            G->Bitmap->GetScanline(Y)[X] = uint8_t(X * 40 + Y);
    G->IsMask = true;
    G->Name = "";
    return V;
}

// Copies from the start of the stream's memory for its full size, so the stream position neither
// matters nor moves.
std::vector<uint8_t> BlockBytes(TMemoryStream& S)
{
    const auto* P = static_cast<const uint8_t*>(S.Memory());
    return std::vector<uint8_t>(P, P + S.GetSize());
}

// Returns the largest difference found in one channel of one pixel, 0 for equal pictures; (10, 20,
// 30) against (12, 20, 25) gives 5. It walks the size of A, so B must be at least as large, which
// ExpectSameLayers asserts before calling.
int MaxChannelDifference(TIEBitmap* A, TIEBitmap* B)
{
    int Worst = 0;
    for (int32_t Y = 0; Y < A->GetHeight(); ++Y)
        for (int32_t X = 0; X < A->GetWidth(); ++X) {
            const TRGB P = A->GetPixelAsRGB(X, Y), Q = B->GetPixelAsRGB(X, Y);
            Worst = std::max({Worst, std::abs(P.r - Q.r), std::abs(P.g - Q.g), std::abs(P.b - Q.b)});
        }
    return Worst;
}

// Tolerance applies to the colours alone; properties, extra data and alpha must match exactly. The
// ASSERT checks guard the indexing and memory comparisons after them, but inside a helper they end
// only this function, and the calling test goes on.
void ExpectSameLayers(TVevuzIzView& A, TVevuzIzView& B, int Tolerance)
{
    ASSERT_EQ(A.GetLayerCount(), B.GetLayerCount());
    for (int32_t I = 0; I < A.GetLayerCount(); ++I) {
        SCOPED_TRACE(I);
        const TIELayer* P = A.GetLayer(I);
        const TIELayer* Q = B.GetLayer(I);
        EXPECT_EQ(P->Visible, Q->Visible);
        EXPECT_EQ(P->ShowBox, Q->ShowBox);
        EXPECT_EQ(P->Transparency, Q->Transparency);
        EXPECT_EQ(P->PosX, Q->PosX);
        EXPECT_EQ(P->PosY, Q->PosY);
        EXPECT_EQ(P->ClipToBase, Q->ClipToBase);
        EXPECT_EQ(P->PositionFixed, Q->PositionFixed);
        EXPECT_EQ(P->LensOn, Q->LensOn);
        EXPECT_EQ(P->LensFactor, Q->LensFactor);
        EXPECT_EQ(P->LensShape, Q->LensShape);
        EXPECT_EQ(P->LensSource, Q->LensSource);
        EXPECT_EQ(P->BlendMode, Q->BlendMode);
        EXPECT_EQ(P->Width, Q->Width);
        EXPECT_EQ(P->Height, Q->Height);
        EXPECT_EQ(P->ResampleFilter, Q->ResampleFilter);
        EXPECT_EQ(P->UseResampleFilter, Q->UseResampleFilter);
        EXPECT_EQ(P->Name, Q->Name);
        ASSERT_EQ(P->ExtraDataSize, Q->ExtraDataSize);
        if (P->ExtraDataSize > 0) {
            EXPECT_EQ(std::memcmp(P->ExtraData, Q->ExtraData, size_t(P->ExtraDataSize)), 0);
        }
        EXPECT_EQ(P->IsMask, Q->IsMask);
        EXPECT_EQ(P->Pickable, Q->Pickable);
        EXPECT_EQ(P->DimOutside, Q->DimOutside);
        ASSERT_EQ(P->Bitmap->GetWidth(), Q->Bitmap->GetWidth());
        ASSERT_EQ(P->Bitmap->GetHeight(), Q->Bitmap->GetHeight());
        EXPECT_LE(MaxChannelDifference(P->Bitmap, Q->Bitmap), Tolerance);
        // A full alpha channel counts as no alpha channel, so a layer that gains or loses an
        // entirely opaque one still compares equal.
        const bool PA = P->Bitmap->HasAlphaChannel() && !P->Bitmap->GetAlphaChannel()->Full;
        const bool QA = Q->Bitmap->HasAlphaChannel() && !Q->Bitmap->GetAlphaChannel()->Full;
        ASSERT_EQ(PA, QA);
        if (PA) {
            for (int32_t Y = 0; Y < P->Bitmap->GetHeight(); ++Y)
                for (int32_t X = 0; X < P->Bitmap->GetWidth(); ++X)
                    ASSERT_EQ(P->Bitmap->GetAlpha(X, Y), Q->Bitmap->GetAlpha(X, Y)) << X << "," << Y;
        }
    }
}

// Reads four bytes, lowest first, whatever the machine's byte order: 06 00 00 00 gives 6 and FB FF
// FF FF gives -5. The caller must make sure that At + 3 lies inside the buffer.
int32_t I32At(const std::vector<uint8_t>& B, size_t At)
{
    return int32_t(uint32_t(B[At]) | uint32_t(B[At + 1]) << 8 | uint32_t(B[At + 2]) << 16 | uint32_t(B[At + 3]) << 24);
}

// The byte ranges of the embedded pictures that start with Signature and
// end after Trailer.
std::vector<std::vector<uint8_t>> Embedded(const std::vector<uint8_t>& B, const std::string& Signature,
                                           const std::string& Trailer, size_t TrailerExtra)
{
    // For each signature the first trailer after it ends the picture. TrailerExtra adds the bytes
    // that follow the trailer and still belong to the picture; they must exist in the buffer. A
    // signature with no trailer after it yields nothing.
    std::vector<std::vector<uint8_t>> Out;
    for (size_t I = 0; I + Signature.size() <= B.size(); ++I) {
        if (std::memcmp(&B[I], Signature.data(), Signature.size()) != 0)
            continue;
        for (size_t J = I + Signature.size(); J + Trailer.size() <= B.size(); ++J)
            if (std::memcmp(&B[J], Trailer.data(), Trailer.size()) == 0) {
                Out.emplace_back(B.begin() + long(I), B.begin() + long(J + Trailer.size() + TrailerExtra));
                // The search resumes inside the trailer just found, so a signature within a
                // picture already taken is not counted as another picture.
                I = J;
                break;
            }
    }
    return Out;
}

std::string TempName(const std::string& Leaf)
{
    return ProcessScratchFile(Leaf);
}

// Puts red in the top byte, so r = 0x33, g = 0x66, b = 0x99 gives 0x336699 and one comparison
// covers all three channels.
uint32_t Packed(TIEBitmap* B, int32_t X, int32_t Y)
{
    const TRGB P = B->GetPixelRGB(X, Y);
    return uint32_t(P.r) << 16 | uint32_t(P.g) << 8 | P.b;
}

}  // namespace

// ---------------------------------------------------------------------------
// Round trips

struct TCodecCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* Name;
    int32_t Codec;
    // The codec expected in the header, which can differ from the one asked for: a request for 1
    // is stored as 8.
    int32_t StoredCodec;
    // False for the codecs 3 and 5, because the writer refuses them when a layer has real alpha.
    bool WithAlpha;
    // Largest allowed difference per channel, 0 for the lossless codecs.
    int Tolerance;
};

class LayersFileRoundTrip : public ::testing::TestWithParam<TCodecCase> {};

TEST_P(LayersFileRoundTrip, GivesTheSameLayersBack)
{
    const TCodecCase& C = GetParam();
    auto Source = ThreeLayerView(C.WithAlpha);
    TMemoryStream Block;
    ASSERT_TRUE(Source->WriteLayersBlock(Block, C.Codec));
    const std::vector<uint8_t> B = BlockBytes(Block);
    // 13 bytes of magic and three 4-byte numbers, namely version at 13, codec at 17 and layer
    // count at 21, make the 25 bytes read below.
    ASSERT_GE(B.size(), 25u);
    EXPECT_EQ(std::string(B.begin(), B.begin() + 13), "VEVUZIZLAYERS");
    EXPECT_EQ(I32At(B, 13), 6);
    EXPECT_EQ(I32At(B, 17), C.StoredCodec);
    EXPECT_EQ(I32At(B, 21), 3);
    // Writing leaves the view as it was, the grey mask layer grey.
    EXPECT_EQ(Source->CurrentLayerIndex(), 2);
    EXPECT_EQ(Source->GetLayer(2)->Bitmap->GetPixelFormat(), ie8g);

    // The target starts with one layer of another size, so matching counts and sizes can only come
    // from the block.
    auto Target = MakeView(4, 4);
    // Writing left the position at the end of the block, and the reader starts at the current
    // position.
    Block.SetPosition(0);
    ASSERT_TRUE(Target->ReadLayersBlock(Block));
    ExpectSameLayers(*Source, *Target, C.Tolerance);
    EXPECT_EQ(Target->CurrentLayerIndex(), 2);
    // The view's own bitmap must be the current layer's bitmap itself, not a copy and not the one
    // it had before loading.
    EXPECT_EQ(Target->GetIEBitmap(), Target->GetLayer(2)->Bitmap);

    if (C.StoredCodec == 8) {
        REQUIRE_PEER_TOOL("pngcheck");
        // In a PNG the four-byte checksum of the IEND chunk follows its name, hence the 4 extra
        // bytes. One picture is expected for each of the three layers.
        const auto Pngs = Embedded(B, "\x89PNG\r\n\x1a\n", "IEND", 4);
        ASSERT_EQ(Pngs.size(), 3u);
        for (size_t I = 0; I < Pngs.size(); ++I) {
            const std::string File = TempName("layer" + std::to_string(I) + ".png");
            ASSERT_TRUE(WriteFileBytes(File, Pngs[I].data(), Pngs[I].size()));
            // Starts as a failure, so a run that never sets the status cannot pass.
            int Status = -1;
            RunTool("pngcheck -q '" + File + "'", &Status);
            EXPECT_EQ(Status, 0) << "layer " << I;
            DeleteFile(File);
        }
    }
    if (C.StoredCodec == 3) {
        REQUIRE_PEER_TOOL("djpeg");
        // A JPEG ends with the marker FF D9 itself, so nothing is added. Within the compressed
        // data an FF byte is followed by 00 or a restart marker, so the first FF D9 after the
        // start is the real end.
        const auto Jpegs = Embedded(B, "\xff\xd8\xff", "\xff\xd9", 0);
        ASSERT_EQ(Jpegs.size(), 3u);
        for (size_t I = 0; I < Jpegs.size(); ++I) {
            const std::string File = TempName("layer" + std::to_string(I) + ".jpg");
            ASSERT_TRUE(WriteFileBytes(File, Jpegs[I].data(), Jpegs[I].size()));
            int Status = -1;
            RunTool("djpeg '" + File + "' > /dev/null", &Status);
            EXPECT_EQ(Status, 0) << "layer " << I;
            DeleteFile(File);
        }
    }
}

// JPEG is lossy: the sharp 9 x 6 patterns come back within a few levels.
INSTANTIATE_TEST_SUITE_P(
    Codecs, LayersFileRoundTrip,
    ::testing::Values(TCodecCase{"Deflated", -1, -1, true, 0}, TCodecCase{"Raw", -2, -2, true, 0},
                      TCodecCase{"Png", 8, 8, true, 0}, TCodecCase{"TiffBecomesPng", 1, 8, true, 0},
                      TCodecCase{"Bmp", 5, 5, false, 0}, TCodecCase{"Jpeg", 3, 3, false, 24}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Memory that zlib cannot have while a deflated layer is inflated is the
// program's failure, not a malformed block: it reaches the caller, and the
// view keeps its layers.
TEST(LayersFile, MemoryZlibCannotHaveIsTheProgramsFailure)
{
    auto Source = ThreeLayerView(true);
    TMemoryStream Block;
    ASSERT_TRUE(Source->WriteLayersBlock(Block, LayersCodecDeflatedRaw));
    auto Target = MakeView(4, 4);
    Block.SetPosition(0);
    std::exception_ptr Raised;
    try {
        // The limit lives only inside the try block. Unwinding destroys it before the handler
        // runs, so the second read below has memory again and proves that the block itself was
        // good.
        TZAllocationLimit NoMemory(0);
        Target->ReadLayersBlock(Block);
    } catch (...) {
        Raised = std::current_exception();
    }
    EXPECT_TRUE(IsProgramFailure(Raised));
    EXPECT_EQ(Target->LayersCount(), 1);
    Block.SetPosition(0);
    EXPECT_TRUE(Target->ReadLayersBlock(Block));
}

// A refusal is a false return with an empty stream, not an exception. The codecs 3 and 5 do work
// in the round trip above, where the layers have no alpha.
TEST(LayersFile, CodecThatWouldLoseAlphaIsRefusedBeforeAnythingIsWritten)
{
    auto View = ThreeLayerView(true);
    for (int32_t Codec : {3, 5, 19, 24, 18, 0, 77}) {
        TMemoryStream Block;
        EXPECT_FALSE(View->WriteLayersBlock(Block, Codec)) << Codec;
        EXPECT_EQ(Block.GetSize(), 0) << Codec;
    }
}

// The stream fills up at chosen places: before the first byte, inside the 13-byte magic, inside
// the first record (which starts at 25), halfway, and one byte short of the end. Each must raise
// instead of returning false, which is kept for a refused codec.
TEST(LayersFile, EveryFailedWriteRaises)
{
    auto View = ThreeLayerView(true);
    TMemoryStream Whole;
    ASSERT_TRUE(View->WriteLayersBlock(Whole, -1));
    for (int64_t Room : {int64_t(0), int64_t(10), int64_t(40), Whole.GetSize() / 2, Whole.GetSize() - 1}) {
        TFullStream Full(Room);
        EXPECT_THROW(View->WriteLayersBlock(Full, -1), EWriteError) << Room;
    }
}

TEST(LayersFile, SavedFileIsDetectedByContentAndLoadedIntoAView)
{
    auto Source = ThreeLayerView(true);
    // A misleading extension: the content decides.
    const std::string File = TempName("stack.png");
    ASSERT_TRUE(Source->SaveLayersFile(File, -1));
    EXPECT_EQ(DetectFileFormat(File, false), ioLYR);

    auto Target = MakeView(5, 5);
    Target->GetIO()->LoadFromFileAuto(File);
    EXPECT_FALSE(Target->GetIO()->Aborting);
    EXPECT_EQ(Target->GetIO()->Params->FileType, ioLYR);
    // The width comes from the 23-pixel base layer, although the current layer after loading is
    // the 5-pixel grey one.
    EXPECT_EQ(Target->GetIO()->Params->Width, 23);
    ExpectSameLayers(*Source, *Target, 0);
    // The component follows the view's new current bitmap.
    EXPECT_EQ(Target->GetIO()->IEBitmap, Target->GetIEBitmap());
    DeleteFile(File);
}

// ---------------------------------------------------------------------------
// Older versions and the probe

namespace {

// A one-layer block of an older version written by hand: the record of
// that version and a raw (-2) bitmap block.
std::vector<uint8_t> OldBlock(int32_t Version, TIEBitmap& Pixels)
{
    // The fields go out in exactly the order the reader expects, and those a version lacks are
    // left out altogether, not written as zeros. A field in the wrong place would shift everything
    // after it.
    TMemoryStream S;
    S.WriteBuffer("VEVUZIZLAYERS", 13);
    auto I32 = [&](int32_t V) { S.WriteBuffer(&V, 4); };
    auto U8 = [&](uint8_t V) { S.WriteBuffer(&V, 1); };
    I32(Version);
    I32(-2);
    I32(1);
    U8(1);      // Visible
    U8(0);      // ShowBox
    I32(128);   // Transparency
    I32(3);     // PosX
    I32(4);     // PosY
    U8(0);      // ClipToBase
    U8(1);      // PositionFixed
    U8(1);      // LensOn
    const double Factor = 1.5;
    S.WriteBuffer(&Factor, 8);
    U8(1);  // LensShape
    if (Version >= 3)
        U8(0);  // LensSource
    U8(2);      // BlendMode
    // The layer's Width and Height, both zero here.
    I32(0);
    I32(0);
    if (Version >= 3) {
        U8(uint8_t(rfBilinear));
        U8(1);
        I32(3);
        S.WriteBuffer("abc", 3);
        I32(0);  // no extra data
        U8(1);   // IsMask
    }
    if (Version >= 4)
        U8(0);  // Pickable
    if (Version >= 6)
        U8(1);  // DimOutside
    // The bitmap's offset takes eight bytes, low half first. It is not known yet, so zeros hold
    // the place and the low half is filled in at the end.
    const int64_t OffsetField = S.GetPosition();
    I32(0);
    I32(0);
    const int64_t At = S.GetPosition();
    TMemoryStream Raw;
    Pixels.SaveRawToStream(nullptr, &Raw);
    // A bitmap block is its byte length followed by the data, and the stored offset points at the
    // length.
    I32(int32_t(Raw.GetSize()));
    S.WriteBuffer(Raw.Memory(), Raw.GetSize());
    S.SetPosition(OffsetField);
    I32(int32_t(At));
    return BlockBytes(S);
}

}  // namespace

TEST(LayersFile, OlderVersionsTakeOnlyTheFieldsTheyCarry)
{
    TIEBitmap Pixels(6, 5, ie24RGB);
    Pixels.Fill(double(0x336699));
    struct {
        int32_t Version;
        // HasName stands for the whole group that came with version 3, so it also decides what is
        // expected of IsMask and LensSource.
        bool HasName, HasPickable, HasDim;
    } Cases[] = {{2, false, false, false}, {3, true, false, false}, {5, true, true, false}, {6, true, true, true}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Version);
        const std::vector<uint8_t> B = OldBlock(C.Version, Pixels);
        TIEMemStream S(B.data(), int64_t(B.size()));
        auto View = MakeView(3, 3);
        ASSERT_TRUE(View->ReadLayersBlock(S));
        const TIELayer* L = View->GetLayer(0);
        EXPECT_EQ(L->Transparency, 128);
        EXPECT_EQ(L->PosX, 3);
        EXPECT_EQ(L->LensFactor, 1.5);
        EXPECT_EQ(L->BlendMode, 2);
        EXPECT_EQ(L->Name, C.HasName ? "abc" : "");
        EXPECT_EQ(L->IsMask, C.HasName);
        // The stored value is 0, while a version 2 record has no such field and leaves the layer
        // at 1. Pickable works the same way: stored as 0 from version 4 on, otherwise true.
        EXPECT_EQ(L->LensSource, C.HasName ? 0 : 1);
        EXPECT_EQ(L->Pickable, !C.HasPickable);
        EXPECT_EQ(L->DimOutside, C.HasDim);
        // The last pixel of the 6 x 5 picture lies outside the view's first 3 x 3 bitmap, so it
        // matches only if the new size was taken.
        EXPECT_EQ(Packed(L->Bitmap, 5, 4), Packed(&Pixels, 5, 4));
    }
}

TEST(LayersFile, ProbeWantsTheMagicAndAVersionAndKeepsThePosition)
{
    struct {
        std::string Head;
        int32_t Version;
        bool Expected;
    } Cases[] = {{"VEVUZIZLAYERS", 6, true}, {"VEVUZIZLAYERS", 1, true}, {"VEVUZIZLAYERS", 0, false},
                 {"VEVUZIZLAYERS", -3, false}, {"VEVUZIZLAYERX", 6, false}};
    for (const auto& C : Cases) {
        // Three foreign bytes come first, so the probe has to look at the current position and not
        // at the start of the stream.
        std::vector<uint8_t> B(3, 0xAA);
        B.insert(B.end(), C.Head.begin(), C.Head.end());
        for (int I = 0; I < 4; ++I)
            B.push_back(uint8_t(uint32_t(C.Version) >> (8 * I)));
        // Room for codec and layer count, which brings the block to the full 25-byte header after
        // the three leading bytes.
        B.resize(B.size() + 8, 0);
        TIEMemStream S(B.data(), int64_t(B.size()));
        S.SetPosition(3);
        EXPECT_EQ(IsLayersBlock(&S), C.Expected) << C.Head << " " << C.Version;
        EXPECT_EQ(S.GetPosition(), 3);
    }
    // Fewer than 25 bytes.
    const std::string Short = "VEVUZIZLAYERS\x06";
    TIEMemStream S(Short.data(), int64_t(Short.size()));
    EXPECT_FALSE(IsLayersBlock(&S));
}

// ---------------------------------------------------------------------------
// Forged blocks: refused, with bounded memory, the view's layers untouched

namespace {

// The peak of the whole process so far, which Linux gives in KiB. It does not fall when memory is
// freed, so even a short-lived large allocation shows.
int64_t PeakRssKiB()
{
    rusage U{};
    getrusage(RUSAGE_SELF, &U);
    return U.ru_maxrss;
}

// The counterpart of I32At: writes four bytes in place, lowest first, so -5 becomes FB FF FF FF.
// All four must already exist in B.
void Patch32(std::vector<uint8_t>& B, size_t At, int32_t V)
{
    for (int I = 0; I < 4; ++I)
        B[At + size_t(I)] = uint8_t(uint32_t(V) >> (8 * I));
}

// Offset of the first record's name length in a version-6 block.
constexpr size_t NameLengthAt = 25 + 1 + 1 + 4 + 4 + 4 + 1 + 1 + 1 + 8 + 1 + 1 + 1 + 4 + 4 + 1 + 1;

// Builds the bitmap block of codec -1: a length, then the raw record as a zlib stream. A negative
// ClaimedLength means the true compressed length; any other value is stored as given.
std::vector<uint8_t> DeflatedRawBlock(const std::vector<uint8_t>& Raw, int32_t ClaimedLength)
{
    TMemoryStream Z;
    {
        // Finish writes out what the compressor still holds, and the inner scope ends the
        // compressor before the bytes are copied from Z.
        TZCompressionStream C(&Z, 2);
        C.WriteBuffer(Raw.data(), int64_t(Raw.size()));
        C.Finish();
    }
    std::vector<uint8_t> B = BlockBytes(Z);
    std::vector<uint8_t> Out(4);
    Patch32(Out, 0, ClaimedLength < 0 ? int32_t(B.size()) : ClaimedLength);
    Out.insert(Out.end(), B.begin(), B.end());
    return Out;
}

}  // namespace

TEST(LayersFile, ForgedBlocksAreRefusedAndTheLayersStay)
{
    auto Good = ThreeLayerView(true);
    TMemoryStream GoodBlock;
    ASSERT_TRUE(Good->WriteLayersBlock(GoodBlock, -2));
    const std::vector<uint8_t> G = BlockBytes(GoodBlock);
    // NameLengthAt is 63, so this is 74. After the name length come the extra data size and one
    // byte each for IsMask, Pickable and DimOutside.
    const size_t FirstOffsetAt = NameLengthAt + 4 + 0 + 4 + 1 + 1 + 1;  // layer 0: empty name, no extra data
    // The fixed offsets hold only while the base layer's name is empty; a name would move every
    // later field.
    ASSERT_EQ(I32At(G, NameLengthAt), 0);

    // A stack of a raw record claiming a 20000 x 20000 picture whose data
    // inflate to next to nothing.
    TIEBitmap Small(4, 4, ie24RGB);
    TMemoryStream SmallRaw;
    Small.SaveRawToStream(nullptr, &SmallRaw);
    std::vector<uint8_t> Raw = BlockBytes(SmallRaw);
    // Width and height follow signature, version and palette count.
    Patch32(Raw, 20, 20000);
    Patch32(Raw, 24, 20000);
    Raw.resize(Raw.size() + 100000, 0);

    struct TForge {
        const char* Name;
        std::vector<uint8_t> Bytes;
    };
    std::vector<TForge> Forges;
    {
        std::vector<uint8_t> B(G.begin(), G.begin() + 25);
        Patch32(B, 21, 1000000);
        Forges.push_back({"a million layers in 25 bytes", B});
    }
    {
        std::vector<uint8_t> B = G;
        Patch32(B, 21, -5);
        Forges.push_back({"negative count", B});
    }
    {
        std::vector<uint8_t> B = G;
        Patch32(B, 13, 7);
        Forges.push_back({"version 7", B});
    }
    {
        std::vector<uint8_t> B = G;
        Patch32(B, NameLengthAt, -1);
        Forges.push_back({"negative name length", B});
    }
    {
        std::vector<uint8_t> B = G;
        Patch32(B, NameLengthAt, 0x7FFFFFF0);
        Forges.push_back({"name longer than the file", B});
    }
    {
        std::vector<uint8_t> B = G;
        // With an empty name the extra data size follows the name length directly.
        Patch32(B, NameLengthAt + 4, -100);
        Forges.push_back({"negative extra data size", B});
    }
    {
        std::vector<uint8_t> B = G;
        Patch32(B, FirstOffsetAt, int32_t(G.size() + 10));
        Forges.push_back({"offset past the end", B});
    }
    {
        std::vector<uint8_t> B = G;
        // Changes the high half of the offset and leaves the low half valid, so a reader that
        // looked only at the low 32 bits would accept it.
        Patch32(B, FirstOffsetAt + 4, 0x40);
        Forges.push_back({"offset beyond 4 GiB", B});
    }
    {
        std::vector<uint8_t> B = G;
        const int32_t Offset = I32At(G, FirstOffsetAt);
        // The offset leads to the bitmap's length field, so this damages the length and not the
        // offset.
        Patch32(B, size_t(Offset), -8);
        Forges.push_back({"negative bitmap length", B});
    }
    {
        std::vector<uint8_t> B = G;
        const int32_t Offset = I32At(G, FirstOffsetAt);
        Patch32(B, size_t(Offset), 0x7FFFFFFF);
        Forges.push_back({"bitmap length past the end", B});
    }
    {
        std::vector<uint8_t> B(G.begin(), G.end() - 7);
        Forges.push_back({"cut short", B});
    }
    {
        // Codec -1, one layer whose block is the claiming record.
        std::vector<uint8_t> B(G.begin(), G.begin() + long(FirstOffsetAt + 8));
        Patch32(B, 17, -1);
        Patch32(B, 21, 1);
        // The header and first record end at 74 + 8 = 82 bytes, so the offset 82 points at the
        // length field of the block appended next.
        Patch32(B, FirstOffsetAt, int32_t(B.size()));
        const std::vector<uint8_t> Z = DeflatedRawBlock(Raw, -1);
        B.insert(B.end(), Z.begin(), Z.end());
        Forges.push_back({"deflate block claiming 1.2 GB", B});
    }
    {
        std::vector<uint8_t> B(G.begin(), G.begin() + long(FirstOffsetAt + 8));
        Patch32(B, 17, -1);
        Patch32(B, 21, 1);
        Patch32(B, FirstOffsetAt, int32_t(B.size()));
        std::vector<uint8_t> Z = DeflatedRawBlock(Raw, -1);
        // Starting at 20 spares the length and the start of the zlib stream, so the damage is met
        // only once inflating is under way.
        for (size_t I = 20; I < Z.size(); I += 7)
            Z[I] ^= 0x5A;
        B.insert(B.end(), Z.begin(), Z.end());
        Forges.push_back({"corrupt deflate data", B});
    }

    // Taken after the forged blocks are built, so their own memory is not counted against the
    // reader. The limit below is 300 MiB, well under the 1.2 GB one of them claims.
    const int64_t Before = PeakRssKiB();
    for (const TForge& F : Forges) {
        SCOPED_TRACE(F.Name);
        auto View = MakeView(7, 5);
        View->AddLayer();
        // The pointer is kept as well as a pixel, so replacing the layer with an equal copy would
        // also be noticed.
        TIEBitmap* Base = View->GetLayer(0)->Bitmap;
        const uint32_t Corner = Packed(Base, 6, 4);
        TIEMemStream S(F.Bytes.data(), int64_t(F.Bytes.size()));
        EXPECT_FALSE(View->ReadLayersBlock(S));
        ASSERT_EQ(View->GetLayerCount(), 2);
        EXPECT_EQ(View->GetLayer(0)->Bitmap, Base);
        EXPECT_EQ(Packed(Base, 6, 4), Corner);
        EXPECT_EQ(View->CurrentLayerIndex(), 1);
    }
    // Nothing was allocated from a forged size.
    EXPECT_LT(PeakRssKiB() - Before, 300 * 1024);
}

// ---------------------------------------------------------------------------
// Through the I/O component and the conversion

TEST(LayersFile, WithoutAViewTheLayersBecomeOneFlatPicture)
{
    auto Source = MakeView(20, 10);
    Source->SetBackground(clWhite);
    Source->AddLayer();
    TIELayer* Top = Source->GetLayer(1);
    Top->Bitmap->Allocate(4, 4, ie24RGB);
    Top->Bitmap->Fill(double(0x0000FF));
    // The 4 x 4 layer covers columns 2 to 5 and rows 3 to 6. The point (3, 4) checked below lies
    // inside it, and the corners (0, 0) and (19, 9) lie outside.
    Top->PosX = 2;
    Top->PosY = 3;
    const std::string File = TempName("flat.lyr");
    ASSERT_TRUE(Source->SaveLayersFile(File, -1));

    TIEBitmap Result;
    auto IO = TVevuzIzIO::CreateForBitmap(&Result);
    IO->LoadFromFile(File);
    EXPECT_FALSE(IO->Aborting);
    EXPECT_EQ(IO->Params->FileType, ioLYR);
    ASSERT_EQ(Result.GetWidth(), 20);
    ASSERT_EQ(Result.GetHeight(), 10);
    EXPECT_EQ(Result.GetPixelFormat(), ie24RGB);
    // The upper layer over the base at its place; the base elsewhere.
    EXPECT_EQ(Packed(&Result, 3, 4), Packed(Top->Bitmap, 0, 0));
    EXPECT_EQ(Packed(&Result, 0, 0), Packed(Source->GetLayer(0)->Bitmap, 0, 0));
    EXPECT_EQ(Packed(&Result, 19, 9), Packed(Source->GetLayer(0)->Bitmap, 19, 9));

    // By content from a stream, and the parameters read alone.
    TIEBitmap FromStream;
    auto StreamIO = TVevuzIzIO::CreateForBitmap(&FromStream);
    TIEWideFileStream In(File, fmOpenRead);
    StreamIO->LoadFromStream(&In);
    EXPECT_FALSE(StreamIO->Aborting);
    EXPECT_EQ(FromStream.GetWidth(), 20);
    StreamIO->ParamsFromFile(File);
    EXPECT_EQ(StreamIO->Params->Width, 20);
    EXPECT_EQ(StreamIO->Params->Height, 10);

    // A damaged file: no picture, the previous one gone.
    std::vector<uint8_t> Damaged = ReadFileBytes(File);
    // Half of the file keeps the magic at its start, so the failure comes from the missing data
    // and not from an unknown format.
    Damaged.resize(Damaged.size() / 2);
    const std::string Broken = TempName("broken.lyr");
    ASSERT_TRUE(WriteFileBytes(Broken, Damaged));
    IO->LoadFromFile(Broken);
    EXPECT_TRUE(IO->Aborting);
    EXPECT_TRUE(Result.IsEmpty());
    DeleteFile(File);
    DeleteFile(Broken);
}

TEST(LayersFile, ConversionMakesOnePageOfALayersFileWhateverItsName)
{
    auto Source = ThreeLayerView(true);
    // The proper extension, another one and none at all must give the same result.
    for (const char* Leaf : {"page.lyr", "page.dat", "page"}) {
        SCOPED_TRACE(Leaf);
        const std::string File = TempName(Leaf);
        ASSERT_TRUE(Source->SaveLayersFile(File, -1));
        // The program's list takes it, and the conversion makes its page.
        EXPECT_TRUE(IsReadablePictureFile(File));
        TIOParamsVals Params(nullptr);
        TPdfPictureBatch Batch(Params, 0, {File}, 1);
        TPdfBatchPicture Picture;
        while (!Batch.Next(Picture, 50)) {
            // Next may return false while the page is still being made. Without this check, a
            // batch that ended with no picture would keep the loop running for ever.
            ASSERT_FALSE(Batch.Done());
        }
        EXPECT_EQ(Picture.Outcome, TPdfPictureOutcome::Page);
        EXPECT_EQ(Picture.Page.Width, 23);
        EXPECT_EQ(Picture.Page.Height, 17);
        DeleteFile(File);
    }
    // Data that only look like a picture to a weak test stay out.
    const std::string Text = TempName("notes.dat");
    // The two zero bytes are built separately because a plain literal starting with a zero would
    // turn into an empty string.
    const std::string Words = std::string(2, '\0') + "\x10\x10 not a picture at all, only words\n";
    ASSERT_TRUE(WriteFileBytes(Text, Words.data(), Words.size()));
    EXPECT_FALSE(IsReadablePictureFile(Text));
    DeleteFile(Text);
}

TEST(LayersFile, FlattenedOnWorkersAsTheViewShowsIt)
{
    auto Source = ThreeLayerView(true);
    const std::string File = TempName("workers.dat");
    ASSERT_TRUE(Source->SaveLayersFile(File, -1));
    auto Shown = MakeView(4, 4);
    ASSERT_TRUE(Shown->LoadLayersFile(File));
    Shown->FlattenLayers();
    // The bitmap belongs to Shown, which must stay alive until the comparisons are done.
    TIEBitmap* Expected = Shown->GetIEBitmap();

    // Several pictures read at once, each on a thread of its own, by
    // content (the name says nothing).
    constexpr int Threads = 4;
    std::vector<std::unique_ptr<TIEBitmap>> Results;
    std::vector<bool> Failed(Threads, true);
    // All bitmaps exist before the first thread starts, so the vector does not grow while workers
    // use its elements.
    for (int I = 0; I < Threads; ++I)
        Results.push_back(std::make_unique<TIEBitmap>());
    std::vector<std::thread> Workers;
    for (int I = 0; I < Threads; ++I)
        Workers.emplace_back([&, I] {
            auto IO = TVevuzIzIO::CreateForBitmap(Results[size_t(I)].get());
            IO->LoadFromFileAuto(File);
            Failed[size_t(I)] = IO->Aborting;
        });
    // The bitmaps are compared only after every worker has ended, and the file must also stay in
    // place until then.
    for (std::thread& W : Workers)
        W.join();
    for (int I = 0; I < Threads; ++I) {
        SCOPED_TRACE(I);
        EXPECT_FALSE(Failed[size_t(I)]);
        TIEBitmap* R = Results[size_t(I)].get();
        ASSERT_EQ(R->GetWidth(), Expected->GetWidth());
        ASSERT_EQ(R->GetHeight(), Expected->GetHeight());
        ASSERT_EQ(R->GetPixelFormat(), ie24RGB);
        // Compares three bytes per pixel and leaves out any padding at the end of a row.
        for (int32_t Y = 0; Y < R->GetHeight(); ++Y)
            ASSERT_EQ(std::memcmp(R->GetScanline(Y), Expected->GetScanline(Y), size_t(R->GetWidth()) * 3), 0) << Y;
    }
    DeleteFile(File);
}

// ---------------------------------------------------------------------------
// Undo of whole layer stacks

TEST(LayersFile, UndoPutsTheWholeStackBack)
{
    auto View = ThreeLayerView(true);
    TVevuzIzProc* Proc = View->GetProc();
    Proc->UndoLimit = 2;
    Proc->SaveUndo(ieuObjectsAndLayers);
    ASSERT_EQ(Proc->UndoCount(), 1);
    // Built afresh by the same steps, so it equals the saved state without sharing any bitmap with
    // the view that is changed next.
    auto Copy = ThreeLayerView(true);

    // The mask after the layer goes with it.
    View->RemoveLayer(1);
    // Changes pixels as well as the layer count, so undo has to bring back the base picture and
    // not just the removed layers.
    View->GetLayer(0)->Bitmap->Fill(0);
    ASSERT_EQ(View->GetLayerCount(), 1);

    Proc->Undo(true);
    ExpectSameLayers(*Copy, *View, 0);
    EXPECT_EQ(Proc->RedoCount(), 1);
    // The processor works on the restored current layer.
    Proc->Redo();
    EXPECT_EQ(View->GetLayerCount(), 1);
    EXPECT_EQ(Packed(View->GetLayer(0)->Bitmap, 3, 3), 0u);
}
