/*
 * Reads an INI file into memory, answers lookups and changes there, and writes the whole text back
 * on request. The constructor takes the file's text and parses it line by line into a vector of
 * sections, each with a vector of keys; beside each vector a hash index maps the upper-case name
 * to a position. Positions stay valid because nothing is removed or reordered, and the vectors
 * keep the file's order for writing. Changes reach the disk only through UpdateFile, which writes
 * sections and keys but no comment lines, as parsing drops those.
 */
#include "platform/system/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "platform/system/files.h"

namespace {

// The key of a name in the indexes: ASCII letters upper case, other bytes
// as they are.
std::string IndexKey(const std::string& Name)
{
    std::string Key = Name;
    for (char& C : Key)
        if (C >= 'a' && C <= 'z')
            C = static_cast<char>(C - 32);
    return Key;
}

// The bytes are compared unsigned: where char is signed, UTF-8 bytes from 0x80 up would be
// negative and be cut off as blanks. Control characters count as blanks, so the carriage return of
// a CRLF line goes too.
std::string Trim(const std::string& S)
{
    size_t First = 0;
    size_t Last = S.size();
    while (First < Last && static_cast<unsigned char>(S[First]) <= ' ')
        ++First;
    while (Last > First && static_cast<unsigned char>(S[Last - 1]) <= ' ')
        --Last;
    return S.substr(First, Last - First);
}

std::string Unquote(const std::string& S)
{
    // The size check keeps a lone quote from serving as both its own opening and closing mark.
    if (S.size() >= 2 && (S.front() == '"' || S.front() == '\'') && S.back() == S.front())
        return S.substr(1, S.size() - 2);
    return S;
}

int HexDigit(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

}  // namespace

bool StrToIniInt(const std::string& Text, int32_t& Value)
{
    const std::string S = Trim(Text);
    size_t I = 0;
    bool Negative = false;
    if (I < S.size() && (S[I] == '+' || S[I] == '-')) {
        Negative = S[I] == '-';
        ++I;
    }
    bool Hex = false;
    if (I < S.size() && S[I] == '$') {
        Hex = true;
        ++I;
    } else if (I + 1 < S.size() && S[I] == '0' && (S[I + 1] == 'x' || S[I + 1] == 'X')) {
        Hex = true;
        I += 2;
    }
    // A sign or prefix with nothing after it, such as "-" or "0x", is no number.
    if (I >= S.size())
        return false;
    if (Hex) {
        // Eight digits fill the 32 bits; more would shift the first ones out. Leading zeros count
        // as digits too.
        if (S.size() - I > 8)
            return false;
        uint32_t Bits = 0;
        for (; I < S.size(); ++I) {
            const int D = HexDigit(S[I]);
            if (D < 0)
                return false;
            Bits = (Bits << 4) | static_cast<uint32_t>(D);
        }
        // Negation wraps in unsigned arithmetic: "-$1" gives 0xFFFFFFFF, which is stored as -1,
        // and so does "$FFFFFFFF" without a sign.
        if (Negative)
            Bits = 0u - Bits;
        Value = static_cast<int32_t>(Bits);
        return true;
    }
    int64_t Magnitude = 0;
    for (; I < S.size(); ++I) {
        if (S[I] < '0' || S[I] > '9')
            return false;
        Magnitude = Magnitude * 10 + (S[I] - '0');
        // One more than INT32_MAX is let through because "-2147483648" needs it; the check after
        // the sign is applied refuses the same digits when positive. Testing at each digit also
        // keeps Magnitude from overflowing on long texts.
        if (Magnitude > int64_t(INT32_MAX) + 1)
            return false;
    }
    const int64_t Signed = Negative ? -Magnitude : Magnitude;
    if (Signed > INT32_MAX)
        return false;
    Value = static_cast<int32_t>(Signed);
    return true;
}

namespace {

void WarnNotRegular(const std::string& FileName)
{
    std::fprintf(stderr, "%s is not a regular file; its settings are ignored\n", FileName.c_str());
}

// The whole of a regular file; empty for a missing or unreadable one. Any
// other kind of file is named on standard error and not read: the open
// does not wait for a FIFO's writer, and nothing is read from a device.
std::string ReadRegularFile(const std::string& FileName)
{
    int Fd;
    do
        Fd = open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    while (Fd < 0 && errno == EINTR);
    if (Fd < 0) {
        // A socket, or a device that refuses, cannot even be opened.
        struct stat Info {};
        // errno is tested before stat can change it. A missing file, or a regular one that cannot
        // be opened, gives no message.
        if (errno != ENOENT && stat(FileName.c_str(), &Info) == 0 && !S_ISREG(Info.st_mode))
            WarnNotRegular(FileName);
        return std::string();
    }
    std::string Text;
    struct stat Info {};
    // The open descriptor is checked rather than the name, so the answer is about the very file
    // that is read.
    if (fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode)) {
        WarnNotRegular(FileName);
    } else {
        char Buffer[65536];
        int64_t Offset = 0;
        // A result of 0 or less ends the loop, so text read before an error is kept.
        for (int64_t Got; (Got = FileReadAt(Fd, Buffer, sizeof Buffer, Offset)) > 0; Offset += Got)
            Text.append(Buffer, size_t(Got));
    }
    FileClose(Fd);
    return Text;
}

}  // namespace

TIniFile::TIniFile(std::string FileName) : FFileName(std::move(FileName))
{
    Parse(ReadRegularFile(FFileName));
}

void TIniFile::Parse(const std::string& Text)
{
    // Editors that save UTF-8 may put a byte-order mark first; it belongs
    // to no section name.
    static const std::string ByteOrderMark = "\xEF\xBB\xBF";
    size_t Start = Text.compare(0, ByteOrderMark.size(), ByteOrderMark) == 0 ? ByteOrderMark.size() : 0;
    // Points into FSections, whose elements may move when a section is added; here that happens
    // only in SectionFor, whose result replaces the pointer at once.
    TSection* Current = nullptr;
    while (Start < Text.size()) {
        size_t End = Text.find('\n', Start);
        if (End == std::string::npos)
            End = Text.size();
        const std::string T = Trim(Text.substr(Start, End - Start));
        Start = End + 1;
        if (T.empty() || T[0] == ';')
            continue;
        if (T[0] == '[') {
            const size_t Close = T.find(']');
            // For "[ab]" Close is 3 and the name is the 2 characters after the bracket; without a
            // "]" the rest of the line is the name. A section named again continues the earlier
            // one.
            Current = &SectionFor(Trim(T.substr(1, Close == std::string::npos ? std::string::npos : Close - 1)));
            continue;
        }
        const size_t Eq = T.find('=');
        if (!Current || Eq == std::string::npos)
            continue;
        // Only the first "=" splits, so "a=b=c" is key a with value b=c. Trimming comes before
        // unquoting, which lets blanks inside quotes survive.
        const std::string Name = Trim(T.substr(0, Eq));
        // The first of two equal keys wins, as the profile functions read.
        if (Current->KeyIndex.emplace(IndexKey(Name), Current->Keys.size()).second)
            Current->Keys.push_back({Name, Unquote(Trim(T.substr(Eq + 1)))});
    }
}

// The index entry is made with the current vector size, the slot a new section then takes, so both
// must change together. The reference holds until another section is added.
TIniFile::TSection& TIniFile::SectionFor(const std::string& Section)
{
    const auto [Where, Added] = FSectionIndex.emplace(IndexKey(Section), FSections.size());
    if (Added)
        FSections.push_back({Section, {}, {}});
    return FSections[Where->second];
}

const TIniFile::TKey* TIniFile::Find(const std::string& Section, const std::string& Ident) const
{
    const auto S = FSectionIndex.find(IndexKey(Section));
    if (S == FSectionIndex.end())
        return nullptr;
    const TSection& Found = FSections[S->second];
    const auto K = Found.KeyIndex.find(IndexKey(Ident));
    return K == Found.KeyIndex.end() ? nullptr : &Found.Keys[K->second];
}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) const
{
    const TKey* Key = Find(Section, Ident);
    return Key ? Key->Value : Default;
}

int32_t TIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default) const
{
    const TKey* Key = Find(Section, Ident);
    int32_t Value = 0;
    return Key && StrToIniInt(Key->Value, Value) ? Value : Default;
}

bool TIniFile::ValueExists(const std::string& Section, const std::string& Ident) const
{
    return Find(Section, Ident) != nullptr;
}

// An existing key keeps its spelling and place and takes the new value, unlike in Parse, where the
// first value stays. Value is stored as given, neither trimmed nor unquoted.
void TIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value)
{
    TSection& Target = SectionFor(Section);
    const auto [Where, Added] = Target.KeyIndex.emplace(IndexKey(Ident), Target.Keys.size());
    if (Added)
        Target.Keys.push_back({Ident, Value});
    else
        Target.Keys[Where->second].Value = Value;
}

void TIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value)
{
    WriteString(Section, Ident, std::to_string(Value));
}

void TIniFile::UpdateFile() const
{
    std::ostringstream Text;
    for (size_t I = 0; I < FSections.size(); ++I) {
        if (I > 0)
            Text << "\n";
        Text << "[" << FSections[I].Name << "]\n";
        for (const TKey& Key : FSections[I].Keys)
            Text << Key.Name << "=" << Key.Value << "\n";
    }
    const std::string Bytes = Text.str();
    const std::string Failure = "Unable to write to " + FFileName;

    std::error_code Error;
    const std::filesystem::path Folder = std::filesystem::path(FFileName).parent_path();
    // The error code is not looked at: a folder that could not be made shows when the temporary
    // file cannot be created in it.
    if (!Folder.empty())
        std::filesystem::create_directories(Folder, Error);
    std::string TempName;
    const int Fd = CreateUniqueTempFile(IncludeTrailingPathDelimiter(Folder.empty() ? "." : Folder.string()), ".ini",
                                        false, &TempName);
    if (Fd < 0)
        throw EIniFileException(Failure);
    bool Written = FileWriteAt(Fd, Bytes.data(), static_cast<int64_t>(Bytes.size()), 0) ==
                   static_cast<int64_t>(Bytes.size());
    // The bytes are forced to disk before the rename; otherwise a crash could leave the final name
    // on unwritten content.
    Written = fsync(Fd) == 0 && Written;
    FileClose(Fd);
    if (!Written || !RenameFile(TempName, FFileName)) {
        DeleteFile(TempName);
        throw EIniFileException(Failure);
    }
}
