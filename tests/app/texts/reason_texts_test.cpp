// The library's own reasons that can end a conversion whatever its pictures
// reach the user in the interface's words: on their own and after the file
// they met, as the save error shows them.

#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "app/texts/failure_texts.h"
#include "app/texts/interface_texts.h"
#include "app/texts/reason_texts.h"
#include "io/pdf/pdf_document.h"
#include "platform/system/exceptions.h"

namespace {

// Latin letters beyond the names of formats and units, which Chinese
// texts keep as they are ("PDF", "JPEG", "GB").
bool HasLatinWords(std::string Text)
{
    for (const std::string Name : {"PDF", "JPEG", "GB"})
        for (size_t At = Text.find(Name); At != std::string::npos; At = Text.find(Name))
            Text.erase(At, Name.size());
    return Text.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") != std::string::npos;
}

// Takes every byte and keeps none, standing Start bytes further on than
// what it took: a document written into it lies beyond Start.
class FarStream : public TStream {
public:
    explicit FarStream(int64_t Start) : FPosition(Start) {}
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void*, int64_t Count) override
    {
        FPosition += Count;
        return Count;
    }
    int64_t Seek(int64_t Offset, int Origin) override
    {
        if (Origin == soFromBeginning)
            FPosition = Offset;
        else if (Origin == soFromCurrent)
            FPosition += Offset;
        return FPosition;
    }

private:
    int64_t FPosition;
};

// The failure of a document whose objects lie past the ten digits of its
// cross-reference entries, as writing one of more than 10 GB raises it.
std::exception_ptr TooLargeDocument()
{
    TIOParamsVals Params(nullptr);
    auto Doc = PdfDocCreate();
    FarStream Far(int64_t(10000) * 1000 * 1000);
    try {
        PdfDocClose(Doc, &Far, Params);
    } catch (...) {
        return std::current_exception();
    }
    ADD_FAILURE() << "the document was written";
    return nullptr;
}

TEST(ReasonTexts, TheLibrarysReasonsOfAFailedConversionReadInChinese)
{
    LoadMessages("");
    const struct {
        const char* Name;
        std::exception_ptr Failure;
    } Cases[] = {
        {"a document too large for its cross-reference table", TooLargeDocument()},
        {"a picture that cannot have a page's pixel format",
         std::make_exception_ptr(EIEPdfError(PdfUnconvertibleText))},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        ASSERT_TRUE(C.Failure);
        const std::string Text = FailureText(C.Failure);
        EXPECT_FALSE(Text.empty());
        EXPECT_FALSE(HasLatinWords(Text)) << Text;
        EXPECT_EQ(FailureText(NameFailure("/pics/a.tga", C.Failure)), "/pics/a.tga: " + Text);
    }
    // A message the table leaves out stands as it is.
    EXPECT_EQ(FailureText(std::make_exception_ptr(EIEPdfError("Something else went wrong"))),
              "Something else went wrong");
    EXPECT_EQ(LibraryReasonText("Something else went wrong"), "");
}

}  // namespace
