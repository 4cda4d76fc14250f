// The picture written as text: a byte-array constant declaration, a list of
// hexadecimal bytes, Base64, or a character picture of its grey levels.

#include <cstdio>
#include <sstream>
#include <string>

#include "core/defaults/library_defaults.h"
#include "core/util/base64.h"
#include "core/streams/safe_file_stream.h"
#include "io/dispatch/dispatch_internal.h"
#include "platform/system/rounding.h"

namespace {

// A line is put out as soon as it is longer than this.
constexpr size_t TextLineLimit = 70;

std::string Hex2(uint8_t Byte)
{
    char Digits[3];
    std::snprintf(Digits, sizeof Digits, "%02X", Byte);
    return Digits;
}

// The bytes as "<Prefix>XX" items separated by Separator, the last one
// followed by Last, in lines of a little over TextLineLimit characters.
void WriteByteLines(std::ostream& Out, TMemoryStream& Data, const char* Indent, const char* Prefix,
                    const char* Separator, const char* Last)
{
    const auto* Bytes = static_cast<const uint8_t*>(Data.Memory());
    const int64_t Size = Data.GetSize();
    std::string Line;
    for (int64_t I = 0; I < Size; ++I) {
        const bool IsLast = I == Size - 1;
        Line += Prefix + Hex2(Bytes[I]) + (IsLast ? Last : Separator);
        if (Line.size() > TextLineLimit || IsLast) {
            Out << Indent << Line << '\n';
            Line.clear();
        }
    }
}

void WriteConstDeclaration(std::ostream& Out, const std::string& FileName, TMemoryStream& Data)
{
    std::string Name = FileName;
    const size_t Dot = Name.find('.');
    if (Dot != std::string::npos)
        Name[Dot] = '_';
    const std::string SizeName = Name + "_Size";
    Out << "const\n";
    Out << "  " << SizeName << " = " << Data.GetSize() << ";\n";
    Out << "  " << Name << " : array [0.." << SizeName << "-1] of byte = (\n";
    WriteByteLines(Out, Data, "    ", "$", ",", ");");
}

void WriteHexList(std::ostream& Out, TMemoryStream& Data)
{
    Out << "\\\\ Size=" << Data.GetSize() << '\n';
    WriteByteLines(Out, Data, "", "0x", ",", "");
}

// One character per pixel, dark to light.
void WriteCharacterPicture(std::ostream& Out, TIEBitmap& Bitmap)
{
    static const char Ramp[] = "W@#*+:., ";
    constexpr int32_t RampLength = sizeof Ramp - 1;
    for (int32_t Y = 0; Y < Bitmap.GetHeight(); ++Y) {
        const uint8_t* Pixel = Bitmap.GetScanline(Y);
        std::string Line;
        for (int32_t X = 0; X < Bitmap.GetWidth(); ++X, Pixel += 3) {
            const int32_t Grey =
                (Pixel[2] * GrayWeightRed + Pixel[1] * GrayWeightGreen + Pixel[0] * GrayWeightBlue) / 100;
            // White would index one past the ramp; it takes the lightest.
            const int32_t Index = Trunc(Grey / 255.0 * RampLength);
            Line += Ramp[Index < 0 ? 0 : (Index >= RampLength ? RampLength - 1 : Index)];
        }
        Out << Line << '\n';
    }
}

}  // namespace

void TVevuzIzIO::SaveToText(const std::string& FileName, int32_t FileType, uint8_t TextFormat)
{
    std::ostringstream Text;
    if (TextFormat <= 2) {
        TMemoryStream Picture;
        {
            // The picture stream lives only in this call.
            TIESynchronousScope Synchronous(*this);
            SaveToStreamFormat(&Picture, FileType);
        }
        // A save that failed gives no text; the previous file stays.
        if (Aborting)
            return;
        Picture.SetPosition(0);
        if (TextFormat == 0)
            WriteConstDeclaration(Text, FileName, Picture);
        else if (TextFormat == 1)
            WriteHexList(Text, Picture);
        else
            WriteStreamBase64(Picture, Text, 76);
    } else if (TextFormat == 3) {
        if (CheckBitmap() && IEBitmap->GetPixelFormat() == ie24RGB)
            WriteCharacterPicture(Text, *IEBitmap);
    }
    const std::string Bytes = Text.str();
    TIESafeFileStream File(FileName);
    File.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    File.Commit();
}
