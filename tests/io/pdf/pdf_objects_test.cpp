/*
 * Writes single PDF objects to a memory stream and compares the exact bytes, then checks
 * ownership, numbering and recorded positions. Arrays and dictionaries write their values in entry
 * order and delete them when they go, unless a value is marked NotOwned. That is why the tests
 * hand them bare new pointers and never free those, while the scalar cases, held by no container,
 * are deleted by hand.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "io/pdf/pdf_objects.h"

using namespace std::string_literals;

namespace {

// The string is built from the stream's size, so zero bytes in the data survive the comparison.
std::string Bytes(TIEPDFObject& Object)
{
    TMemoryStream Stream;
    Object.Write(&Stream);
    return std::string(static_cast<const char*>(Stream.Memory()), size_t(Stream.GetSize()));
}

// Counts its destructions, so ownership can be observed.
struct CountedName : TIEPDFNameObject {
    // The counter is held by reference, so it must outlive each object that counts on it.
    explicit CountedName(int& Freed) : TIEPDFNameObject("X"), FFreed(Freed) {}
    ~CountedName() override { ++FFreed; }
    int& FFreed;
};

}  // namespace

TEST(PdfObjects, ScalarsWriteTheirExactBytes)
{
    struct Case {
        TIEPDFObject* Object;
        const char* Expected;
    };
    const Case Cases[] = {
        {new TIEPDFRefObject(7, 0), "7 0 R"},
        {new TIEPDFBooleanObject(true), "true"},
        {new TIEPDFBooleanObject(false), "false"},
        {new TIEPDFNumericObject(595), "595"},
        {new TIEPDFNumericObject(-1), "-1"},
        {new TIEPDFNumericObject(2.5), "2.5"},
        {new TIEPDFNumericObject(0), "0"},
        {new TIEPDFStringObject("(a\\b\r"), "(\\(a\\\\b\\r)"},
        {new TIEPDFStringObject(std::string("\b\t\n\f)\xE9", 6)), "(\\b\\t\\n\\f\\)\xE9)"},
        {new TIEPDFStringObject(""), "()"},
        {new TIEPDFNameObject("A B"), "/A#20B"},
        {new TIEPDFNameObject("Image"), "/Image"},
        {new TIEPDFNameObject(""), "/"},
        {new TIEPDFNameObject(std::string("#(\x7F\xC3", 4)), "/#(#7F#C3"},
    };
    for (const Case& C : Cases) {
        // A failed EXPECT does not leave the loop, so the delete below still runs.
        EXPECT_EQ(Bytes(*C.Object), C.Expected);
        delete C.Object;
    }
}

TEST(PdfObjects, NumbersKeepTheirPointUnderADecimalCommaLocale)
{
    // Copied at once, because a later setlocale may overwrite the text the returned pointer refers
    // to.
    const std::string Saved = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.utf8"))
        GTEST_SKIP() << "no German locale is installed";
    // The large value has 13 significant digits, so rounding to a few digits or an exponent would
    // show up.
    TIEPDFNumericObject Half(2.5), Small(-0.125), Large(123456789012.5);
    const std::string Written[] = {Bytes(Half), Bytes(Small), Bytes(Large)};
    // The locale belongs to the whole process; it is restored before the checks so that later
    // tests do not inherit the decimal comma.
    std::setlocale(LC_NUMERIC, Saved.c_str());
    EXPECT_EQ(Written[0], "2.5");
    EXPECT_EQ(Written[1], "-0.125");
    EXPECT_EQ(Written[2], "123456789012.5");
}

TEST(PdfObjects, ContainersWriteInOrderWithTheirSpacing)
{
    TIEPDFArrayObject Empty;
    EXPECT_EQ(Bytes(Empty), "[]");

    TIEPDFArrayObject ProcSet;
    ProcSet.Add(new TIEPDFNameObject("PDF"));
    ProcSet.Add(new TIEPDFNameObject("ImageB"));
    // A space follows each element, the last one included; the empty array has none.
    EXPECT_EQ(Bytes(ProcSet), "[/PDF /ImageB ]");

    TIEPDFDictionaryObject Catalog;
    Catalog.Add("Type", new TIEPDFNameObject("Catalog"));
    Catalog.Add("Pages", new TIEPDFRefObject(9, 0));
    EXPECT_EQ(Bytes(Catalog), "<< /Type /Catalog\n/Pages 9 0 R\n>>");

    TIEPDFDictionaryObject EmptyDict;
    EXPECT_EQ(Bytes(EmptyDict), "<< >>");

    // Insertion at a position, and lookups.
    Catalog.Insert(0, "First", new TIEPDFBooleanObject(true));
    // A position past the end appends instead of failing.
    Catalog.Insert(99, "Last", new TIEPDFNumericObject(1));
    EXPECT_EQ(Bytes(Catalog), "<< /First true\n/Type /Catalog\n/Pages 9 0 R\n/Last 1\n>>");
    EXPECT_EQ(Catalog.IndexOf("Pages"), 2);
    EXPECT_EQ(Catalog.Find("Nope"), nullptr);
}

TEST(PdfObjects, StreamLengthIsTheDataSizeInItsOriginalPlace)
{
    const uint8_t Data[3] = {'a', 0, 'b'};
    TIEPDFStreamObject Stream(Data, 3);
    Stream.Dictionary->Add("Filter", new TIEPDFNameObject("X"));
    // Inserting in front moves Length to second place, and writing must fill in its value there
    // rather than append a new entry.
    Stream.Dictionary->Insert(0, "Type", new TIEPDFNameObject("XObject"));
    const std::string Expected = "<< /Type /XObject\n/Length 3\n/Filter /X\n>>\nstream\na\0b\nendstream"s;
    EXPECT_EQ(Bytes(Stream), Expected);
    // Writing again keeps one Length entry.
    EXPECT_EQ(Bytes(Stream), Expected);

    TIEPDFStreamObject Empty;
    // Both line breaks around the data stay even when there are none, and neither counts towards
    // Length.
    EXPECT_EQ(Bytes(Empty), "<< /Length 0\n>>\nstream\n\nendstream");
}

TEST(PdfObjects, WriteRecordsTheStreamPosition)
{
    TMemoryStream Stream;
    PdfWriteString(&Stream, "xyz");
    TIEPDFNameObject Name("N");
    Name.Write(&Stream);
    // Three bytes stand before the name, so its offset is 3.
    EXPECT_EQ(Name.Offset, 3);
}

TEST(PdfObjects, ContainersFreeOnlyWhatTheyOwn)
{
    int Freed = 0;
    auto* Shared = new CountedName(Freed);
    // Two containers hold this object; without the flag both would delete it.
    Shared->NotOwned = true;
    {
        TIEPDFDictionaryObject Dict;
        Dict.Add("Shared", Shared);
        Dict.Add("Owned", new CountedName(Freed));
        TIEPDFArrayObject Array;
        Array.Add(Shared);
        Array.Add(new CountedName(Freed));
    }
    // The block's end freed the two owned objects, one from each container, and left the shared
    // one alone.
    EXPECT_EQ(Freed, 2);
    delete Shared;
    EXPECT_EQ(Freed, 3);

    // Replacing a value frees the old one.
    TIEPDFDictionaryObject Dict;
    Dict.Add("K", new CountedName(Freed));
    Dict.ReplaceValue(0, new TIEPDFNumericObject(1));
    EXPECT_EQ(Freed, 4);
}

TEST(PdfObjects, ObjectsAreNumberedInOrderOfAdding)
{
    TIEPDFDictionaryObject A, B;
    std::vector<TIEPDFObject*> Objects;
    AddPdfObject(Objects, &A);
    AddPdfObject(Objects, &B);
    // Numbers start at 1 because entry 0 of the cross-reference table is the free one.
    EXPECT_EQ(A.ObjectNumber, 1);
    EXPECT_EQ(B.ObjectNumber, 2);
    EXPECT_EQ(PadLeft("42", 5, '0'), "00042");
    // Text longer than the width comes back whole, never cut.
    EXPECT_EQ(PadLeft("123456", 5, '0'), "123456");
}
