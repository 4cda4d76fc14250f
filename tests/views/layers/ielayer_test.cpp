/*
 * Checks a layer's defaults, ownership of its bitmap and extra data, property copying and the
 * binary record it is saved as. Picture and Decorate prepare a layer whose content differs from
 * the defaults, and the two ExpectSame helpers compare the result after a round trip or copy. The
 * record tests write to a memory stream and read back, also from an offset, cut short or with a
 * false length. Several ownership tests rely on the address and leak sanitizers, since a double
 * free or a leak would not show in the expectations.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/bitmap/iebitmap.h"
#include "platform/system/streams.h"
#include "views/layers/ielayer.h"

namespace {

// A small picture whose every pixel differs, with a graded alpha channel.
std::unique_ptr<TIEBitmap> Picture(int32_t W, int32_t H)
{
    // The factors suit small sizes only. The alpha X * 50 + Y reaches 253 at the largest size used
    // here, 6 x 4; a seventh column would wrap past 255.
    auto B = std::make_unique<TIEBitmap>(W, H, ie24RGB);
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X) {
            B->SetPixelRGB(X, Y, uint32_t((X * 40) << 16 | (Y * 30) << 8 | (X + Y)));
            B->SetAlpha(X, Y, uint8_t(X * 50 + Y));
        }
    return B;
}

void ExpectSamePixels(TIEBitmap& A, TIEBitmap& B)
{
    // The sizes come first so that the loops cannot read outside B. A failed ASSERT leaves this
    // helper but not the test that called it.
    ASSERT_EQ(A.GetWidth(), B.GetWidth());
    ASSERT_EQ(A.GetHeight(), B.GetHeight());
    ASSERT_EQ(A.GetPixelFormat(), B.GetPixelFormat());
    ASSERT_EQ(A.HasAlphaChannel(), B.HasAlphaChannel());
    for (int32_t Y = 0; Y < A.GetHeight(); ++Y)
        for (int32_t X = 0; X < A.GetWidth(); ++X) {
            const TRGB P = A.GetPixelRGB(X, Y), Q = B.GetPixelRGB(X, Y);
            EXPECT_EQ(std::memcmp(&P, &Q, sizeof P), 0) << X << "," << Y;
            if (A.HasAlphaChannel()) {
                EXPECT_EQ(A.GetAlpha(X, Y), B.GetAlpha(X, Y));
            }
        }
}

// Every field of the record set to a value no default has.
void Decorate(TIELayer& L)
{
    L.Width = 37;
    // Negative sizes, a position too large for 16 bits and a name with a two-byte UTF-8 character
    // show up a field that is narrowed, made unsigned or measured in characters.
    L.Height = -4;
    L.Visible = false;
    L.ShowBox = false;
    L.Pickable = false;
    L.Transparency = 99;
    L.PosX = -12;
    L.PosY = 70000;
    L.ScreenRect = Rect(1, 2, 300, 400);
    L.ClipToBase = true;
    L.PositionFixed = true;
    L.LensOn = true;
    L.LensFactor = 3.25;
    L.LensShape = 1;
    L.LensSource = 0;
    L.BlendMode = 14;
    L.ResampleFilter = rfLanczos3;
    L.UseResampleFilter = true;
    L.Name = "Ebene \xC3\xBC";
    L.IsMask = true;
    L.DimOutside = true;
    L.SetRotate(33.5);
    L.PivotX = 0.25;
    L.PivotY = 0.75;
}

void ExpectSameProperties(const TIELayer& A, const TIELayer& B)
{
    // The identity is compared as well, which fits a layer restored from a record but not one
    // filled by AssignProperties, since that keeps its own GUID.
    EXPECT_EQ(A.GUID, B.GUID);
    EXPECT_EQ(A.Width, B.Width);
    EXPECT_EQ(A.Height, B.Height);
    EXPECT_EQ(A.Visible, B.Visible);
    EXPECT_EQ(A.ShowBox, B.ShowBox);
    EXPECT_EQ(A.Pickable, B.Pickable);
    EXPECT_EQ(A.Transparency, B.Transparency);
    EXPECT_EQ(A.PosX, B.PosX);
    EXPECT_EQ(A.PosY, B.PosY);
    EXPECT_EQ(A.ScreenRect, B.ScreenRect);
    EXPECT_EQ(A.ClipToBase, B.ClipToBase);
    EXPECT_EQ(A.PositionFixed, B.PositionFixed);
    EXPECT_EQ(A.LensOn, B.LensOn);
    EXPECT_EQ(A.LensFactor, B.LensFactor);
    EXPECT_EQ(A.LensShape, B.LensShape);
    EXPECT_EQ(A.LensSource, B.LensSource);
    EXPECT_EQ(A.BlendMode, B.BlendMode);
    EXPECT_EQ(A.ResampleFilter, B.ResampleFilter);
    EXPECT_EQ(A.UseResampleFilter, B.UseResampleFilter);
    EXPECT_EQ(A.Name, B.Name);
    EXPECT_EQ(A.IsMask, B.IsMask);
    EXPECT_EQ(A.DimOutside, B.DimOutside);
    EXPECT_EQ(A.Rotate(), B.Rotate());
    EXPECT_EQ(A.PivotX, B.PivotX);
    EXPECT_EQ(A.PivotY, B.PivotY);
}

}  // namespace

TEST(Layer, NewLayerTakesTheDefaultsAndItsOwnIdentity)
{
    auto Source = Picture(5, 3);
    TIELayer A(nullptr, false, Source.get());
    TIELayer B(nullptr, false, nullptr);
    EXPECT_NE(A.GUID, B.GUID);
    // A new bitmap shaped like the given one, not the given one.
    EXPECT_NE(A.Bitmap, Source.get());
    EXPECT_EQ(A.Bitmap->GetWidth(), 5);
    EXPECT_EQ(A.Bitmap->GetHeight(), 3);
    EXPECT_EQ(A.Bitmap->GetPixelFormat(), ie24RGB);
    EXPECT_TRUE(B.Bitmap->IsEmpty());
    EXPECT_TRUE(A.Visible && A.ShowBox && A.Pickable && A.OwnsBitmap);
    EXPECT_EQ(A.Transparency, 255);
    EXPECT_EQ(A.LensFactor, 2.0);
    EXPECT_EQ(A.LensSource, 1);
    EXPECT_EQ(A.PivotX, 0.5);
    // Until Width is set the layer reports its bitmap's width. Width and Height work separately:
    // setting one to 8 leaves the other at the bitmap's 3.
    EXPECT_EQ(A.GetWidth(), 5);
    A.Width = 8;
    EXPECT_EQ(A.GetWidth(), 8);
    EXPECT_EQ(A.GetHeight(), 3);
}

TEST(Layer, SharedBitmapIsTakenAndFreedWithTheLayer)
{
    // With true as the second argument the layer takes over this very object, so the test must not
    // delete it.
    auto* Shared = new TIEBitmap(4, 4, ie24RGB);
    {
        TIELayer L(nullptr, true, Shared);
        EXPECT_EQ(L.Bitmap, Shared);
        EXPECT_TRUE(L.OwnsBitmap);
    }
    // LeakSanitizer reports the bitmap if the layer did not free it.
}

TEST(Layer, SetRotateDropsOnlyWholeTurns)
{
    // Exact multiples of 360 become 0, and other angles are kept as given: 720.5 is not reduced to
    // 0.5, and -45 is not turned into 315.
    struct Case {
        double In, Stored;
    } Cases[] = {{720, 0}, {720.5, 720.5}, {-360, 0}, {360.0001, 360.0001}, {90, 90}, {-45, -45}, {0, 0}};
    TIELayer L(nullptr, false, nullptr);
    for (const Case& C : Cases) {
        L.SetRotate(C.In);
        EXPECT_EQ(L.Rotate(), C.Stored) << C.In;
    }
}

TEST(Layer, ResetKeepsNameAndFilterButClearsTheRest)
{
    TIELayer L(nullptr, false, nullptr);
    Decorate(L);
    L.Reset();
    // These three settings outlive Reset; code that reuses a layer and wants them gone has to
    // clear them itself.
    EXPECT_EQ(L.Name, "Ebene \xC3\xBC");
    EXPECT_EQ(L.ResampleFilter, rfLanczos3);
    EXPECT_TRUE(L.UseResampleFilter);
    EXPECT_EQ(L.Rotate(), 0);
    EXPECT_EQ(L.PosX, 0);
    EXPECT_EQ(L.Width, 0);
    EXPECT_FALSE(L.IsMask);
    EXPECT_TRUE(L.Visible);
}

TEST(Layer, RecordRoundTripsEveryFieldWithAndWithoutBitmap)
{
    auto Source = Picture(6, 4);
    TIELayer A(nullptr, false, nullptr);
    A.Bitmap->Assign(Source.get());
    Decorate(A);

    for (bool WithBitmap : {false, true}) {
        TMemoryStream S;
        S.WriteBuffer("pre", 3);  // a record need not start the stream
        // The record begins at offset 3, after the prefix, so offsets inside it must be relative
        // to its start and not to the stream's.
        A.SaveToStream(S, WithBitmap);
        const int64_t End = S.GetPosition();

        // The length field counts from itself to the record's end.
        S.SetPosition(3);
        int32_t Length = 0;
        S.ReadBuffer(&Length, 4);
        // The four bytes of the field are part of the count, so a reader can skip a record by
        // adding the length to its starting position.
        EXPECT_EQ(Length, End - 3);

        TIELayer B(nullptr, false, nullptr);
        S.SetPosition(3);
        ASSERT_TRUE(B.LoadFromStream(S));
        // Loading stops exactly at the record's end, which lets the next record in a stream be
        // read straight after it.
        EXPECT_EQ(S.GetPosition(), End);
        ExpectSameProperties(A, B);
        if (WithBitmap)
            ExpectSamePixels(*A.Bitmap, *B.Bitmap);
        else
            EXPECT_TRUE(B.Bitmap->IsEmpty());
    }
}

TEST(Layer, RecordLayoutPutsTheFieldsWhereReadersFindThem)
{
    TIELayer A(nullptr, false, nullptr);
    A.Name = "ab";
    A.PosX = 0x01020304;
    A.LensFactor = 1.5;
    TMemoryStream S;
    A.SaveToStream(S, false);
    // 92 bytes of fixed fields, 4 for the name length, 2 for the name and 27 behind it, 125 in
    // all. A field added or resized shifts everything after it and breaks records already stored.
    ASSERT_EQ(S.GetSize(), 92 + 4 + 2 + 27);
    const uint8_t* P = static_cast<const uint8_t*>(S.Memory());
    EXPECT_EQ(std::memcmp(P + IELayerRecordGuidOffset, A.GUID.data(), 16), 0);
    // PosX after length, GUID, sizes, three flags and the opacity.
    EXPECT_EQ(P[4 + 16 + 8 + 3 + 4], 0x04);
    EXPECT_EQ(P[4 + 16 + 8 + 3 + 4 + 3], 0x01);
    // The lens factor sits 8 bytes into the lens block.
    double F;
    // The offset adds up to 69, which is not aligned for a double, so the bytes are copied out
    // instead of being read through a cast pointer.
    std::memcpy(&F, P + 4 + 16 + 8 + 3 + 12 + 16 + 2 + 8, 8);
    EXPECT_EQ(F, 1.5);
    int32_t NameLength;
    std::memcpy(&NameLength, P + 92, 4);
    EXPECT_EQ(NameLength, 2);
    EXPECT_EQ(P[96], 'a');
    EXPECT_EQ(P[S.GetSize() - 1], 0);  // no bitmap follows
}

TEST(Layer, DamagedRecordsLeaveTheLayerAsItWas)
{
    TIELayer A(nullptr, false, nullptr);
    auto Source = Picture(3, 3);
    A.Bitmap->Assign(Source.get());
    Decorate(A);
    TMemoryStream Good;
    A.SaveToStream(Good, false);

    // The cuts fall on an empty stream, inside the GUID, one byte before the end of the fixed
    // part, one byte short in the name length and one byte short of the whole record.
    for (int64_t Cut : {int64_t(0), int64_t(10), int64_t(91), int64_t(95), Good.GetSize() - 1}) {
        TMemoryStream S;
        S.WriteBuffer(Good.Memory(), Cut);
        S.SetPosition(0);
        TIELayer B(nullptr, false, nullptr);
        const TIELayerKey Before = B.GUID;
        EXPECT_FALSE(B.LoadFromStream(S)) << Cut;
        // The GUID is among the first fields read, so an unchanged one shows that nothing is
        // stored in the layer until the whole record has proved readable.
        EXPECT_EQ(B.GUID, Before) << Cut;
        EXPECT_EQ(B.PosX, 0) << Cut;
        // A failed load also puts the stream back where it started, so the caller can try
        // something else from there.
        EXPECT_EQ(S.GetPosition(), 0) << Cut;
    }
    // A name longer than the stream.
    TMemoryStream S;
    S.WriteBuffer(Good.Memory(), Good.GetSize());
    // Close to the 32-bit maximum: adding the 96 bytes before the name would overflow an int32_t,
    // so a bounds check done that way could wrongly pass.
    const int32_t Huge = 0x7FFFFFF0;
    S.SetPosition(92);
    S.WriteBuffer(&Huge, 4);
    S.SetPosition(0);
    TIELayer B(nullptr, false, nullptr);
    EXPECT_FALSE(B.LoadFromStream(S));
    EXPECT_EQ(B.Name, "");
}

TEST(Layer, CopiedExtraDataIsFreedOnceOnly)
{
    TIELayer A(nullptr, false, nullptr);
    A.ExtraData = std::malloc(16);
    A.ExtraDataSize = 16;
    {
        TIELayer B(nullptr, false, nullptr);
        B.AssignProperties(A);
        // B sees the same block but gets a size of 0, while A keeps 16. Only A is to free it, so
        // B's pointer is good no longer than A's block.
        EXPECT_EQ(B.ExtraData, A.ExtraData);
        EXPECT_EQ(B.ExtraDataSize, 0);
        // A record restored over a layer never takes a reference either.
        TMemoryStream S;
        A.SaveToStream(S, false);
        S.SetPosition(0);
        ASSERT_TRUE(B.LoadFromStream(S));
        EXPECT_EQ(B.ExtraDataSize, 0);
    }
    // ASan reports a double free if B freed A's block.
    EXPECT_EQ(A.ExtraDataSize, 16);
}

TEST(Layer, AssignPropertiesCopiesTheBitmapContentNotTheIdentity)
{
    TIELayer A(nullptr, false, nullptr);
    auto Source = Picture(4, 2);
    A.Bitmap->Assign(Source.get());
    Decorate(A);
    TIELayer B(nullptr, false, nullptr);
    const TIELayerKey Own = B.GUID;
    B.AssignProperties(A);
    EXPECT_EQ(B.GUID, Own);
    EXPECT_NE(B.Bitmap, A.Bitmap);
    // The pixels are equal although the bitmap objects differ, so a later change to one layer's
    // picture does not reach the other.
    ExpectSamePixels(*A.Bitmap, *B.Bitmap);
    EXPECT_EQ(B.PosY, 70000);
    EXPECT_EQ(B.Name, A.Name);
}

// The layer's own bitmap (or its own platform bitmap) handed back is kept as
// it is; any other bitmap replaces it. ASan reports a bitmap freed and read.
TEST(Layer, OwnBitmapHandedBackIsKept)
{
    // The temporary picture is gone at the end of this statement. The layer took its shape for a
    // new bitmap and keeps no pointer to it.
    TIELayer L(nullptr, false, Picture(5, 3).get());
    TIEBitmap* Own = L.Bitmap;
    // The value reads the same with its first and last bytes swapped, so the check does not depend
    // on the channel order of Fill and TRGBToPacked.
    Own->Fill(double(0x0A0B0A));
    L.ReplaceBitmap(Own, false);
    EXPECT_EQ(L.Bitmap, Own);
    // The false passed above is ignored for the layer's own bitmap; taking it at its word would
    // leave the bitmap with no owner.
    EXPECT_TRUE(L.OwnsBitmap);
    EXPECT_EQ(TRGBToPacked(Own->GetPixelRGB(4, 2)), 0x0A0B0Au);

    auto Platform = std::make_unique<TBitmap>();
    TBitmap* Kept = Platform.get();
    L.AdoptVclBitmap(std::move(Platform));
    // A second unique_ptr to a bitmap the layer already holds. The layer has to notice this and
    // let go of the new pointer without deleting; the SetSize below would otherwise touch freed
    // memory.
    L.AdoptVclBitmap(std::unique_ptr<TBitmap>(Kept));
    Kept->SetSize(2, 2);
    EXPECT_EQ(Kept->Width(), 2);

    TIEBitmap Outside(2, 2, ie24RGB);
    // Passing false leaves ownership with the test: Outside lives on the stack, so the layer must
    // not delete it.
    L.ReplaceBitmap(&Outside, false);
    EXPECT_EQ(L.Bitmap, &Outside);
    EXPECT_FALSE(L.OwnsBitmap);
}
