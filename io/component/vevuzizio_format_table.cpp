// TVevuzIzIO: the per-format members by file type, for the load and save
// dispatch. Every built-in format with a member in the table is listed; a
// format whose codec is not part of the library yet answers through
// ReportFormatAbsent, never by doing nothing.

#include "io/component/vevuzizio.h"
#include "io/registry/format_registry.h"

namespace {

// File types that have file and stream loaders.
bool HasLoader(int32_t FileType)
{
    switch (FileType) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12:
    case 13: case 14: case 16: case 19: case 20: case 21: case 24: case 25: case 26: case 27: case 28:
    case 29:
        return true;
    default:
        return false;
    }
}

// File types that have file and stream savers.
bool HasSaver(int32_t FileType)
{
    switch (FileType) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 8: case 11: case 12: case 13: case 14: case 16:
    case 17: case 18: case 19: case 24: case 29:
        return true;
    default:
        return false;
    }
}

// The members of the formats whose codecs are built (nullptr: the format
// has no such member).
struct TFormatMembers {
    int32_t FileType;
    void (TVevuzIzIO::*LoadFile)(const std::string&);
    void (TVevuzIzIO::*LoadStream)(TStream*);
    void (TVevuzIzIO::*SaveFile)(const std::string&);
    void (TVevuzIzIO::*SaveStream)(TStream*);
};

const TFormatMembers BuiltFormats[] = {
    // TIFF's loaders are among the counting ones below.
    {1, nullptr, nullptr, &TVevuzIzIO::SaveTiffToFile, &TVevuzIzIO::SaveTiffToStream},
    // GIF's loaders are among the counting ones below.
    {2, nullptr, nullptr, &TVevuzIzIO::SaveGifToFile, &TVevuzIzIO::SaveGifToStream},
    {3, &TVevuzIzIO::LoadJpegFromFile, &TVevuzIzIO::LoadJpegFromStream, &TVevuzIzIO::SaveJpegToFile,
     &TVevuzIzIO::SaveJpegToStream},
    {4, &TVevuzIzIO::LoadPcxFromFile, &TVevuzIzIO::LoadPcxFromStream, &TVevuzIzIO::SavePcxToFile,
     &TVevuzIzIO::SavePcxToStream},
    {5, &TVevuzIzIO::LoadBmpFromFile, &TVevuzIzIO::LoadBmpFromStream, &TVevuzIzIO::SaveBmpToFile,
     &TVevuzIzIO::SaveBmpToStream},
    {6, &TVevuzIzIO::LoadIcoFromFile, &TVevuzIzIO::LoadIcoFromStream, &TVevuzIzIO::SaveIcoToFile,
     &TVevuzIzIO::SaveIcoToStream},
    {7, &TVevuzIzIO::LoadCurFromFile, &TVevuzIzIO::LoadCurFromStream, nullptr, nullptr},
    {8, &TVevuzIzIO::LoadPngFromFile, &TVevuzIzIO::LoadPngFromStream, &TVevuzIzIO::SavePngToFile,
     &TVevuzIzIO::SavePngToStream},
    {9, &TVevuzIzIO::LoadMetafileFile, &TVevuzIzIO::LoadMetafileStream, nullptr, nullptr},
    {10, &TVevuzIzIO::LoadMetafileFile, &TVevuzIzIO::LoadMetafileStream, nullptr, nullptr},
    {11, &TVevuzIzIO::LoadTgaFromFile, &TVevuzIzIO::LoadTgaFromStream, &TVevuzIzIO::SaveTgaToFile,
     &TVevuzIzIO::SaveTgaToStream},
    {12, &TVevuzIzIO::LoadPxmFromFile, &TVevuzIzIO::LoadPxmFromStream, &TVevuzIzIO::SavePxmToFile,
     &TVevuzIzIO::SavePxmToStream},
    {16, &TVevuzIzIO::LoadWbmpFromFile, &TVevuzIzIO::LoadWbmpFromStream, &TVevuzIzIO::SaveWbmpToFile,
     &TVevuzIzIO::SaveWbmpToStream},
    {13, &TVevuzIzIO::LoadJp2FromFile, &TVevuzIzIO::LoadJp2FromStream, &TVevuzIzIO::SaveJp2ToFile,
     &TVevuzIzIO::SaveJp2ToStream},
    {14, &TVevuzIzIO::LoadJ2kFromFile, &TVevuzIzIO::LoadJ2kFromStream, &TVevuzIzIO::SaveJ2kToFile,
     &TVevuzIzIO::SaveJ2kToStream},
    {17, nullptr, nullptr, &TVevuzIzIO::SavePsToFile, &TVevuzIzIO::SavePsToStream},
    {18, nullptr, nullptr, &TVevuzIzIO::SavePdfToFile, &TVevuzIzIO::SavePdfToStream},
    {19, &TVevuzIzIO::LoadDcxFromFile, &TVevuzIzIO::LoadDcxFromStream, &TVevuzIzIO::SaveDcxToFile,
     &TVevuzIzIO::SaveDcxToStream},
    {20, &TVevuzIzIO::LoadRawFromFile, &TVevuzIzIO::LoadRawFromStream, nullptr, nullptr},
    {21, &TVevuzIzIO::LoadRawPixelsFromFile, &TVevuzIzIO::LoadRawPixelsFromStream, nullptr, nullptr},
    {24, &TVevuzIzIO::LoadPsdFromFile, &TVevuzIzIO::LoadPsdFromStream, &TVevuzIzIO::SavePsdToFile,
     &TVevuzIzIO::SavePsdToStream},
    {28, &TVevuzIzIO::LoadDicomFromFile, &TVevuzIzIO::LoadDicomFromStream, nullptr, nullptr},
    {29, &TVevuzIzIO::LoadHdpFromFile, &TVevuzIzIO::LoadHdpFromStream, &TVevuzIzIO::SaveHdpToFile,
     &TVevuzIzIO::SaveHdpToStream},
};

// The loaders that return the file's page or frame count (the dispatch
// has no use for it); they come before BuiltFormats' loaders.
struct TCountingLoaders {
    int32_t FileType;
    int32_t (TVevuzIzIO::*LoadFile)(const std::string&);
    int32_t (TVevuzIzIO::*LoadStream)(TStream*);
};

const TCountingLoaders CountingLoaders[] = {
    {1, &TVevuzIzIO::LoadTiffFromFile, &TVevuzIzIO::LoadTiffFromStream},
    {2, &TVevuzIzIO::LoadGifFromFile, &TVevuzIzIO::LoadGifFromStream},
};

template <typename TMember>
TMember FindMember(int32_t FileType, TMember TFormatMembers::*Slot)
{
    for (const TFormatMembers& Format : BuiltFormats)
        if (Format.FileType == FileType)
            return Format.*Slot;
    return nullptr;
}

template <typename TMember>
TMember FindCountingLoader(int32_t FileType, TMember TCountingLoaders::*Slot)
{
    for (const TCountingLoaders& Format : CountingLoaders)
        if (Format.FileType == FileType)
            return Format.*Slot;
    return nullptr;
}

}  // namespace

template <typename TMember, typename TArgument>
bool TVevuzIzIO::RunMember(bool Listed, TMember Member, const TArgument& Argument)
{
    if (!Listed)
        return false;
    if (Member)
        (this->*Member)(Argument);
    else
        ReportFormatAbsent();
    return true;
}

bool TVevuzIzIO::RunFileLoader(int32_t FileType, const std::string& FileName)
{
    if (FileType == ioIEV || FileType == ioLYR || FileType == ioALL) {
        LoadViewDataFromFile(FileName, FileType);
        return true;
    }
    if (const auto Counting = FindCountingLoader(FileType, &TCountingLoaders::LoadFile)) {
        (this->*Counting)(FileName);
        return true;
    }
    const auto Member = FindMember(FileType, &TFormatMembers::LoadFile);
    // A load the library cannot do yet fails like any other: the previous
    // picture goes.
    if (HasLoader(FileType) && !Member)
        EmptyAfterFailedLoad();
    return RunMember(HasLoader(FileType), Member, FileName);
}

bool TVevuzIzIO::RunStreamLoader(int32_t FileType, TStream* Stream)
{
    if (FileType == ioIEV || FileType == ioLYR || FileType == ioALL) {
        LoadViewDataFromStream(Stream, FileType);
        return true;
    }
    if (const auto Counting = FindCountingLoader(FileType, &TCountingLoaders::LoadStream)) {
        (this->*Counting)(Stream);
        return true;
    }
    const auto Member = FindMember(FileType, &TFormatMembers::LoadStream);
    if (HasLoader(FileType) && !Member)
        EmptyAfterFailedLoad();
    return RunMember(HasLoader(FileType), Member, Stream);
}

bool TVevuzIzIO::RunFileSaver(int32_t FileType, const std::string& FileName)
{
    return RunMember(HasSaver(FileType), FindMember(FileType, &TFormatMembers::SaveFile), FileName);
}

bool TVevuzIzIO::RunStreamSaver(int32_t FileType, TStream* Stream)
{
    return RunMember(HasSaver(FileType), FindMember(FileType, &TFormatMembers::SaveStream), Stream);
}
