#pragma once

// INI files with the rules of the Windows private-profile functions:
// sections and keys are found without regard to ASCII case, blanks around
// names and values are dropped, a value in matching quotes loses them, and
// integers are read in decimal or, after "$" or "0x", in hexadecimal.
//
// The file is read once when the object is made, in time linear in its size
// (sections and keys are found through hash indexes, so a file of many
// thousand sections opens as fast as its bytes are read); a UTF-8
// byte-order mark at its start is read past. Writes change the copy in
// memory and UpdateFile puts the whole file in place at once (a temporary
// file beside it renamed over it), so a failed write never leaves half a
// file behind.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/system/exceptions.h"

// "Unable to write to %s" with the file's name.
class EIniFileException : public Exception {
public:
    using Exception::Exception;
};

class TIniFile {
public:
    // Reads FileName when it exists; a missing or unreadable file is empty.
    // A name that is no regular file (a folder, a FIFO, a device) is not
    // read, never waited on, and named on standard error.
    explicit TIniFile(std::string FileName);

    const std::string& FileName() const { return FFileName; }

    std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) const;
    // The value as a number (see StrToIniInt), Default when it is none.
    int32_t ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default) const;
    bool ValueExists(const std::string& Section, const std::string& Ident) const;

    // Sets a key, adding the section and the key at their ends when new.
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
    // Written in decimal.
    void WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value);

    // Writes the file, creating its folder when missing. Raises
    // EIniFileException when it cannot be written.
    void UpdateFile() const;

private:
    struct TKey {
        std::string Name;
        std::string Value;
    };
    // Names are indexed by their upper-case form, so that the lookups ignore
    // ASCII case as the names' comparisons do.
    using TIndex = std::unordered_map<std::string, size_t>;
    struct TSection {
        std::string Name;
        std::vector<TKey> Keys;
        TIndex KeyIndex;
    };
    void Parse(const std::string& Text);
    TSection& SectionFor(const std::string& Section);
    const TKey* Find(const std::string& Section, const std::string& Ident) const;

    std::string FFileName;
    std::vector<TSection> FSections;
    TIndex FSectionIndex;
};

// A value as the INI class reads integers: blanks around it ignored, an
// optional sign, then decimal digits, or hexadecimal ones after "$", "0x" or
// "0X" (up to 8 digits, taken as a 32-bit pattern). False for anything else
// (an empty text, stray characters, a decimal beyond 32 bits).
bool StrToIniInt(const std::string& Text, int32_t& Value);
