/*
 * Finds a CMYK printer profile on disk, pairs it with sRGB in two transforms and runs rows through
 * them. The first row or file name query loads the profile, and the outcome, good or bad, is
 * remembered until FreeBuiltinCmykProfile resets it. When nothing could be loaded, the row
 * functions return false with the output untouched, so the caller can use other formulas. Rows
 * read the shared state without the lock, so it may be freed only while no thread is converting.
 */
#include "core/convert/iecmykprofile.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

#include "core/convert/icc_rows.h"
#include "core/metadata/ieicc.h"

namespace {

namespace fs = std::filesystem;

// Printer profiles shipped by Debian packages (libgs-common), preferred in
// this order before any other CMYK profile found.
const char* const WellKnownNames[] = {
    "ghostscript/default_cmyk.icc",
    "ghostscript/ps_cmyk.icc",
};

// A profile larger than this is not a colour profile we want to load.
constexpr std::uintmax_t MaxProfileSize = 64u << 20;

// Reads just the start of the file: in an ICC header, bytes 12 to 15 name the device class and
// bytes 16 to 19 the colour space. A missing file sets Error and is refused like any other
// mismatch.
bool HasCmykPrinterHeader(const fs::path& File)
{
    std::error_code Error;
    const std::uintmax_t Size = fs::file_size(File, Error);
    if (Error || Size < 128 || Size > MaxProfileSize)
        return false;
    std::ifstream In(File, std::ios::binary);
    char Header[20];
    if (!In.read(Header, sizeof Header))
        return false;
    return std::memcmp(Header + 12, "prtr", 4) == 0 && std::memcmp(Header + 16, "CMYK", 4) == 0;
}

bool IsProfileName(const fs::path& File)
{
    std::string Ext = File.extension().string();
    // The unsigned char parameter matters, as std::tolower is undefined for negative values, which
    // non-ASCII name bytes can be.
    std::transform(Ext.begin(), Ext.end(), Ext.begin(), [](unsigned char C) { return char(std::tolower(C)); });
    return Ext == ".icc" || Ext == ".icm";
}

bool ReadWholeFile(const std::string& Name, std::vector<uint8_t>& Bytes)
{
    std::error_code Error;
    const std::uintmax_t Size = fs::file_size(Name, Error);
    // Tested before the resize, so an oversized file never causes a huge allocation.
    if (Error || Size > MaxProfileSize)
        return false;
    std::ifstream In(Name, std::ios::binary);
    Bytes.resize(size_t(Size));
    return bool(In.read(reinterpret_cast<char*>(Bytes.data()), std::streamsize(Size)));
}

struct CmykProfileState {
    TIEICC Cmyk;
    TIEICC Srgb;
    void* ToRgb = nullptr;
    void* ToCmyk = nullptr;
    std::string File;

    // This body runs before the members are destroyed, so the transforms go while both profiles
    // still exist.
    ~CmykProfileState()
    {
        IccDeleteTransform(ToRgb);
        IccDeleteTransform(ToCmyk);
    }
};

// 0 not tried, 1 loaded, 2 failed. The state object is built under the lock
// and only read once the status says loaded.
std::atomic<int> Status{0};
// Held while State is built or freed, not while rows are converted.
std::mutex Lock;
std::unique_ptr<CmykProfileState> State;

// Returns null on any failure, and whatever was built so far is released. The first matching file
// is final: if it does not load, no other is tried.
std::unique_ptr<CmykProfileState> BuildState()
{
    const std::string File = FindCmykProfileFile(DefaultCmykProfileFolders());
    if (File.empty())
        return nullptr;
    std::vector<uint8_t> Bytes;
    if (!ReadWholeFile(File, Bytes) || Bytes.size() > size_t(INT32_MAX))
        return nullptr;
    auto New = std::make_unique<CmykProfileState>();
    New->File = File;
    New->Cmyk.LoadFromBuffer(Bytes.data(), int32_t(Bytes.size()));
    if (!New->Cmyk.IsValid())
        return nullptr;
    New->Srgb.LoadSystemSRGB();
    // Code 2 is inverted CMYK and code 1 is blue, green, red; the row functions below must pass
    // the same pairs.
    New->ToRgb = IccCreateTransform(New->Cmyk.ProfileHandle(), 2, New->Srgb.ProfileHandle(), 1);
    New->ToCmyk = IccCreateTransform(New->Srgb.ProfileHandle(), 1, New->Cmyk.ProfileHandle(), 2);
    // Both directions are required, so a round trip never mixes the profile with the plain
    // formulas.
    if (!New->ToRgb || !New->ToCmyk)
        return nullptr;
    return New;
}

}  // namespace

std::vector<std::string> DefaultCmykProfileFolders()
{
    std::vector<std::string> Folders = {"/usr/share/color/icc", "/usr/local/share/color/icc"};
    // An unset or empty HOME is skipped, as it would otherwise yield a path from the root
    // directory.
    if (const char* Home = std::getenv("HOME"); Home && *Home)
        Folders.push_back(std::string(Home) + "/.local/share/icc");
    return Folders;
}

// The preferred names are tried in all folders before any folder is searched, so one in the last
// folder beats an unlisted profile in the first. Returns an empty string when nothing fits.
std::string FindCmykProfileFile(const std::vector<std::string>& Folders)
{
    for (const std::string& Folder : Folders)
        for (const char* Name : WellKnownNames) {
            const fs::path Candidate = fs::path(Folder) / Name;
            if (HasCmykPrinterHeader(Candidate))
                return Candidate.string();
        }
    for (const std::string& Folder : Folders) {
        std::vector<fs::path> Found;
        std::error_code Error;
        fs::recursive_directory_iterator It(Folder, fs::directory_options::skip_permission_denied, Error);
        // A folder that cannot be opened skips the loop. A failing step ends the walk, but the
        // files found up to then still count.
        for (; !Error && It != fs::recursive_directory_iterator(); It.increment(Error)) {
            if (It->is_regular_file(Error) && IsProfileName(It->path()))
                Found.push_back(It->path());
        }
        // Directory order is unspecified; sorting makes the choice repeatable.
        std::sort(Found.begin(), Found.end());
        for (const fs::path& Candidate : Found)
            if (HasCmykPrinterHeader(Candidate))
                return Candidate.string();
    }
    return {};
}

bool LoadBuiltinCmykProfile()
{
    // The acquire pairs with the release store below: a thread that sees 1 also sees the finished
    // State, without taking the lock.
    const int Known = Status.load(std::memory_order_acquire);
    if (Known != 0)
        return Known == 1;
    std::lock_guard<std::mutex> Guard(Lock);
    // Asked again under the lock, since another thread may have finished loading while this one
    // waited.
    if (Status.load(std::memory_order_relaxed) == 0) {
        try {
            State = BuildState();
        } catch (...) {
            State.reset();  // an unreadable profile is the same as none
        }
        // Stored last, after State is complete. A failure is stored as well, so the folders are
        // not searched again for every row.
        Status.store(State ? 1 : 2, std::memory_order_release);
    }
    return Status.load(std::memory_order_relaxed) == 1;
}

void FreeBuiltinCmykProfile()
{
    std::lock_guard<std::mutex> Guard(Lock);
    State.reset();
    // Back to not tried, so the next use searches the folders afresh.
    Status.store(0, std::memory_order_release);
}

// Asking for the name loads the profile if that has not been tried yet; empty means none is in
// use.
std::string BuiltinCmykProfileFile()
{
    return LoadBuiltinCmykProfile() ? State->File : std::string();
}

bool CmykProfileRowToBgr(const uint8_t* Cmyk, uint8_t* Bgr, int32_t Count)
{
    if (!LoadBuiltinCmykProfile())
        return false;
    // The codes repeat those ToRgb was created with. A Count of zero or less writes nothing and
    // still returns true.
    IccTransformRow(State->ToRgb, 2, 1, Cmyk, Bgr, Count);
    return true;
}

bool BgrRowToCmykProfile(const uint8_t* Bgr, uint8_t* Cmyk, int32_t Count)
{
    if (!LoadBuiltinCmykProfile())
        return false;
    IccTransformRow(State->ToCmyk, 1, 2, Bgr, Cmyk, Count);
    return true;
}
