/*
 * Turns a picture's parameters, file size and frame count into the lines of text shown for a
 * preview. PreviewFactsOf joins numbers with GetMsgWord entries in the wanted language and leaves
 * the arithmetic to the three Preview helpers. Those keep no state and calculate in 64 bits, so
 * each can also be called alone.
 */
#include "dialogs/open/preview_facts.h"

#include "core/params/ioparams.h"

std::string PreviewByteSize(int64_t Bytes, TMsgLanguage Language)
{
    if (Bytes >= 1024)
        return std::to_string(Bytes / 1024) + " " + GetMsgWord(144, Language);
    return std::to_string(Bytes) + " " + GetMsgWord(142, Language);
}

std::string PreviewColorCount(int32_t SamplesPerPixel, int32_t BitsPerSample)
{
    // Tested before the power-of-two rule, which would turn these 32 bits into "2^32".
    if (SamplesPerPixel == 4 && BitsPerSample == 8)
        return "16777216";
    const int64_t Bits = int64_t(SamplesPerPixel) * BitsPerSample;
    if (Bits < 0)
        return "0";
    // Counts of 31 bits and more stay readable (and never overflow).
    if (Bits >= 31)
        return "2^" + std::to_string(Bits);
    return std::to_string(int64_t(1) << Bits);
}

int64_t PreviewMemorySize(int64_t Width, int64_t Height, bool OneBit)
{
    if (Width <= 0 || Height <= 0)
        return 0;
    const int64_t BitsPerPixel = OneBit ? 1 : 24;
    // Rounds each row up to whole 4-byte words: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32
    // gives 8 words, so 32 bytes a row.
    return Height * ((Width * BitsPerPixel + 31) / 32 * 4);
}

namespace {

std::string Trimmed(const std::string& Text)
{
    const size_t First = Text.find_first_not_of(' ');
    if (First == std::string::npos)
        return {};
    return Text.substr(First, Text.find_last_not_of(' ') - First + 1);
}

}  // namespace

TPreviewFacts PreviewFactsOf(const TIOParamsVals* Params, int64_t FileSize, int32_t FrameCount, TMsgLanguage Language)
{
    TPreviewFacts Facts;
    if (!Params)
        return Facts;
    const int64_t Width = Params->OriginalWidth;
    const int64_t Height = Params->OriginalHeight;
    std::string Size;
    if (Width > 0 && Height > 0)
        Size = std::to_string(Width) + " x " + std::to_string(Height) + " " + GetMsgWord(139, Language);
    if (FrameCount > 1)
        Size += "   " + std::to_string(FrameCount) + " " + GetMsgWord(140, Language);
    // Without a valid width and height, Size begins with the three spaces that set off the frame
    // count; trimming removes them.
    Facts.Size = Trimmed(Size);

    Facts.Resolution = std::to_string(Params->DpiX()) + " x " + std::to_string(Params->DpiY()) + " " +
                       GetMsgWord(143, Language);

    const int64_t Bits = int64_t(Params->SamplesPerPixel) * Params->BitsPerSample;
    Facts.Colors = PreviewColorCount(Params->SamplesPerPixel, Params->BitsPerSample) + " " +
                   GetMsgWord(58, Language) + " (" + std::to_string(Bits) + " " + GetMsgWord(141, Language) + ")";

    // Only a single sample of one bit counts as 1-bit; one sample of 8 bits is still reckoned at
    // 24 bits per pixel.
    const bool OneBit = Params->SamplesPerPixel == 1 && Params->BitsPerSample == 1;
    Facts.Sizes = GetMsgWord(126, Language) + ": " + PreviewByteSize(FileSize, Language) + "   " +
                  GetMsgWord(127, Language) + ": " +
                  PreviewByteSize(PreviewMemorySize(Width, Height, OneBit), Language);
    Facts.Format = ParamsFormatDescription(*Params);
    return Facts;
}
