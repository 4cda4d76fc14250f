/*
 * Turns a zlib result code into readable text and raises EPNGZLIBError with that text appended to
 * the class's fixed message.
 */
#include "controls/png/png_errors.h"

std::string PngZlibCodeText(int Code)
{
    static const char* const Texts[] = {"incompatible version (-6)", "buffer error (-5)", "insufficient memory (-4)",
                                        "data error (-3)",           "stream error (-2)", "file error (-1)",
                                        "(0)",                       "stream end (1)",    "need dictionary (2)"};
    // Adding 6 shifts -6..2 onto indices 0..8, so -3 picks entry 3, "data error (-3)".
    if (Code >= -6 && Code <= 2)
        return Texts[Code + 6];
    return "(" + std::to_string(Code) + ")";
}

void RaisePngZlibError(int Code)
{
    throw EPNGZLIBError(EPNGZLIBError().Message() + PngZlibCodeText(Code));
}
