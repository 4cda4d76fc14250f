/*
 * Keeps one process-wide list of format entries and answers questions about it by linear search.
 * Lookups by id or extension hand out pointers into the list itself, so a caller can change an
 * entry in place, as the GIF update does. The extension queries all go through one splitter of the
 * ";"-separated text, which keeps counting, indexing and matching in agreement. Nothing here locks
 * the list.
 */
#include "io/registry/format_registry.h"

#include <memory>
#include <vector>

#include "core/util/text_helpers.h"
#include "io/registry/format_registry_internal.h"
#include "io/video/video_files.h"

namespace {

// Entries live behind pointers so that a looked-up entry stays where it is
// while others are appended.
std::vector<std::unique_ptr<TIEFileFormatInfo>>& Registry()
{
    // Built on the first call, so the list exists however early in start-up a format is
    // registered.
    static std::vector<std::unique_ptr<TIEFileFormatInfo>> List;
    return List;
}

// The N-th ";"-separated piece of Extensions, empty when the list runs out.
std::string NthExtension(const std::string& Extensions, int32_t N)
{
    if (N < 0)
        return "";
    size_t Start = 0;
    for (int32_t I = 0; I < N; ++I) {
        const size_t Separator = Extensions.find(';', Start);
        if (Separator == std::string::npos)
            return "";
        // With "TIF;TIFF" and N = 1 the separator is at 3, so Start becomes 4 and the piece is
        // "TIFF". After a trailing ";" Start equals the length, which substr accepts and answers
        // with an empty piece.
        Start = Separator + 1;
    }
    const size_t End = Extensions.find(';', Start);
    return Extensions.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
}

}  // namespace

TIEFileFormatInfo* FindFileFormat(int32_t FileType)
{
    for (const auto& Entry : Registry())
        if (Entry->FileType == FileType)
            return Entry.get();
    return nullptr;
}

TIEFileFormatInfo* FindFileFormatByExtension(const std::string& Ext)
{
    std::string Wanted = IEUpperCase(Ext);
    if (!Wanted.empty() && Wanted[0] == '.')
        Wanted.erase(0, 1);
    if (Wanted.empty())
        return nullptr;
    // An extension listed by two entries belongs to the one registered earlier.
    for (const auto& Entry : Registry()) {
        // An empty piece ends the list, as FileFormatExtensionCount counts.
        for (int32_t N = 0;; ++N) {
            const std::string Piece = NthExtension(Entry->Extensions, N);
            if (Piece.empty())
                break;
            if (IEUpperCase(Piece) == Wanted)
                return Entry.get();
        }
    }
    return nullptr;
}

int32_t FileTypeOfExtension(const std::string& Ext)
{
    const TIEFileFormatInfo* Entry = FindFileFormatByExtension(Ext);
    return Entry != nullptr ? Entry->FileType : ioUnknown;
}

std::string FileFormatExtension(int32_t FileType, int32_t N)
{
    const TIEFileFormatInfo* Entry = FindFileFormat(FileType);
    return Entry != nullptr ? NthExtension(Entry->Extensions, N) : "";
}

int32_t FileFormatExtensionCount(int32_t FileType)
{
    int32_t N = 0;
    // An empty piece stops the count, so "A;;B" counts 1 and B is never reached.
    while (!FileFormatExtension(FileType, N).empty())
        ++N;
    return N;
}

bool IsKnownFileExtension(const std::string& FileName)
{
    const TIEFileFormatInfo* Entry = FindFileFormatByExtension(ExtractFileExtLowerW(FileName, false));
    // Videos have no registry entry, yet the load dispatch reads their
    // frames: a video added to a list shows and converts its first frame.
    return (Entry != nullptr && Entry->ReadFunction != nullptr) || IsVideoFileName(FileName);
}

int32_t FileFormatCount()
{
    return static_cast<int32_t>(Registry().size());
}

TIEFileFormatInfo* FileFormatAt(int32_t Index)
{
    if (Index < 0 || Index >= FileFormatCount())
        return nullptr;
    return Registry()[static_cast<size_t>(Index)].get();
}

void RegisterFileFormat(const TIEFileFormatInfo& Info)
{
    // Ids are not checked for duplicates: a second entry with the same id stays hidden from
    // FindFileFormat until the first is removed.
    Registry().push_back(std::make_unique<TIEFileFormatInfo>(Info));
}

void UnregisterFileFormat(int32_t FileType)
{
    auto& List = Registry();
    for (auto It = List.begin(); It != List.end(); ++It)
        if ((*It)->FileType == FileType) {
            // Erasing frees the entry, so pointers to it from earlier lookups dangle. It also
            // invalidates It, hence the immediate return.
            List.erase(It);
            return;
        }
}

void ClearFileFormats()
{
    Registry().clear();
}

void UpdateGifFormatEntry()
{
    TIEFileFormatInfo* Gif = FindFileFormat(ioGIF);
    if (Gif == nullptr)
        return;
    // The entry stores the procedures as they are now, so this must run again after a GIF coder is
    // installed or removed.
    Gif->ReadFunction = GifReadProcWhileDecoderInstalled();
    Gif->WriteFunction = GifWriteProcWhileEncoderInstalled();
}

bool RegistryFormatName(int32_t FileType, std::string& FullName, std::string& FirstExtension)
{
    const TIEFileFormatInfo* Entry = FindFileFormat(FileType);
    if (Entry == nullptr)
        return false;
    // Both outputs are written only for a known id; otherwise they keep the caller's values.
    FullName = Entry->FullName;
    FirstExtension = NthExtension(Entry->Extensions, 0);
    return true;
}
