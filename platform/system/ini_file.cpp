#include "platform/system/ini_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/system/files.h"

namespace {

bool SameText(const std::string& A, const std::string& B)
{
    if (A.size() != B.size())
        return false;
    for (size_t I = 0; I < A.size(); ++I) {
        unsigned char X = static_cast<unsigned char>(A[I]);
        unsigned char Y = static_cast<unsigned char>(B[I]);
        if (X >= 'a' && X <= 'z')
            X = static_cast<unsigned char>(X - 32);
        if (Y >= 'a' && Y <= 'z')
            Y = static_cast<unsigned char>(Y - 32);
        if (X != Y)
            return false;
    }
    return true;
}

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
    if (I >= S.size())
        return false;
    if (Hex) {
        if (S.size() - I > 8)
            return false;
        uint32_t Bits = 0;
        for (; I < S.size(); ++I) {
            const int D = HexDigit(S[I]);
            if (D < 0)
                return false;
            Bits = (Bits << 4) | static_cast<uint32_t>(D);
        }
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
        if (Magnitude > int64_t(INT32_MAX) + 1)
            return false;
    }
    const int64_t Signed = Negative ? -Magnitude : Magnitude;
    if (Signed > INT32_MAX)
        return false;
    Value = static_cast<int32_t>(Signed);
    return true;
}

TIniFile::TIniFile(std::string FileName) : FFileName(std::move(FileName))
{
    std::ifstream In(FFileName, std::ios::binary);
    if (!In)
        return;
    std::string Line;
    TSection* Current = nullptr;
    while (std::getline(In, Line)) {
        const std::string T = Trim(Line);
        if (T.empty() || T[0] == ';')
            continue;
        if (T[0] == '[') {
            const size_t Close = T.find(']');
            const std::string Name = Trim(T.substr(1, Close == std::string::npos ? std::string::npos : Close - 1));
            Current = nullptr;
            for (TSection& Section : FSections)
                if (SameText(Section.Name, Name))
                    Current = &Section;
            if (!Current) {
                FSections.push_back({Name, {}});
                Current = &FSections.back();
            }
            continue;
        }
        const size_t Eq = T.find('=');
        if (!Current || Eq == std::string::npos)
            continue;
        const std::string Name = Trim(T.substr(0, Eq));
        bool Known = false;
        for (const TKey& Key : Current->Keys)
            Known = Known || SameText(Key.Name, Name);
        // The first of two equal keys wins, as the profile functions read.
        if (!Known)
            Current->Keys.push_back({Name, Unquote(Trim(T.substr(Eq + 1)))});
    }
}

const TIniFile::TKey* TIniFile::Find(const std::string& Section, const std::string& Ident) const
{
    for (const TSection& S : FSections)
        if (SameText(S.Name, Section))
            for (const TKey& Key : S.Keys)
                if (SameText(Key.Name, Ident))
                    return &Key;
    return nullptr;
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

void TIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value)
{
    TSection* Target = nullptr;
    for (TSection& S : FSections)
        if (SameText(S.Name, Section))
            Target = &S;
    if (!Target) {
        FSections.push_back({Section, {}});
        Target = &FSections.back();
    }
    for (TKey& Key : Target->Keys)
        if (SameText(Key.Name, Ident)) {
            Key.Value = Value;
            return;
        }
    Target->Keys.push_back({Ident, Value});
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
    if (!Folder.empty())
        std::filesystem::create_directories(Folder, Error);
    std::string TempName;
    const int Fd = CreateUniqueTempFile(IncludeTrailingPathDelimiter(Folder.empty() ? "." : Folder.string()), ".ini",
                                        false, &TempName);
    if (Fd < 0)
        throw EIniFileException(Failure);
    bool Written = FileWriteAt(Fd, Bytes.data(), static_cast<int64_t>(Bytes.size()), 0) ==
                   static_cast<int64_t>(Bytes.size());
    Written = fsync(Fd) == 0 && Written;
    FileClose(Fd);
    if (!Written || !RenameFile(TempName, FFileName)) {
        DeleteFile(TempName);
        throw EIniFileException(Failure);
    }
}
