// Broken DICOM files made from good ones: cut at every few bytes, lengths
// past the end, sizes far beyond the data, sequences nested without end,
// encapsulated data that are not what their syntax says, syntaxes we do
// not decode. No crash, no hang, the abort flag, no allocation the data
// cannot justify.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/jpeg/jpegfilt.h"
#include "core/streams/iestreams.h"
#include "tests/codecs/dicom/dicom_test_support.h"

namespace {

using namespace dicomtest;

TPicture Good()
{
    TPicture P;
    P.Width = 7;
    P.Height = 3;
    P.BitsAllocated = 16;
    P.BitsStored = 12;
    P.Frames = 2;
    FillPattern(P);
    return P;
}

Bytes Encapsulated(const std::string& Syntax, const Bytes& Frame, const TPicture& P)
{
    std::vector<TElement> D = PictureDataSet(P);
    D.back() = TElement{0x7FE0, 0x0010, "OB", {}, true};
    Bytes File = DicomFile(D, TForm::ExplicitLE, Syntax);
    PutElement(File, TElement{0xFFFE, 0xE000, "", {}}, TForm::ExplicitLE);
    PutElement(File, TElement{0xFFFE, 0xE000, "", Frame}, TForm::ExplicitLE);
    PutElement(File, TElement{0xFFFE, 0xE0DD, "", {}}, TForm::ExplicitLE);
    return File;
}

TEST(DicomMalformed, FilesCutShortSetTheAbortFlag)
{
    for (TForm Form : {TForm::ExplicitLE, TForm::ImplicitLE, TForm::ExplicitBE}) {
        const Bytes File = PictureFile(Good(), Form);
        // Every cut up to the end of the first frame fails; past it, frame
        // 0 reads and the count says how many frames the data hold.
        const size_t FirstFrameEnd = File.size() - 7 * 3 * 2;
        for (size_t Cut = 0; Cut < File.size(); Cut += 3) {
            const Bytes Short(File.begin(), File.begin() + long(Cut));
            auto R = ReadDicom(Short);
            if (Cut < FirstFrameEnd)
                EXPECT_TRUE(R->Aborting) << int(Form) << " cut at " << Cut;
            else
                EXPECT_EQ(R->Params.ImageCount(), 1) << Cut;
        }
    }
    TPicture P = Good();
    P.Frames = 1;
    P.Pixels.resize(20);
    const Bytes Rle = Encapsulated("1.2.840.10008.1.2.5", Bytes(64 + 40, 0), P);
    for (size_t Cut = 0; Cut < Rle.size(); Cut += 5) {
        auto R = ReadDicom(Bytes(Rle.begin(), Rle.begin() + long(Cut)));
        EXPECT_TRUE(R->Aborting) << Cut;
    }
}

TEST(DicomMalformed, HeadersTheDataCannotBackAreRefused)
{
    struct Case {
        const char* Name;
        Bytes File;
    };
    std::vector<Case> Cases;
    {
        TPicture P = Good();
        P.Width = 65535;
        P.Height = 65535;
        Cases.push_back({"huge native", PictureFile(P)});
        P.Frames = 1;
        Bytes Rle(64, 0);
        Rle[0] = 2;
        Rle[4] = 64;
        Rle[8] = 64;
        Cases.push_back({"huge rle", Encapsulated("1.2.840.10008.1.2.5", Rle, P)});
        Cases.push_back({"huge lossless", Encapsulated("1.2.840.10008.1.2.4.70", Bytes(64, 0xFF), P)});
    }
    {
        TPicture P = Good();
        P.Frames = 1;
        Bytes Rle(64, 0);
        Rle[0] = 3;  // three segments for one 16-bit sample
        Cases.push_back({"segments", Encapsulated("1.2.840.10008.1.2.5", Rle, P)});
        Cases.push_back({"jpeg", Encapsulated("1.2.840.10008.1.2.4.50", Bytes(100, 0xD8), P)});
        Cases.push_back({"jpeg2000", Encapsulated("1.2.840.10008.1.2.4.90", Bytes(100, 0x4F), P)});
        Cases.push_back({"lossless", Encapsulated("1.2.840.10008.1.2.4.57", Bytes(100, 0xC3), P)});
        // Syntaxes we do not decode are never shown as pixels.
        Cases.push_back({"jpeg-ls", Encapsulated("1.2.840.10008.1.2.4.80", Bytes(100, 0), P)});
        Cases.push_back({"mpeg2", Encapsulated("1.2.840.10008.1.2.4.100", Bytes(100, 0), P)});
        Cases.push_back({"unknown native", DicomFile(PictureDataSet(Good()), TForm::ExplicitLE, "1.2.3.4")});
        // Native data under an encapsulated syntax, and the other way round.
        Cases.push_back({"native as rle", DicomFile(PictureDataSet(Good()), TForm::ExplicitLE, "1.2.840.10008.1.2.5")});
        Bytes Frame(7 * 3 * 2, 0);
        Cases.push_back({"items as native", Encapsulated("1.2.840.10008.1.2.1", Frame, P)});
    }
    {
        TPicture P = Good();
        P.BitsAllocated = 7;
        Cases.push_back({"7 bits", PictureFile(P)});
        P = Good();
        P.Samples = 2;
        Cases.push_back({"2 samples", PictureFile(P)});
        P = Good();
        P.Samples = 3;
        P.Photometric = "YBR_FULL_422";
        Cases.push_back({"422", PictureFile(P)});
        P = Good();
        P.Width = 0;
        Cases.push_back({"no columns", PictureFile(P)});
    }
    {
        // A length past the end, a sequence nested a thousand deep, pixel
        // data that never come.
        std::vector<TElement> D = PictureDataSet(Good());
        Bytes File = DicomFile(std::vector<TElement>(D.begin(), D.end() - 1), TForm::ExplicitLE);
        Bytes Past = File;
        PutElement(Past, TElement{0x0029, 0x0010, "OB", {}}, TForm::ExplicitLE);
        Past[Past.size() - 4] = 0xF0;
        Past[Past.size() - 1] = 0x7F;
        Cases.push_back({"past the end", Past});
        Bytes Deep = File;
        for (int32_t I = 0; I < 1000; ++I) {
            PutElement(Deep, TElement{0x0040, 0xA730, "SQ", {}, true}, TForm::ExplicitLE);
            PutElement(Deep, TElement{0xFFFE, 0xE000, "", {}, true}, TForm::ExplicitLE);
        }
        PutElement(Deep, D.back(), TForm::ExplicitLE);
        Cases.push_back({"deep", Deep});
        Cases.push_back({"no pixel data", File});
        Cases.push_back({"nothing", Bytes()});
        Cases.push_back({"preamble only", Bytes(132, 0)});
    }
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto R = ReadDicom(C.File);
        EXPECT_TRUE(R->Aborting);
        EXPECT_TRUE(R->Bitmap.IsEmpty());
    }
}

TEST(DicomMalformed, AFileWithoutPixelDataKeepsWhatWasRead)
{
    std::vector<TElement> D = PictureDataSet(Good());
    const Bytes File = DicomFile(std::vector<TElement>(D.begin(), D.end() - 1), TForm::ExplicitLE);
    auto R = ReadDicom(File, 0, true);
    EXPECT_TRUE(R->Aborting);
    EXPECT_GT(R->Params.DicomTags.Count(), 10);
    TIEMemStream Stream(File.data(), int64_t(File.size()));
    EXPECT_EQ(DicomFrameCount(&Stream), 0);
    EXPECT_EQ(Stream.GetPosition(), 0);
}

}  // namespace

// Frames of a coding that is valid but not decoded (JPEG-LS, MPEG, HTJ2K,
// a syntax not known; 12-bit JPEG) are named as not supported, not as
// damage; a frame of a coding read whose data are broken is damage.
TEST(DicomMalformed, CodingsNotDecodedAreNotSupported)
{
    // A grey JPEG frame of the picture's size, and the same frame claiming
    // 12-bit samples (the extended process).
    TIEBitmap Grey(7, 3, ie8g);
    Grey.Fill(0x40);
    TIOParamsVals Params(nullptr);
    TMemoryStream Out;
    bool Failed = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Failed;
    JpegEncodeStream(&Out, &Grey, Params, Progress);
    ASSERT_FALSE(Failed);
    const auto* Start = static_cast<const uint8_t*>(Out.Memory());
    const Bytes Jpeg(Start, Start + Out.GetSize());
    Bytes Jpeg12 = Jpeg;
    for (size_t I = 2; I + 4 < Jpeg12.size(); ++I)
        if (Jpeg12[I] == 0xFF && Jpeg12[I + 1] == 0xC0) {
            Jpeg12[I + 1] = 0xC1;
            Jpeg12[I + 4] = 12;
            break;
        }
    ASSERT_NE(Jpeg12, Jpeg);
    TPicture P = Good();
    P.Frames = 1;
    P.BitsAllocated = 8;
    P.BitsStored = 8;
    const struct {
        const char* Name;
        Bytes File;
        bool NotSupported;
    } Cases[] = {
        {"jpeg-ls", Encapsulated("1.2.840.10008.1.2.4.80", Bytes(100, 0), P), true},
        {"jpeg-ls near-lossless", Encapsulated("1.2.840.10008.1.2.4.81", Bytes(100, 0), P), true},
        {"mpeg2", Encapsulated("1.2.840.10008.1.2.4.100", Bytes(100, 0), P), true},
        {"high-throughput jpeg 2000", Encapsulated("1.2.840.10008.1.2.4.201", Bytes(100, 0), P), true},
        {"unknown native", DicomFile(PictureDataSet(Good()), TForm::ExplicitLE, "1.2.3.4"), true},
        {"12-bit jpeg", Encapsulated("1.2.840.10008.1.2.4.51", Jpeg12, P), true},
        {"broken jpeg", Encapsulated("1.2.840.10008.1.2.4.50", Bytes(100, 0xD8), P), false},
        {"broken lossless", Encapsulated("1.2.840.10008.1.2.4.57", Bytes(100, 0xC3), P), false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto R = ReadDicom(C.File);
        EXPECT_TRUE(R->Aborting);
        EXPECT_TRUE(R->Bitmap.IsEmpty());
        EXPECT_EQ(R->Params.PixelFormatUnsupported, C.NotSupported);
    }
    auto R = ReadDicom(Encapsulated("1.2.840.10008.1.2.4.51", Jpeg, P));
    EXPECT_FALSE(R->Aborting);
    EXPECT_FALSE(R->Params.PixelFormatUnsupported);
}
