// The CIFF heap of Canon CRW files, made by hand: its texts, image size and
// maker-note records, the smaller of two embedded JPEGs as the preview, and
// heaps that nest too deep or contain themselves.

#include <gtest/gtest.h>

#include "codecs/raw/raw_internal.h"
#include "core/metadata/ietags_handler.h"
#include "tests/codecs/raw/raw_test_support.h"

namespace {

using namespace rawtest;
using R = TCiffBuilder::TRecord;

Bytes Texts(std::initializer_list<std::string> List)
{
    Bytes B;
    for (const std::string& T : List) {
        B.insert(B.end(), T.begin(), T.end());
        B.push_back(0);
    }
    return B;
}

// Heaps nested Depth deep, the innermost holding a description.
Bytes Nested(int32_t Depth, const std::string& Text)
{
    Bytes Inner = TCiffBuilder::Heap({R{0x0805, Texts({Text}), {}}});
    for (int32_t I = 1; I < Depth; ++I)
        Inner = TCiffBuilder::Heap({R{0x300A, Inner, {}}});
    return Inner;
}

struct TCrw {
    Bytes File, Small, Large;
};

TCrw MakeCrw()
{
    TCrw C;
    C.Small = PeerJpeg(32, 24, "gold-teal");
    C.Large = PeerJpeg(64, 48, "white-black");
    const Bytes Props = TCiffBuilder::Heap({
        R{0x080A, Texts({"Canon", "PowerShot Q"}), {}},
        R{0x0805, Texts({"A hand-made heap"}), {}},
        R{0x080B, Texts({"Firmware 1.0"}), {}},
        R{0x5810, {}, {640, 480}},  // the image size, held in the record itself
        R{0x102A, TTiffBuilder::Shorts({11, 22, 33, 44}), {}},
    });
    const Bytes Root = TCiffBuilder::Heap({
        R{0x2007, C.Large, {}},
        R{0x300A, Props, {}},
        R{0x2008, C.Small, {}},
        R{0x300B, Nested(ieraw::CiffMaxDepth + 2, "too deep"), {}},
    });
    C.File = TCiffBuilder::File(Root);
    return C;
}

TEST(CameraRawCiff, TextsSizeAndMakerNoteComeFromTheHeap)
{
    REQUIRE_PEER_TOOL("convert", "exiftool");
    const TCrw Crw = MakeCrw();
    ASSERT_FALSE(Crw.Small.empty());
    TRawResult Ours;
    Decode(Crw.File, Ours, true);
    // No raw data in it: LibRaw cannot identify it, the metadata stay.
    EXPECT_TRUE(Ours.Aborted);
    EXPECT_EQ(Ours.Params.ExifMake, "Canon");
    EXPECT_EQ(Ours.Params.ExifModel, "PowerShot Q");
    EXPECT_EQ(Ours.Params.ExifImageDescription, "A hand-made heap");
    EXPECT_EQ(Ours.Params.ExifSoftware, "Firmware 1.0");
    EXPECT_EQ(Ours.Params.ExifPixelXDimension(), 640);
    EXPECT_EQ(Ours.Params.ExifPixelYDimension(), 480);
    TIETagsHandler& Note = Ours.Params.ExifMakerNote;
    ASSERT_EQ(Note.EntryCount(), 1);
    const uint8_t* E = Note.Entries();
    EXPECT_EQ(E[0] | E[1] << 8, 4);  // tag
    EXPECT_EQ(E[2] | E[3] << 8, 3);  // SHORT
    EXPECT_EQ(E[4] | E[5] << 8, 4);  // four values
    const uint8_t* Tags = static_cast<const uint8_t*>(Note.TagStream().Memory());
    const uint32_t At = E[8] | E[9] << 8;
    EXPECT_EQ(Tags[At + 6] | Tags[At + 7] << 8, 44);
    ASSERT_TRUE(Ours.Params.ExifThumbnail);
    EXPECT_EQ(Ours.Params.ExifThumbnail->GetWidth(), 32);

    // The peer reads the same heap the same way.
    ScratchDir Dir;
    ASSERT_TRUE(peer::WriteFileBytes(Dir / "a.crw", Crw.File));
    const std::string Said = peer::RunTool("exiftool -s3 -Make -Model '" + Dir / "a.crw" + "'");
    EXPECT_EQ(Said, "Canon\nPowerShot Q\n");
    EXPECT_EQ(peer::RunCaptureBytes("exiftool -b -ThumbnailImage '" + Dir / "a.crw" + "'"), Crw.Small);
}

TEST(CameraRawCiff, EmbeddedPreviewModeReturnsTheSmallerJpeg)
{
    REQUIRE_PEER_TOOL("convert");
    const TCrw Crw = MakeCrw();
    TRawResult Ours;
    Decode(Crw.File, Ours, false, [](TIOParamsVals& P) { P.SetRawUseEmbeddedPreview(true); });
    EXPECT_FALSE(Ours.Aborted);
    EXPECT_EQ(Ours.Bitmap.GetWidth(), 32);
    EXPECT_EQ(Ours.Bitmap.GetHeight(), 24);
    EXPECT_EQ(Ours.Params.Width, 32);
    EXPECT_TRUE(Ours.Params.RawUseEmbeddedPreview);
    // Without a preview the flag falls back to decoding, which fails here.
    TRawResult None;
    Decode(TCiffBuilder::File(TCiffBuilder::Heap({R{0x0805, Texts({"no pictures"}), {}}})), None, false,
           [](TIOParamsVals& P) { P.SetRawUseEmbeddedPreview(true); });
    EXPECT_TRUE(None.Aborted);
    EXPECT_TRUE(None.Bitmap.IsEmpty());
}

TEST(CameraRawCiff, LoopingAndDeepHeapsEndTheWalk)
{
    // Depth: a text CiffMaxDepth heaps down is read, one more is not.
    const struct {
        int32_t Depth;
        bool Read;
    } Depths[] = {{ieraw::CiffMaxDepth + 1, true}, {ieraw::CiffMaxDepth + 2, false}};
    for (const auto& Case : Depths) {
        SCOPED_TRACE(Case.Depth);
        TRawResult Ours;
        Decode(TCiffBuilder::File(Nested(Case.Depth, "deep")), Ours, true);
        EXPECT_EQ(Ours.Params.ExifImageDescription, Case.Read ? "deep" : "");
    }

    // A heap whose record points back at the heap itself, and one whose
    // table claims 65535 records.
    Bytes Self = TCiffBuilder::Heap({R{0x0805, Texts({"self"}), {}}, R{0x300A, Bytes(16, 0), {}}});
    // Make the sub-heap record cover the whole root heap: offset 0, its length.
    const size_t TableAt = Self.size() - 4 - (2 + 2 * 10);
    const size_t Second = TableAt + 2 + 10;
    TTiffBuilder::Put32(Self, Second + 2, uint32_t(Self.size()));
    TTiffBuilder::Put32(Self, Second + 6, 0);
    Bytes Many = TCiffBuilder::Heap({R{0x0805, Texts({"many"}), {}}});
    Many[Many.size() - 4 - (2 + 10)] = 0xFF;
    Many[Many.size() - 4 - (2 + 10) + 1] = 0xFF;
    for (const Bytes& Heap : {Self, Many}) {
        TRawResult Ours;
        Decode(TCiffBuilder::File(Heap), Ours, true);
        EXPECT_FALSE(Ours.Params.ExifImageDescription.empty());
    }
}

}  // namespace
